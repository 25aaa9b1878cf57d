// What "生成" makes of a text, for every front end's test of it: each row an
// input and the output as a pattern in which '#' stands for one filler of
// the checked kind. Every line break a reader sees is dropped, and each
// character as a reader sees it (a grapheme cluster) gets one filler.
#pragma once

#include <string_view>

namespace varnelo::test {

struct GenerateCase {
    const char *name;
    std::u16string_view input;
    std::u16string_view pattern;
};

inline constexpr GenerateCase kGenerateCases[] = {
    {"default text", u"你好，你好，你好", u"你#好#，#你#好#，#你#好#"},
    {"two lines, LF", u"ab\ncd", u"a#b#c#d#"},
    {"two lines, CR LF", u"ab\r\ncd", u"a#b#c#d#"},
    {"lone CR", u"a\rb", u"a#b#"},
    {"line and paragraph separators", u"a\u2028b\u2029c", u"a#b#c#"},
    {"spaces and tabs", u"a b\tc", u"a# #b#\t#c#"},
    {"no-break space kept", u"a\u00a0b", u"a#\u00a0#b#"},
    {"emoji is one character", u"x\U0001F600", u"x#\U0001F600#"},
    {"thumb with its tone is one character", u"\U0001F44D\U0001F3FB", u"\U0001F44D\U0001F3FB#"},
    {"e with a combining accent is one character", u"e\u0301", u"e\u0301#"},
    {"empty", u"", u""},
    {"only line breaks", u"\n\n\r\n", u""},
};

} // namespace varnelo::test
