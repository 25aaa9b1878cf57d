// Words: every line of Unicode's own word break test, alone and inside a
// longer text, over the gap buffer and over a view; the searches agreeing
// with each other on texts with runs long enough to be cut; and a run of a
// million characters of each kind giving its segment at a bounded cost.
#include "tests/BreakTestFile.h"
#include "tests/support/DoctestStrings.h"
#include "tests/support/EmbeddedFile.h"
#include "textbox/TextStorage.h"
#include "textbox/WordBreak.h"
#include "textbox/WordBreakData.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace varnelo;
using namespace varnelo::textbox;

namespace {

std::vector<test::BreakTestLine> WordBreakTestLines()
{
    const auto bytes = test::EmbeddedFile("WordBreakTest.txt");
    REQUIRE(!bytes.empty());
    return test::BreakTestLines(
        std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

TextStorage Stored(std::u16string_view text)
{
    TextStorage storage;
    storage.SetText(text);
    // A gap in the middle, so that reading across it is exercised too.
    storage.Replace(text.size() / 2, text.size() / 2, u"");
    return storage;
}

bool StartsCodePoint(std::u16string_view text, std::size_t at)
{
    return at == 0 || at >= text.size() ||
           !(text[at] >= 0xDC00 && text[at] <= 0xDFFF && text[at - 1] >= 0xD800 &&
             text[at - 1] <= 0xDBFF);
}

// The boundaries from first on (itself one) as each of the searches finds
// them, over a view and over the gap buffer; "same" if all agree with
// expected. Past the first stride positions, only every stride-th position
// and those near a boundary or a multiple of the span are asked about.
std::string CheckBoundaries(std::u16string_view text, const std::vector<std::size_t> &expected,
                            std::size_t first = 0, std::size_t stride = 1)
{
    const TextStorage storage = Stored(text);
    std::vector<std::size_t> forward{first}, backward{text.size()}, storedForward{first};
    while (forward.back() < text.size()) {
        forward.push_back(NextWordBoundary(text, forward.back()));
        storedForward.push_back(NextWordBoundary(storage, storedForward.back()));
    }
    while (backward.back() > first)
        backward.push_back(PreviousWordBoundary(text, backward.back()));
    std::reverse(backward.begin(), backward.end());
    if (forward != expected || storedForward != expected)
        return "NextWordBoundary differs";
    if (backward != expected)
        return "PreviousWordBoundary differs";

    const auto near = [&](std::size_t p) {
        const auto after = std::lower_bound(expected.begin(), expected.end(), p);
        return (after != expected.end() && *after - p <= 3) ||
               (after != expected.begin() && p - *(after - 1) <= 3) ||
               (p + 2) % kWordRestartSpan <= 4;
    };
    for (std::size_t p = first; p <= text.size(); ++p) {
        const bool sampled = (p - first) % stride == 0;
        if (!sampled && !near(p))
            continue;
        const bool boundary = IsWordBoundary(text, p);
        if (boundary != std::binary_search(expected.begin(), expected.end(), p))
            return "IsWordBoundary differs at " + std::to_string(p);
        if (boundary && !StartsCodePoint(text, p))
            return "a boundary between the halves of a pair at " + std::to_string(p);
        if (!sampled)
            continue;
        if (boundary != IsWordBoundary(storage, p))
            return "the gap buffer differs at " + std::to_string(p);
        const WordSegment segment = WordSegmentAt(text, p);
        if (!(segment == WordSegmentAt(storage, p)))
            return "the gap buffer's segment differs at " + std::to_string(p);
        const std::size_t start = boundary ? p : PreviousWordBoundary(text, p);
        const std::size_t end = p < text.size() ? NextWordBoundary(text, p) : p;
        if (segment.start != start || segment.end != end)
            return "the segment at " + std::to_string(p) + " is not between its boundaries";
    }
    return "same";
}

std::u16string Repeat(std::u16string_view piece, std::size_t times)
{
    std::u16string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

TEST_CASE("the tables come from Unicode's data")
{
    MESSAGE("Unicode " << detail::kWordBreakUnicodeVersion);
    CHECK(std::string_view(detail::kWordBreakUnicodeVersion) >= "15.0.0");
}

// Each line alone, and after enough ideographs and a line break that a cut
// would fall inside it if the ideographs did not let the rules restart, with
// an ideographic full stop after it (which, like the end, joins nothing).
TEST_CASE("WordBreakTest.txt")
{
    const std::vector<test::BreakTestLine> lines = WordBreakTestLines();
    CHECK(lines.size() > 1500);
    const std::u16string before = Repeat(u"\u4E00", kWordRestartSpan * 2 - 3) + u"\n";
    for (const test::BreakTestLine &line : lines) {
        CAPTURE(line.source);
        const std::vector<std::size_t> expected = line.Boundaries();
        CHECK(CheckBoundaries(line.Text(), expected) == "same");
        std::vector<std::size_t> placed;
        for (const std::size_t boundary : expected)
            placed.push_back(before.size() + boundary);
        placed.push_back(placed.back() + 1);
        CHECK(CheckBoundaries(before + line.Text() + u"\u3002", placed, before.size()) == "same");
    }
}

// Random texts of ordinary words and of runs longer than the span (letters,
// Katakana, flags, marks, spaces): every search agrees with every other, no
// segment is longer than two spans and a bit, and a run of ordinary text is
// cut nowhere.
TEST_CASE("the searches agree, and long runs are cut the same wherever a search starts")
{
    const std::u16string ordinary[] = {
        u"can't ",
        u"3.14 ",
        u"\u4F60\u597D",
        u"\u3072\u3089\u304C\u306A",
        u"\r\n",
        u", ",
        u"e\u0301",
        u"\U0001F468\u200D\U0001F469\u200D\U0001F467",
        u"\U0001F1E8\U0001F1F3",
        u"\u0645\u0631\u062D\u0628\u0627 ",
        u"  ",
    };
    const std::u16string runs[] = {u"a", u"\u30AB", u"\U0001F1E8", u"\u0301", u" ", u"_", u"1"};
    std::mt19937 engine(1029);
    for (int round = 0; round < 6; ++round) {
        std::u16string text;
        while (text.size() < 5000) {
            if (engine() % 3 == 0)
                text += Repeat(runs[engine() % std::size(runs)], 200 + engine() % 2800);
            else
                text += ordinary[engine() % std::size(ordinary)];
        }
        CAPTURE(round);
        std::vector<std::size_t> expected{0};
        while (expected.back() < text.size())
            expected.push_back(NextWordBoundary(text, expected.back()));
        REQUIRE(CheckBoundaries(text, expected, 0, 13) == "same");
        for (std::size_t i = 1; i < expected.size(); ++i)
            CHECK(expected[i] - expected[i - 1] <= 2 * kWordRestartSpan + 2);
    }
    // With a space every few words nothing is cut: "can't" stays one word
    // across every multiple of the span.
    const std::u16string words = Repeat(u"can't 3.14 ", 1000);
    for (std::size_t p = 0; p < words.size(); p += 11) {
        CAPTURE(p);
        CHECK(WordSegmentAt(words, p + 2) == WordSegment{p, p + 5, WordKind::Word});
        CHECK(WordSegmentAt(words, p + 7) == WordSegment{p + 6, p + 10, WordKind::Word});
    }
}

TEST_CASE("segments and their kinds")
{
    struct Row {
        const char *name;
        std::u16string text;
        std::vector<std::u16string> segments;
        std::vector<WordKind> kinds;
    };
    using enum WordKind;
    const Row rows[] = {
        {"apostrophe and decimal point",
         u"can't 3.14!",
         {u"can't", u" ", u"3.14", u"!"},
         {Word, Space, Word, Other}},
        {"ideographs one by one",
         u"你好，世界",
         {u"你", u"好", u"，", u"世", u"界"},
         {Word, Word, Other, Word, Word}},
        {"Hiragana one by one, Katakana as a run",
         u"ひらカタカナ",
         {u"ひ", u"ら", u"カタカナ"},
         {Word, Word, Word}},
        {"ZWJ sequence and flags",
         u"a\U0001F468\u200D\U0001F469 \U0001F1E8\U0001F1F3\U0001F1FA\U0001F1F8\U0001F1EF",
         {u"a", u"\U0001F468\u200D\U0001F469", u" ", u"\U0001F1E8\U0001F1F3",
          u"\U0001F1FA\U0001F1F8", u"\U0001F1EF"},
         {Word, Other, Space, Other, Other, Other}},
        {"combining marks stay with their letter",
         u"e\u0301te\u0301 \u0301",
         {u"e\u0301te\u0301", u" \u0301"},
         {Word, Space}},
        {"Arabic words", u"مرحبا بالعالم", {u"مرحبا", u" ", u"بالعالم"}, {Word, Space, Word}},
        {"line breaks and tabs",
         u"a\r\n\tb\n",
         {u"a", u"\r\n", u"\t", u"b", u"\n"},
         {Word, Space, Space, Word, Space}},
        {"underscores join", u"foo_bar __", {u"foo_bar", u" ", u"__"}, {Word, Space, Other}},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        std::vector<std::u16string> segments;
        std::vector<WordKind> kinds;
        for (std::size_t p = 0; p < row.text.size();) {
            const WordSegment segment = WordSegmentAt(row.text, p);
            REQUIRE(segment.start == p);
            REQUIRE(segment.end > p);
            segments.push_back(row.text.substr(p, segment.end - p));
            kinds.push_back(segment.kind);
            p = segment.end;
        }
        CHECK(segments == row.segments);
        CHECK(kinds == row.kinds);
    }
    CHECK(WordSegmentAt(u"ab", 2) == WordSegment{2, 2, WordKind::Space});
    CHECK(WordSegmentAt(u"", 0) == WordSegment{0, 0, WordKind::Space});
}

TEST_CASE("word starts: past a segment and the white space after it, and back")
{
    const std::u16string text = u"can't stop,  3.14\r\n  你好 \U0001F1E8\U0001F1F3!";
    struct Row {
        std::size_t from;
        std::size_t next;
        std::size_t previous;
    };
    const std::size_t you = text.find(u'你');
    const Row rows[] = {
        {0, 6, 0},                   // can't
        {3, 6, 0},                   // inside it
        {5, 6, 0},                   // at the space after it
        {6, 10, 0},                  // stop
        {10, 13, 6},                 // the comma
        {11, 13, 10},                // in the spaces after it
        {13, you, 10},               // 3.14, then over CR LF and spaces
        {17, you, 13},               // at the CR
        {you, you + 1, 13},          // one ideograph at a time
        {you + 1, you + 3, you},     //
        {you + 3, you + 7, you + 1}, // the flag
        {you + 7, you + 8, you + 3}, // the exclamation mark
        {you + 8, you + 8, you + 7}, // the end
    };
    for (const Row &row : rows) {
        CAPTURE(row.from);
        CHECK(NextWordStart(text, row.from) == row.next);
        CHECK(PreviousWordStart(text, row.from) == row.previous);
        const TextStorage storage = Stored(text);
        CHECK(NextWordStart(storage, row.from) == row.next);
        CHECK(PreviousWordStart(storage, row.from) == row.previous);
    }
}

// A click or a Ctrl+arrow in the middle of a million characters of one kind
// finds its segment by looking only a bounded distance around it (the
// benchmark shows the cost; here the result): an ideograph, a chunk of the
// span's size cut at multiples of it, a flag.
TEST_CASE("a run of a million characters")
{
    constexpr std::size_t kRun = 1000000;
    const std::size_t span = kWordRestartSpan;
    struct Row {
        const char *name;
        std::u16string text;
        std::size_t at;
        WordSegment expected;
    };
    const std::size_t middle = kRun / 2;
    const std::size_t chunk = middle / span * span;
    const Row rows[] = {
        {"ideographs", Repeat(u"\u4E00", kRun), middle, {middle, middle + 1, WordKind::Word}},
        {"Hiragana", Repeat(u"\u3042", kRun), middle, {middle, middle + 1, WordKind::Word}},
        {"letters", Repeat(u"a", kRun), middle, {chunk, chunk + span, WordKind::Word}},
        {"Katakana", Repeat(u"\u30AB", kRun), middle, {chunk, chunk + span, WordKind::Word}},
        {"digits", Repeat(u"7", kRun), middle, {chunk, chunk + span, WordKind::Word}},
        {"spaces", Repeat(u" ", kRun), middle, {chunk, chunk + span, WordKind::Space}},
        {"regional indicators",
         Repeat(u"\U0001F1E8", kRun),
         kRun + 1,
         {kRun, kRun + 4, WordKind::Other}},
        {"combining marks after a letter",
         Repeat(u"\u0301", kRun).insert(0, 1, u'a'),
         middle,
         {chunk, chunk + span, WordKind::Other}},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const TextStorage storage = Stored(row.text);
        const WordSegment &expected = row.expected;
        CHECK(WordSegmentAt(storage, row.at) == expected);
        CHECK(PreviousWordBoundary(storage, expected.end) == expected.start);
        CHECK(NextWordBoundary(storage, expected.start) == expected.end);
        CHECK(IsWordBoundary(storage, expected.start));
        CHECK(IsWordBoundary(storage, expected.end));
        if (expected.end - expected.start > 2)
            CHECK_FALSE(IsWordBoundary(storage, expected.start + 2));
        if (expected.kind == WordKind::Space) {
            // A run of white space is skipped only so far.
            CHECK(NextWordStart(storage, row.at) <= row.at + kWordSkipLimit + span);
            CHECK(PreviousWordStart(storage, row.at) + kWordSkipLimit + span >= row.at);
        } else {
            CHECK(NextWordStart(storage, row.at) == expected.end);
            CHECK(PreviousWordStart(storage, row.at) ==
                  (row.at > expected.start ? expected.start
                                           : PreviousWordBoundary(storage, expected.start)));
        }
    }
}
