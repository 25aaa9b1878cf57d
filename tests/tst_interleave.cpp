// InterleaveText and DropLineBreaks: what is kept, what is dropped, and where
// the fillers go.
#include "interleave/GenerateText.h"
#include "interleave/Interleave.h"
#include "tests/FillerPattern.h"
#include "tests/GenerateCases.h"
#include "tests/support/DoctestStrings.h"

#include <doctest/doctest.h>

#include <string>

using namespace varnelo;
using namespace std::string_literals;

namespace {

// Inputs and results are std::u16string, not pointers, so a row can carry a NUL in the middle;
// such a row needs the s suffix on its literals, or the text would end at the NUL.
struct TextRow {
    std::string name;
    std::u16string input;
    // A pattern with '#' for the fillers in the InterleaveText rows, but the exact text in the
    // DropLineBreaks rows.
    std::u16string expected;
};

} // namespace

// Every kind puts exactly one filler of its alphabet after every character.
TEST_CASE("InterleaveText puts one filler after every character")
{
    // CR LF pairs go in one pass, before characters are counted. In "\r\r\n\n" the inner pair
    // goes, and the CR and LF left over meet as a new pair that stays and gets one filler. In the
    // same way two surrogate halves parted by a CR LF become one emoji with one filler, while a
    // half without its partner counts as a character of its own.
    const TextRow rows[] = {
        {"empty", u"", u""}, // '#' stands for one filler
        {"only line breaks", u"\r\n\r\n\r\n", u""},
        {"two lines", u"ab\r\ncd", u"a#b#c#d#"},
        {"default text", u"你好，你好，你好", u"你#好#，#你#好#，#你#好#"},
        {"spaces and tabs", u"a b\tc", u"a# #b#\t#c#"},
        {"lone CR", u"a\rb", u"a#\r#b#"},
        {"lone LF", u"a\nb", u"a#\n#b#"},
        {"CR CR LF", u"\r\r\n", u"\r#"},
        {"CR LF LF", u"\r\n\n", u"\n#"},
        {"CR CR LF LF stays one CR LF, one character", u"\r\r\n\n", u"\r\n#"},
        {"NUL and no-break space", u"a\0\u00a0"s, u"a#\0#\u00a0#"s},
        {"line and paragraph separators are not CR LF", u"a\u2028b\u2029", u"a#\u2028#b#\u2029#"},
        {"emoji is one character", u"x\U0001F600y", u"x#\U0001F600#y#"},
        {"pair joined across a CR LF", u"\xD83D\r\n\xDE00", u"\U0001F600#"},
        {"lone high surrogate", u"\xD83Dx", u"\xD83D#x#"},
        {"high surrogate at the end", u"x\xD83D", u"x#\xD83D#"},
        {"lone low surrogate", u"\xDE00", u"\xDE00#"},
        {"reversed halves", u"\xDE00\xD83D", u"\xDE00#\xD83D#"},
    };
    for (const TextRow &row : rows) {
        CAPTURE(row.name);
        for (const TSuffixKind kind : kFillerKinds) {
            CAPTURE(static_cast<int>(kind));
            const std::u16string alphabet(FillerAlphabet(kind));
            const std::u16string output = InterleaveText(row.input, kind);
            // The fillers are drawn at random, so the output is held against a pattern and the
            // kind's alphabet instead of a fixed string.
            CHECK_MESSAGE(test::MatchesFillerPattern(output, row.expected, alphabet), output);
        }
    }
}

TEST_CASE("DropLineBreaks drops CR, LF and the Unicode line and paragraph separators")
{
    // Unlike InterleaveText, which removes CR LF pairs and keeps a lone CR or LF, this drops each
    // break character by itself, so "\r\r\n\n\ra\n" shrinks to "a". U+0085, vertical tab and form
    // feed are kept.
    const TextRow rows[] = {
        {"empty", u"", u""},
        {"no breaks", u"a b\tc", u"a b\tc"},
        {"CR LF", u"a\r\nb", u"ab"},
        {"lone CR", u"a\rb", u"ab"},
        {"lone LF", u"a\nb", u"ab"},
        {"mixed runs", u"\r\r\n\n\ra\n", u"a"},
        {"line separator", u"a\u2028b", u"ab"},
        {"paragraph separator", u"a\u2029b", u"ab"},
        {"other controls and spaces stay", u"\t\v\f\u0085\u00a0 ", u"\t\v\f\u0085\u00a0 "},
        {"surrogate pair stays", u"\U0001F600\n", u"\U0001F600"},
    };
    for (const TextRow &row : rows) {
        CAPTURE(row.name);
        CHECK(DropLineBreaks(row.input) == row.expected);
    }
}

TEST_CASE("an out-of-range kind falls back to digits")
{
    // 42 stands for a value that matches no filler kind.
    const auto unknown = static_cast<TSuffixKind>(42);
    CHECK(std::u16string(FillerAlphabet(unknown)) == u"0123456789");
    const std::u16string output = InterleaveText(u"abc", unknown);
    // Three characters with a filler each make six units. REQUIRE stops the case here on a wrong
    // size, because the next check reads output[1], the filler after 'a'.
    REQUIRE(output.size() == std::size_t{6});
    CHECK((output[1] >= u'0' && output[1] <= u'9'));
}

// Each window generates through a different entry; one seed, one result.
TEST_CASE("every way into GenerateText gives the same text")
{
    for (const test::GenerateCase &row : test::kGenerateCases) {
        CAPTURE(row.name);
        // Seeding again before each call restarts the random sequence; without it the second and
        // third texts would draw other fillers than the first.
        SeedRandom(7);
        const std::u16string expected = GenerateText(row.input, TSuffixKind::skDigitOrLetter);
        std::u16string room;
        // GenerateTextInto asks for its output buffer through this callback. The memory belongs to
        // room, so room has to outlive the call, and the resize that follows cuts it to the length
        // returned. Any '?' left inside that length makes the comparison fail.
        const auto into = [&room](std::size_t units) {
            room.assign(units, u'?');
            return room.data();
        };
        SeedRandom(7);
        const std::u16string_view input(row.input);
        room.resize(GenerateTextInto(input, TSuffixKind::skDigitOrLetter, into));
        CHECK(room == expected);
        SeedRandom(7);
        // The overload taking a pointer and a length gets a writable copy, so the row's own text
        // is out of its reach.
        std::u16string rewritten(row.input);
        room.resize(GenerateTextInto(rewritten.data(), rewritten.size(),
                                     TSuffixKind::skDigitOrLetter, into));
        CHECK(room == expected);
    }
}

// What "生成" does, the same table the windows' tests use.
TEST_CASE("GenerateText drops every line break and follows each character with a filler")
{
    for (const test::GenerateCase &row : test::kGenerateCases) {
        CAPTURE(row.name);
        for (const TSuffixKind kind : kFillerKinds) {
            CAPTURE(static_cast<int>(kind));
            const std::u16string output = GenerateText(row.input, kind);
            // One table serves all kinds: row.pattern fixes the characters and the filler places,
            // and the alphabet is the part that changes with the kind.
            CHECK_MESSAGE(test::MatchesFillerPattern(output, std::u16string(row.pattern),
                                                     std::u16string(FillerAlphabet(kind))),
                          output);
        }
    }
}
