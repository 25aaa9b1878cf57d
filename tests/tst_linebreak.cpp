// Line break opportunities: every line of Unicode's own test, named rows of
// the text people type, and a breaker restarted from any saved state giving
// what one run gives.
#include "tests/support/DoctestStrings.h"
#include "tests/support/EmbeddedFile.h"
#include "tests/support/TextFiles.h"
#include "tests/support/Unicode.h"
#include "textbox/LineBreak.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace varnelo;
using namespace std::string_literals;
using textbox::BreakAction;

namespace {

// Tells whether a high surrogate at this index is followed by its low half. The index must lie
// inside the text. A lone half gives false, so the loops here step over it as one code point: D83D
// DE00 is one step of two units, D83D 'x' two steps of one.
bool StartsPair(std::u16string_view text, std::size_t at)
{
    // The length test has to come before the read of at + 1, since a high surrogate may be the
    // last unit.
    return text[at] >= 0xD800 && text[at] <= 0xDBFF && at + 1 < text.size() &&
           text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
}

// The actions before each code point start, one LineBreaker::Next at a time.
std::vector<BreakAction> ActionsByCodePoint(std::u16string_view text)
{
    // Holds one entry per code point, not per UTF-16 unit, so its indexes differ from those of
    // FindLineBreaks once the text has a pair. The breaker carries its state from call to call,
    // which is why the positions are visited in order.
    std::vector<BreakAction> actions;
    textbox::LineBreaker breaker;
    for (std::size_t at = 0; at < text.size(); at += StartsPair(text, at) ? 2 : 1)
        actions.push_back(breaker.Next(text, at));
    return actions;
}

struct BreakTestLine {
    // Counted from 1 over all lines, comments and blank ones included, so that it matches the line
    // in the data file.
    std::size_t number;
    std::string source;
    std::u16string text;
    std::string expected;        // "× 0023 ÷ 0020": the data part as the test writes it
    std::vector<bool> mandatory; // before each code point, by the rule the comment names
};

// LineBreakTest.txt: "× 0023 × 0020 ÷ 0023 ÷ # × [0.3] … (AL) × [7.01] …" —
// ÷ an opportunity, × none, and in the comment the rule that decided each.
std::vector<BreakTestLine> BreakTestLines()
{
    // The views below point into these bytes, which therefore stay alive until the parsing is
    // done; each BreakTestLine copies what it keeps.
    const auto bytes = test::EmbeddedFile("LineBreakTest.txt");
    REQUIRE(!bytes.empty());
    const std::string_view file(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    std::vector<BreakTestLine> lines;
    std::size_t number = 0;
    for (const std::string_view line : test::SplitLines(file)) {
        ++number;
        // Without a '#', find gives npos, and the minimum turns that into the line's length: all
        // data, no comment.
        const std::size_t hash = std::min(line.find('#'), line.size());
        const std::string_view data = line.substr(0, hash);
        if (data.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        BreakTestLine parsed{number, std::string(line), {}, {}, {}};
        // Walks the tokens between blanks. After the last one find_first_not_of gives npos, which
        // is greater than the size and ends the loop.
        for (std::size_t at = data.find_first_not_of(" \t"); at < data.size();
             at = data.find_first_not_of(" \t", at)) {
            const std::size_t end = std::min(data.find_first_of(" \t", at), data.size());
            const std::string_view token = data.substr(at, end - at);
            // The signs are compared as their UTF-8 bytes. What remains is a hexadecimal code
            // point, appended as UTF-16, so one above FFFF adds two units to the text.
            if (token != "\xC3\xB7" && token != "\xC3\x97") // neither ÷ nor ×
                test::AppendUtf16(parsed.text, static_cast<char32_t>(
                                                   std::stoul(std::string(token), nullptr, 16)));
            // Tokens are joined again by single spaces, because Notation writes them so and tabs
            // or trailing blanks in the data would spoil the comparison.
            if (!parsed.expected.empty())
                parsed.expected += ' ';
            parsed.expected += token;
            at = end;
        }
        // One [rule] per boundary: the start, each code point after the first, the end.
        const std::string_view comment = line.substr(hash);
        for (std::size_t at = comment.find('['); at != std::string_view::npos;
             at = comment.find('[', at + 1)) {
            const std::string_view rule = comment.substr(at, comment.find(']', at) - at + 1);
            // The data part has the same ÷ for an allowed and a mandatory break; these rule
            // numbers are what sets the mandatory ones apart.
            parsed.mandatory.push_back(rule == "[4.0]" || rule == "[5.02]" || rule == "[5.03]" ||
                                       rule == "[5.04]");
        }
        lines.push_back(std::move(parsed));
    }
    return lines;
}

// Uppercase and at least four digits, as the test file writes code points: 0x23 gives "0023", 0
// gives "0000" and 0x1F600 gives "1F600". The lowest digit is taken first, so each new one goes in
// at the front.
std::string Hex(char32_t code)
{
    std::string hex;
    for (; code != 0 || hex.size() < 4; code >>= 4)
        hex.insert(hex.begin(), "0123456789ABCDEF"[code & 0xF]);
    return hex;
}

// The actions in the test's own notation, the end always an opportunity.
std::string Notation(std::u16string_view text, const std::vector<BreakAction> &actions)
{
    // Needs the per-code-point actions: k counts code points while at counts units, and the two
    // drift apart after a surrogate pair.
    std::string notation;
    std::size_t k = 0;
    for (std::size_t at = 0; at < text.size(); ++k) {
        // Allowed and mandatory both become ÷, so a mix-up of the two doesn't show here and has to
        // be checked separately.
        notation += actions[k] == BreakAction::Prohibited ? "\xC3\x97 " : "\xC3\xB7 ";
        if (StartsPair(text, at)) {
            // Joins the halves into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            notation += Hex(0x10000 + ((char32_t{text[at]} - 0xD800) << 10) +
                            (char32_t{text[at + 1]} - 0xDC00));
            at += 2;
        } else {
            notation += Hex(text[at++]);
        }
        notation += ' ';
    }
    return notation + "\xC3\xB7";
}

// The text with '|' before each allowed break and '!' before each mandatory one.
std::u16string Marked(std::u16string_view text)
{
    // FindLineBreaks gives one action per UTF-16 unit, so the unit index serves for both text and
    // actions. "ab-cd" comes out as "ab-|cd"; a break wrongly put inside a surrogate pair would
    // show as a mark between its halves.
    std::vector<BreakAction> actions;
    textbox::FindLineBreaks(text, actions);
    std::u16string marked;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (actions[at] == BreakAction::Allowed)
            marked += u'|';
        else if (actions[at] == BreakAction::Mandatory)
            marked += u'!';
        marked += text[at];
    }
    return marked;
}

} // namespace

TEST_CASE("the classes come from Unicode's data, resolved as the standard's defaults say")
{
    MESSAGE("Unicode " << textbox::detail::kLineBreakUnicodeVersion);
    // Compared as text, which orders versions properly as long as the major number has two digits.
    CHECK(std::string_view(textbox::detail::kLineBreakUnicodeVersion) >= "15.0.0");
    using namespace textbox::detail;
    struct Row {
        const char *name;
        char32_t code;
        LineBreakClass expected;
    };
    // SA characters split by general category: marks (Mn, Mc) become CM, letters AL. Codes that
    // are no characters, such as a lone surrogate or 0x110000, must still get a class. The
    // unassigned pictographic class is what keeps U+1FFFD and a skin tone together in a later
    // case.
    const Row rows[] = {
        {"Thai letter (SA, Lo) as AL", 0x0E01, kAl},
        {"Thai vowel sign (SA, Mn) as CM", 0x0E31, kCm},
        {"Myanmar vowel sign (SA, Mc) as CM", 0x102B, kCm},
        {"small hiragana (CJ) as NS", 0x3041, kNs},
        {"ambiguous (AI) as AL", 0x00A7, kAl},
        {"unassigned (XX) as AL", 0x0378, kAl},
        {"surrogate (SG) as AL", 0xD800, kAl},
        {"beyond Unicode as AL", 0x110000, kAl},
        {"ASCII parenthesis is OP", 0x0028, kOp},
        {"fullwidth parenthesis is a wide OP", 0xFF08, kOpWide},
        {"unassigned pictographic", 0x1FFFD, kIdPictographic},
        {"assigned pictographic stays ID", 0x1F680, kId},
        {"skin tone is EM", 0x1F3FB, kEm},
        {"Han is ID", 0x4E00, kId},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        CHECK(static_cast<int>(LineBreakClassOf(row.code)) == static_cast<int>(row.expected));
    }
}

// Every line through LineBreaker::Next and through FindLineBreaks; the rule
// the comment names tells the mandatory breaks from the others.
TEST_CASE("LineBreakTest.txt")
{
    const std::vector<BreakTestLine> lines = BreakTestLines();
    // Guards against a parser that finds little or nothing, with which the loop below would pass
    // without testing much.
    CHECK(lines.size() > 7000);
    std::size_t failures = 0;
    for (const BreakTestLine &line : lines) {
        const std::vector<BreakAction> actions = ActionsByCodePoint(line.text);
        const std::string got = Notation(line.text, actions);
        CHECK_MESSAGE(got == line.expected, "line " << line.number << ": " << line.source);
        // One rule per code point plus one for the end of the text. REQUIRE, because the loop
        // below indexes mandatory by code point and a comment parsed wrongly would shift every
        // rule.
        REQUIRE(line.mandatory.size() == actions.size() + 1);
        for (std::size_t k = 0; k < actions.size(); ++k)
            CHECK_MESSAGE((actions[k] == BreakAction::Mandatory) == line.mandatory[k],
                          "line " << line.number << ", code point " << k << ": " << line.source);
        // FindLineBreaks answers per unit, so the second half of each pair is taken out before
        // comparing; it must be Prohibited, or a line could end inside a character. An emoji
        // followed by 'a' has three units but leaves two entries in starts.
        std::vector<BreakAction> units;
        textbox::FindLineBreaks(line.text, units);
        std::vector<BreakAction> starts;
        for (std::size_t at = 0; at < line.text.size(); ++at) {
            if (at > 0 && StartsPair(line.text, at - 1))
                CHECK(units[at] == BreakAction::Prohibited);
            else
                starts.push_back(units[at]);
        }
        // The extra parentheses give doctest a plain bool, so it needn't know how to print a
        // vector.
        CHECK_MESSAGE((starts == actions), "line " << line.number << ": " << line.source);
        // Counts lines whose notation differs; a wrong mandatory flag or a FindLineBreaks mismatch
        // fails its own check without entering this number.
        failures += got != line.expected;
    }
    MESSAGE((lines.size() - failures) << " of " << lines.size() << " lines as Unicode gives them");
}

TEST_CASE("where the text people type may break")
{
    struct Row {
        const char *name;
        std::u16string text;
        std::u16string marked; // '|' an allowed break, '!' a mandatory one
    };
    // Several rows come in pairs that differ in one detail. "$(12.35)" stays whole but "$(x)"
    // breaks after the '$', since a digit behind the bracket decides. One combining mark before
    // that digit is looked past, while kLineBreakLookahead of them push it out of reach and the
    // break returns. A mark stands before the unit that would begin the new line, hence '!' after
    // the whole CR LF.
    const Row rows[] = {
        {"English words after their spaces", u"The quick (brown) fox.",
         u"The |quick |(brown) |fox."},
        {"Chinese between ideographs, never before a comma or full stop", u"你好，世界。",
         u"你|好，|世|界。"},
        {"nothing after a fullwidth opening bracket", u"（注）文字", u"（注）|文|字"},
        {"Chinese quotation marks hold on to both sides", u"他说“你好”。", u"他|说“你|好”。"},
        {"a price with its currency and brackets stays whole", u"costs $(12.35) now",
         u"costs |$(12.35) |now"},
        {"a bracket after a currency sign with no number in it", u"$(x)", u"$|(x)"},
        {"the number after a bracket is looked for past its marks", u"$(\u03011)", u"$(\u03011)"},
        {"past the lookahead a number after a bracket is not seen",
         u"$(" + std::u16string(textbox::kLineBreakLookahead, u'\u0301') + u"1",
         u"$|(" + std::u16string(textbox::kLineBreakLookahead, u'\u0301') + u"1"},
        {"every kind of line end", u"a\r\nb\rc\nd\u2028e\u0085f",
         u"a\r\n!b\r!c\n!d\u2028!e\u0085!f"},
        {"regional indicators pair up", u"🇨🇳🇺🇸🇯", u"🇨🇳|🇺🇸|🇯"},
        {"skin tones and ZWJ sequences stay whole", u"👍🏻👨‍👩‍👧",
         u"👍🏻|👨‍👩‍👧"},
        {"a skin tone after an unassigned pictograph", u"\U0001FFFD\U0001F3FB",
         u"\U0001FFFD\U0001F3FB"},
        {"Korean between syllables, jamo together", u"한국어 \u1100\u1161\u11A8",
         u"한|국|어 |\u1100\u1161\u11A8"},
        {"Thai words whole without a dictionary", u"ภาษาไทย ดี", u"ภาษาไทย |ดี"},
        {"after a hyphen, but not after a Hebrew one", u"ab-cd שלום-עולם", u"ab-|cd |שלום-עולם"},
        {"no-break space and word joiner", u"a\u00A0b c\u2060d", u"a\u00A0b |c\u2060d"},
        {"a mark after a space stands as a letter", u"a \u0301b", u"a |\u0301b"},
        {"zero width space", u"ab\u200Bcd", u"ab\u200B|cd"},
        {"lone surrogates are letters", u"a\xD800"s + u"b\xDC00\xD800"s,
         u"a\xD800"s + u"b\xDC00\xD800"s},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        CHECK(Marked(row.text) == row.marked);
    }
}

// A layout keeps one breaker per line and starts again from it: from a copy
// saved before any code point, the rest of the text breaks as in one run,
// and a text cut kLineBreakLookahead units after the position gives the
// same action there.
TEST_CASE("restarting from a saved breaker gives what one run gives")
{
    // Many pieces are fragments that mean something else next to others: single regional
    // indicators, a skin tone, a joiner, jamo, a bracket after a currency sign. The two lone
    // surrogates form a real pair when they happen to meet, which StartsPair then steps over as
    // one.
    const std::u16string pieces[] = {
        u" ",      u"  ",     u"(",      u"[",    u")",       u"]",       u"（",     u"）",
        u"，",     u"\"",     u"“",      u"”",    u"12",      u"3.5",     u"$",      u"%",
        u"-",      u"/",      u",",      u"🇨",    u"🇳",       u"🇺",       u"👍",      u"🏻",
        u"👨",      u"\u0301", u"\u200D", u"你好", u"中",      u"한",      u"\u1100", u"\u1161",
        u"\u11A8", u"ภาษา",   u"\u0E31", u"ש",    u"word",    u"\r",      u"\n",     u"\u2028",
        u"\u200B", u"\u2060", u"\u00A0", u"—",    u"\xD800"s, u"\xDC00"s, u"!",      u"\U0001FFFD",
    };
    // A fixed seed makes each run test the same 400 texts, so a failure can be repeated.
    std::mt19937 engine(20261215);
    for (int round = 0; round < 400; ++round) {
        std::u16string text;
        // Between 1 and 60 pieces, so the text is not empty.
        for (std::size_t n = 1 + engine() % 60; n > 0; --n)
            text += pieces[engine() % std::size(pieces)];
        CAPTURE(text);
        // These three run in parallel: entry k holds a code point's position, the breaker as it
        // was before it, and the action the single run gave there.
        std::vector<std::size_t> starts;
        std::vector<textbox::LineBreaker> saved;
        std::vector<BreakAction> whole;
        textbox::LineBreaker breaker;
        for (std::size_t at = 0; at < text.size(); at += StartsPair(text, at) ? 2 : 1) {
            starts.push_back(at);
            // Both copies must be taken before Next, which moves the breaker on past this code
            // point.
            saved.push_back(breaker);
            textbox::LineBreaker cut = breaker;
            whole.push_back(breaker.Next(text, at));
            // The view ends kLineBreakLookahead units from at, the current code point included;
            // near the end of the text substr shortens it by itself.
            const std::u16string_view near =
                std::u16string_view(text).substr(0, at + textbox::kLineBreakLookahead);
            CHECK(cut.Next(near, at) == whole.back());
            // Equal actions aren't enough: the state left behind must not depend on text past the
            // cut either, or a later line could break differently.
            CHECK((cut == breaker));
        }
        for (std::size_t k = 0; k < starts.size(); ++k) {
            CAPTURE(k);
            textbox::LineBreaker restarted = saved[k];
            // Folds the rest of the text into one check per starting point. After the first
            // mismatch Next is no longer called, so the restarted breaker stops there and the
            // state check below may fail as a consequence.
            bool same = true;
            for (std::size_t j = k; j < starts.size(); ++j)
                same = same && restarted.Next(text, starts[j]) == whole[j];
            CHECK(same);
            // Here breaker has been through the whole text, so a restart from any k has to end in
            // that same state.
            CHECK((restarted == breaker));
        }
    }
}
