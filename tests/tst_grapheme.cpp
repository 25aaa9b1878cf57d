// One filler per character as a reader sees it: the segmentation against
// Unicode's own test data, every emoji sequence Unicode lists, named rows of
// the clusters people paste, and the vector and two-thread paths against the
// one-by-one reference.
#include "interleave/GraphemeBreak.h"
#include "interleave/Graphemes.h"
#include "interleave/Interleave.h"
#include "tests/BreakTestFile.h"
#include "tests/support/DoctestStrings.h"
#include "tests/support/EmbeddedFile.h"
#include "tests/support/TextFiles.h"
#include "tests/support/Unicode.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace varnelo;
using namespace std::string_literals;

namespace {

std::string_view EmbeddedText(std::string_view name)
{
    const auto bytes = test::EmbeddedFile(name);
    REQUIRE_MESSAGE(!bytes.empty(), name);
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

// The clusters InterleaveText should give: the text with its CR LF pairs
// dropped (left to right), cut where the segmenter cuts it, or into code points.
std::vector<std::u16string> ExpectedCharacters(std::u16string_view text, TTextUnit unit)
{
    const std::u16string kept = test::WithoutCrLf(text);
    std::vector<std::u16string> characters;
    detail::GraphemeCursor cursor;
    for (std::size_t i = 0; i < kept.size();) {
        char32_t code = kept[i];
        std::size_t length = 1;
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < kept.size() && kept[i + 1] >= 0xDC00 &&
            kept[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (kept[i + 1] - 0xDC00);
            length = 2;
        }
        const bool breaks = cursor.Advance(detail::PropertiesOf(code));
        if (characters.empty() || unit == TTextUnit::tuCodePoint || breaks)
            characters.emplace_back();
        characters.back().append(kept, i, length);
        i += length;
    }
    return characters;
}

// "same", or where the output parts from the characters each followed by one filler.
std::string Compare(std::u16string_view output, const std::vector<std::u16string> &characters,
                    std::u16string_view alphabet)
{
    std::size_t at = 0;
    for (std::size_t k = 0; k < characters.size(); ++k) {
        const std::u16string &character = characters[k];
        if (output.substr(at, character.size()) != character)
            return "character " + std::to_string(k) + " (" + test::Utf8(character) +
                   ") differs at unit " + std::to_string(at);
        at += character.size();
        if (at >= output.size() || alphabet.find(output[at]) == std::u16string_view::npos)
            return "no filler after character " + std::to_string(k) + " (" + test::Utf8(character) +
                   ") at unit " + std::to_string(at);
        ++at;
    }
    if (at != output.size())
        return std::to_string(output.size() - at) + " units too many";
    return "same";
}

std::string CheckInterleaved(std::u16string_view text, TSuffixKind kind,
                             TTextUnit unit = TTextUnit::tuGrapheme)
{
    return Compare(InterleaveText(text, kind, unit), ExpectedCharacters(text, unit),
                   FillerAlphabet(kind));
}

std::vector<test::BreakTestLine> BreakTestLines()
{
    return test::BreakTestLines(EmbeddedText("GraphemeBreakTest.txt"));
}

// A text of plain units, CJK and ASCII, that the vector path takes whole.
std::u16string PlainText(std::size_t length, std::uint32_t seed)
{
    std::mt19937 engine(seed);
    std::u16string text;
    while (text.size() < length)
        text += engine() % 3 == 0 ? static_cast<char16_t>(0x4F60 + engine() % 50)
                                  : static_cast<char16_t>(u' ' + engine() % 95);
    return text;
}

} // namespace

TEST_CASE("the tables come from Unicode's data")
{
    const std::string version = "Unicode " + std::string(detail::kUnicodeVersion) +
                                (detail::kHasConjunctBreak ? " with" : " without") +
                                " Indic_Conjunct_Break (GB9c)";
    MESSAGE(version);
    CHECK(std::string_view(detail::kUnicodeVersion) >= "15.0.0");
    // The vector path's ranges hold only units that join nothing.
    for (const detail::UnitRange &range : detail::kStandAloneUnits) {
        CAPTURE(static_cast<unsigned>(range.first));
        for (char32_t unit = range.first; unit <= range.last; ++unit)
            REQUIRE(detail::JoinsNothing(detail::PropertiesOf(unit)));
        CHECK((range.last < 0xD800 || range.first > 0xDFFF));
    }
}

// Every line of Unicode's own test, through the cursor and through
// InterleaveText, alone and between runs of plain text of every length up
// to two vector blocks, so that each line meets the vector paths at every
// offset.
TEST_CASE("GraphemeBreakTest.txt")
{
    const std::vector<test::BreakTestLine> lines = BreakTestLines();
    CHECK(lines.size() > 500);
    for (const test::BreakTestLine &line : lines) {
        CAPTURE(line.source);
        detail::GraphemeCursor cursor;
        for (std::size_t i = 0; i < line.codes.size(); ++i) {
            CAPTURE(i);
            CHECK(cursor.Advance(detail::PropertiesOf(line.codes[i])) == (i > 0 && line.breaks[i]));
        }
        std::u16string text;
        for (const char32_t code : line.codes)
            test::AppendUtf16(text, code);
        if (text.find(u'\r') != std::u16string::npos)
            continue; // InterleaveText drops CR LF pairs; the rows below cover CR
        std::vector<std::u16string> clusters;
        for (std::size_t i = 0; i < line.codes.size(); ++i) {
            if (i == 0 || line.breaks[i])
                clusters.emplace_back();
            test::AppendUtf16(clusters.back(), line.codes[i]);
        }
        CHECK(Compare(InterleaveText(text, TSuffixKind::skDigit), clusters, u"0123456789") ==
              "same");
        for (std::size_t padding = 1; padding <= 33; padding += 4) {
            CAPTURE(padding);
            const std::u16string plain = PlainText(padding, static_cast<std::uint32_t>(padding));
            CHECK(CheckInterleaved(plain + text + plain + text, TSuffixKind::skLowerLetter) ==
                  "same");
        }
    }
}

// The public walker and cluster range over every line of Unicode's test,
// alone and after a letter and a line break (each a cluster start to walk
// from), and the boundary searches from every position.
TEST_CASE("GraphemeBreakTest.txt through the public walker")
{
    for (const test::BreakTestLine &line : BreakTestLines()) {
        CAPTURE(line.source);
        const std::vector<std::size_t> expected = line.Boundaries();
        for (const std::u16string_view before : {u"", u"x\n"}) {
            CAPTURE(test::Utf8(before));
            const std::u16string text = std::u16string(before) + line.Text();
            const std::size_t from = before.size();
            std::vector<std::size_t> walked;
            for (GraphemeWalker walker(text, from); !walker.AtEnd(); walker.Next())
                if (walker.StartsCluster())
                    walked.push_back(walker.Position() - from);
            walked.push_back(text.size() - from);
            CHECK(walked == expected);
            std::vector<std::size_t> ranged{0};
            std::size_t previousEnd = from;
            for (const GraphemeCluster cluster : Graphemes(text, from)) {
                CHECK(cluster.start == previousEnd);
                ranged.push_back(cluster.end - from);
                previousEnd = cluster.end;
            }
            CHECK(ranged == expected);
            for (std::size_t p = from; p <= text.size(); ++p) {
                CAPTURE(p);
                const auto after = std::upper_bound(expected.begin(), expected.end(), p - from);
                CHECK(NextGraphemeBoundary(text, p, from) ==
                      (after == expected.end() ? text.size() : from + *after));
                const auto before_ = std::lower_bound(expected.begin(), expected.end(), p - from);
                CHECK(PreviousGraphemeBoundary(text, p, from) ==
                      (before_ == expected.begin() ? from : from + *(before_ - 1)));
            }
        }
    }
    CHECK(Graphemes(u"").begin() == std::default_sentinel);
}

// Every fully-qualified emoji Unicode lists is one character: alone, between
// letters, and all of them in one text.
TEST_CASE("emoji-test.txt: every fully-qualified sequence stays whole")
{
    std::vector<std::u16string> sequences;
    for (const std::string_view line : test::SplitLines(EmbeddedText("emoji-test.txt"))) {
        const std::size_t semicolon = line.find(';');
        if (line.empty() || line[0] == '#' || semicolon == std::string_view::npos ||
            line.find("fully-qualified", semicolon) == std::string_view::npos ||
            line.find("unqualified", semicolon) != std::string_view::npos)
            continue;
        std::u16string sequence;
        const std::string_view codes = line.substr(0, semicolon);
        for (std::size_t at = codes.find_first_not_of(' '); at < codes.size();
             at = codes.find_first_not_of(' ', at)) {
            const std::size_t end = std::min(codes.find(' ', at), codes.size());
            test::AppendUtf16(sequence, static_cast<char32_t>(std::stoul(
                                            std::string(codes.substr(at, end - at)), nullptr, 16)));
            at = end;
        }
        sequences.push_back(sequence);
    }
    CHECK(sequences.size() > 3000);
    const std::u16string digits = u"0123456789";
    std::u16string all;
    for (const std::u16string &sequence : sequences) {
        CAPTURE(sequence);
        CHECK(Compare(InterleaveText(sequence, TSuffixKind::skDigit), {sequence}, digits) ==
              "same");
        CHECK(Compare(InterleaveText(u"a" + sequence + u"b", TSuffixKind::skDigit),
                      {u"a", sequence, u"b"}, digits) == "same");
        all += sequence;
    }
    CHECK(Compare(InterleaveText(all, TSuffixKind::skDigit), sequences, digits) == "same");
}

// The characters people paste, and the edges: CR LF, lone halves, marks
// and joiners with nothing before them.
TEST_CASE("one filler after each character as a reader sees it")
{
    struct Row {
        std::string name;
        std::u16string input;
        std::vector<std::u16string> characters; // each followed by one filler
    };
    // A virama between two consonants makes one cluster only where the data has GB9c.
    const std::vector<std::u16string> conjunct =
        detail::kHasConjunctBreak ? std::vector<std::u16string>{u"न", u"म", u"स्ते"}
                                  : std::vector<std::u16string>{u"न", u"म", u"स्", u"ते"};
    const Row rows[] = {
        {"thumb with skin tone, flag", u"好👍🏻🇨🇳", {u"好", u"👍🏻", u"🇨🇳"}},
        {"three flags in a row", u"🇨🇳🇺🇸🇯🇵", {u"🇨🇳", u"🇺🇸", u"🇯🇵"}},
        {"an odd regional indicator stands alone", u"🇨🇳🇺", {u"🇨🇳", u"🇺"}},
        {"family: a ZWJ sequence", u"👨‍👩‍👧!", {u"👨‍👩‍👧", u"!"}},
        {"technologist: tone and ZWJ", u"👩🏽‍💻", {u"👩🏽‍💻"}},
        {"keycap", u"1️⃣2", {u"1️⃣", u"2"}},
        {"tag sequence: the flag of Scotland",
         u"🏴󠁧󠁢󠁳󠁣󠁴󠁿x",
         {u"🏴󠁧󠁢󠁳󠁣󠁴󠁿", u"x"}},
        {"e and a combining acute accent", u"e\u0301te\u0301", {u"e\u0301", u"t", u"e\u0301"}},
        {"two marks on one letter", u"a\u0323\u0302b", {u"a\u0323\u0302", u"b"}},
        {"Hindi syllables with vowel signs", u"किताब", {u"कि", u"ता", u"ब"}},
        {"Hindi conjunct", u"नमस्ते", conjunct},
        {"Thai with tone marks", u"ที่นี่", {u"ที่", u"นี่"}},
        {"Thai sara am", u"กำ", {u"กำ"}},
        {"Hangul as jamo",
         u"\u1112\u1161\u11AB\u1100\u1173\u11AF",
         {u"\u1112\u1161\u11AB", u"\u1100\u1173\u11AF"}},
        {"Hangul syllable and a trailing jamo",
         u"\uD558\u11AB\uD55C",
         {u"\uD558\u11AB", u"\uD55C"}},
        {"prepended concatenation mark joins what follows",
         u"\u0600\u0661\u0662",
         {u"\u0600\u0661", u"\u0662"}},
        {"prepended mark before a control", u"\u0600\t", {u"\u0600", u"\t"}},
        {"CR LF between a letter and its accent is dropped", u"e\r\n\u0301", {u"e\u0301"}},
        {"CR LF inside a ZWJ sequence is dropped", u"👨\r\n‍👩", {u"👨‍👩"}},
        {"CR LF beside a cluster", u"\r\n👍🏻\r\n", {u"👍🏻"}},
        {"the CR and LF left after a dropped pair are one character", u"\r\r\n\n", {u"\r\n"}},
        {"a lone CR stops a cluster", u"a\r\u0301", {u"a", u"\r", u"\u0301"}},
        {"combining mark at the start", u"\u0301a", {u"\u0301", u"a"}},
        {"ZWJ at the start", u"\u200D👍", {u"\u200D", u"👍"}},
        {"ZWJ after a letter joins it, not the emoji", u"x\u200D👍", {u"x\u200D", u"👍"}},
        {"skin tone at the start", u"🏻a", {u"🏻", u"a"}},
        {"lone high half and a mark", u"\xD83D\u0301x"s, {u"\xD83D\u0301"s, u"x"}},
        {"lone low half", u"\xDE00x"s, {u"\xDE00"s, u"x"}},
        {"reversed halves", u"\xDE00\xD83D"s, {u"\xDE00"s, u"\xD83D"s}},
        {"pair joined across a CR LF, then a tone",
         u"\xD83D\r\n\xDC4D\xD83C\xDFFB"s,
         {u"👍🏻"}},
        {"NUL and controls stand alone", u"a\0\u0301"s, {u"a", u"\0"s, u"\u0301"}},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        CHECK(ExpectedCharacters(row.input, TTextUnit::tuGrapheme) == row.characters);
        for (const TSuffixKind kind : kFillerKinds) {
            CAPTURE(static_cast<int>(kind));
            CHECK(Compare(InterleaveText(row.input, kind), row.characters, FillerAlphabet(kind)) ==
                  "same");
        }
    }
}

TEST_CASE("code points: one filler after each, a pair being one")
{
    struct Row {
        std::string name;
        std::u16string input;
        std::vector<std::u16string> characters;
    };
    const Row rows[] = {
        {"thumb with skin tone", u"👍🏻", {u"👍", u"🏻"}},
        {"flag", u"🇨🇳", {u"🇨", u"🇳"}},
        {"e and an accent", u"e\u0301", {u"e", u"\u0301"}},
        {"CR CR LF LF", u"\r\r\n\n", {u"\r", u"\n"}},
        {"pair joined across a CR LF", u"\xD83D\r\n\xDE00"s, {u"\U0001F600"}},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        CHECK(Compare(InterleaveText(row.input, TSuffixKind::skDigit, TTextUnit::tuCodePoint),
                      row.characters, u"0123456789") == "same");
    }
}

// Filler k takes word k whatever character it follows: the same seed gives
// the same fillers to the clusters of one text as to the letters of another.
TEST_CASE("fillers depend on the seed and the filler's number only")
{
    const std::u16string clustered = u"👍🏻e\u0301🇨🇳👨‍👩‍👧xyz";
    const std::u16string letters = u"abcdefg";
    for (const TSuffixKind kind : kFillerKinds) {
        CAPTURE(static_cast<int>(kind));
        SeedRandom(31);
        const std::u16string a = InterleaveText(clustered, kind);
        SeedRandom(31);
        const std::u16string b = InterleaveText(letters, kind);
        std::u16string fillersA, fillersB;
        std::size_t at = 0;
        for (const std::u16string &cluster : ExpectedCharacters(clustered, TTextUnit::tuGrapheme)) {
            at += cluster.size();
            fillersA += a[at++];
        }
        for (std::size_t i = 1; i < b.size(); i += 2)
            fillersB += b[i];
        CHECK(fillersA == fillersB);
    }
}

// Random texts of units that join and units that do not, between runs of
// plain text that the vector paths take, against the one-by-one reference.
TEST_CASE("mixed texts match the reference at every offset")
{
    const std::u16string joining[] = {
        u"\u0301", u"\u200D", u"👍",      u"🏻",   u"🇨",      u"🇳",       u"\r",
        u"\n",     u"\r\n",   u"\u0600", u"\u1100", u"\u1161", u"\u11A8",  u"\uAC00",
        u"\u093F", u"\u094D", u"\u0915", u"\uFE0F", u"\u20E3", u"\xD83D"s, u"\xDE00"s,
        u"\t",     u"\u00A9", u"\u3099", u"\uFF9E", u"e",      u"你",
    };
    std::mt19937 engine(20240611);
    for (int round = 0; round < 400; ++round) {
        std::u16string text;
        const int pieces = 1 + static_cast<int>(engine() % 12);
        for (int piece = 0; piece < pieces; ++piece) {
            if (engine() % 2 == 0)
                text += PlainText(engine() % 40, static_cast<std::uint32_t>(engine()));
            for (std::size_t n = engine() % 4; n > 0; --n)
                text += joining[engine() % std::size(joining)];
        }
        CAPTURE(text);
        for (const TTextUnit unit : {TTextUnit::tuGrapheme, TTextUnit::tuCodePoint}) {
            CAPTURE(static_cast<int>(unit));
            CHECK(CheckInterleaved(text, TSuffixKind::skDigitOrLetter, unit) == "same");
        }
    }
}

// Texts of 2^22 units and more are shared between two threads, cut near
// 9/16 of the way. Characters around the cut, and characters that keep the
// second thread from starting, give what the reference gives, and the same
// fillers as the text cut by hand at a place where no character crosses.
TEST_CASE("huge texts: a character across the split between threads")
{
    const std::size_t size = (std::size_t{1} << 22) + 4096;
    const std::size_t cut = size / 16 * 9;
    struct Row {
        std::string name;
        std::size_t at;
        std::u16string piece;
    };
    const Row rows[] = {
        {"accent just after the cut", cut, u"\u0301\u0301"},
        {"accent at the cut", cut - 1, u"e\u0301"},
        {"ZWJ sequence across the cut", cut - 3, u"👨‍👩‍👧"},
        {"flags across the cut", cut - 2, u"🇨🇳🇺🇸"},
        {"CR LF before an accent at the cut", cut - 1, u"\r\n\u0301"},
        {"Hangul jamo across the cut", cut - 1, u"\u1100\u1161\u11A8"},
        {"an emoji early on keeps the second thread out", 100, u"👍🏻"},
        {"an accent early on keeps the second thread out", 5, u"a\u0301"},
        {"prepended mark before the cut", cut - 1, u"\u0600"},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        std::u16string text = PlainText(size, 7);
        text.replace(row.at, row.piece.size(), row.piece);
        SeedRandom(99);
        const std::u16string whole = InterleaveText(text, TSuffixKind::skDigitOrLetter);
        // Around the piece, character by character against the reference;
        // before it every unit is a character of its own.
        const std::size_t from = row.at - std::min<std::size_t>(row.at, 40);
        std::vector<std::u16string> characters =
            ExpectedCharacters(std::u16string_view(text).substr(from, 80), TTextUnit::tuGrapheme);
        characters.pop_back(); // the window's last character may go on after it
        std::size_t windowUnits = 0;
        for (const std::u16string &character : characters)
            windowUnits += character.size() + 1;
        CHECK(Compare(std::u16string_view(whole).substr(2 * from, windowUnits), characters,
                      FillerAlphabet(TSuffixKind::skDigitOrLetter)) == "same");
        // Cut by hand far from both the character and the split: between two plain units.
        const std::size_t byHand = size / 4 + (row.at < size / 4 ? size / 8 : 0);
        SeedRandom(99);
        std::u16string pieces = InterleaveText(std::u16string_view(text).substr(0, byHand),
                                               TSuffixKind::skDigitOrLetter);
        pieces +=
            InterleaveText(std::u16string_view(text).substr(byHand), TSuffixKind::skDigitOrLetter);
        CHECK((pieces == whole));
    }
}
