// The text-box engine: text held exactly with undo and redo, the wrap's
// invariants over a table of texts and widths, an incremental layout equal to
// a fresh one after every edit of a random sequence, caret moves, and the
// hostile texts that must not make a line unbounded.
#include "interleave/Graphemes.h"
#include "tests/TestMeasurer.h"
#include "tests/support/DoctestStrings.h"
#include "textbox/LineBreak.h"
#include "textbox/TextBoxModel.h"
#include "textbox/WordBreak.h"

#include <doctest/doctest.h>

#include <new>
#include <random>
#include <string>
#include <vector>

using namespace varnelo;
using namespace varnelo::textbox;

namespace {

std::u16string Repeat(std::u16string_view piece, std::size_t times)
{
    std::u16string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

std::vector<bool> ClusterStarts(std::u16string_view text)
{
    std::vector<bool> starts(text.size() + 1, false);
    for (const GraphemeCluster cluster : Graphemes(text))
        starts[cluster.start] = true;
    starts[text.size()] = true;
    return starts;
}

std::vector<std::size_t> LineStarts(WrapLayout &layout)
{
    std::vector<std::size_t> starts;
    for (std::size_t line = 0; line < layout.LineCount(); ++line)
        starts.push_back(layout.LineStartOf(line));
    return starts;
}

struct Box {
    test::TestMeasurer measurer;
    TextBoxModel model{measurer};
    explicit Box(std::u16string text, double width = 100)
    {
        model.Layout().SetWidth(width, 40);
        model.SetText(std::move(text));
    }
};

const std::u16string kHostile[] = {
    u"a" + Repeat(u"\u200D", 20000),                 // one cluster of joiners
    Repeat(u"\u200B", 20000),                        // zero-width spaces
    Repeat(u"\u202E\u2066\u200F\u202A\u2069", 4000), // bidi controls
    Repeat(u"\u0915", 20000),                        // Devanagari with nowhere to break
    Repeat(u"\u1780\u17B6", 10000),                  // Khmer written without spaces
    Repeat(u"x\uFDD0\uFDD1\uFFFD", 5000),            // noncharacters
    Repeat(u"\U0001F1E8\U0001F1F3", 5000),           // flags
    Repeat(u"e\u0301", 10000),                       // combining accents
};

} // namespace

TEST_CASE("the text is held exactly, with undo and redo")
{
    const std::u16string odd = u"a\uFDD0b\uFDD1c\xD800"
                               u"d\xDC00\r\n\u2028\U0001F44D\U0001F3FB";
    Box box(odd);
    CHECK(box.model.Text() == odd);

    box.model.SetCaret(1, false);
    for (char16_t c : std::u16string(u"xyz"))
        box.model.Insert(std::u16string(1, c), EditKind::Typing);
    CHECK(box.model.Text() == u"axyz" + odd.substr(1));
    box.model.DeleteBackward(false);
    box.model.DeleteBackward(false);
    CHECK(box.model.Text() == u"ax" + odd.substr(1));

    // Typing is one step and deleting another.
    REQUIRE(box.model.Undo());
    CHECK(box.model.Text() == u"axyz" + odd.substr(1));
    REQUIRE(box.model.Undo());
    CHECK(box.model.Text() == odd);
    CHECK_FALSE(box.model.Undo());
    REQUIRE(box.model.Redo());
    REQUIRE(box.model.Redo());
    CHECK(box.model.Text() == u"ax" + odd.substr(1));
    CHECK_FALSE(box.model.Redo());

    // A new edit after an undo drops what was undone.
    box.model.Undo();
    box.model.SelectAll();
    box.model.Insert(u"\uFDD1\xDBFF");
    CHECK(box.model.Text() == u"\uFDD1\xDBFF");
    CHECK_FALSE(box.model.CanRedo());
    box.model.Undo();
    CHECK(box.model.Text() == u"axyz" + odd.substr(1));
}

TEST_CASE("a text written straight into the buffer is held as if set")
{
    Box box(u"before");
    // Room left over joins the gap: the text and later edits are exact.
    box.model.SetTextWith([](const TextRoom &room) {
        char16_t *out = room(10);
        std::u16string_view(u"abc\r\n").copy(out, 5);
        return std::size_t{5};
    });
    CHECK(box.model.Text() == u"abc\r\n");
    CHECK(box.model.Caret() == 0);
    box.model.SetCaret(5, false);
    box.model.Insert(u"de");
    CHECK(box.model.Text() == u"abc\r\nde");
    CHECK(box.model.Undo());
    CHECK(box.model.Text() == u"abc\r\n");

    // A writer that asks for nothing leaves an empty box.
    box.model.SetTextWith([](const TextRoom &) { return std::size_t{0}; });
    CHECK(box.model.Text().empty());

    // A writer that fails leaves the text as it was.
    box.model.SetText(u"kept");
    CHECK_THROWS(box.model.SetTextWith([](const TextRoom &room) -> std::size_t {
        room(3)[0] = u'x';
        throw std::bad_alloc();
    }));
    CHECK(box.model.Text() == u"kept");
}

TEST_CASE("wrapped lines keep the wrap's rules")
{
    const std::u16string texts[] = {
        u"The quick brown fox jumps over the lazy dog, again and again.",
        u"你好，你好，你好。这是一段没有空格的中文文本，它在任何两个字之间都可以换行。",
        u"Mixed 中文 and English, with\ttabs\tand\r\nline breaks\nand\u2029paragraphs.",
        u"\U0001F44D\U0001F3FB \U0001F1E8\U0001F1F3 \U0001F468\u200D\U0001F469\u200D\U0001F467 "
        u"1\uFE0F\u20E3 e\u0301 \u0645\u0631\u062D\u0628\u0627 \u05E9\u05DC\u05D5\u05DD "
        u"\u0928\u092E\u0938\u094D\u0924\u0947 \u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35",
        u"Supercalifragilisticexpialidociousandthensomemorelettersthatnevercanbreak",
        u"trailing line break\n",
        u"",
    };
    for (const std::u16string &text : texts) {
        std::vector<BreakAction> breaks;
        FindLineBreaks(text, breaks);
        const std::vector<bool> clusters = ClusterStarts(text);
        for (const double width : {15.0, 55.0, 100.0, 333.0}) {
            CAPTURE(text);
            CAPTURE(width);
            Box box(text, width);
            WrapLayout &layout = box.model.Layout();
            const std::vector<std::size_t> starts = LineStarts(layout);
            REQUIRE(starts.front() == 0);
            for (std::size_t line = 0; line < starts.size(); ++line) {
                const std::size_t start = starts[line];
                const std::size_t limit = layout.LineLimit(line);
                CHECK(clusters[start]);
                if (line > 0 && start < text.size()) {
                    // A break at an opportunity, or between clusters of a
                    // line that had none.
                    bool opportunityBefore = false;
                    for (std::size_t p = starts[line - 1] + 1; p < start; ++p)
                        opportunityBefore =
                            opportunityBefore || breaks[p] != BreakAction::Prohibited;
                    CHECK((breaks[start] != BreakAction::Prohibited || !opportunityBefore));
                }
                // No line is wider than the box unless it holds one cluster
                // (spaces at its end hang).
                const std::u16string lineText = layout.LineText(line);
                std::size_t end = lineText.size();
                while (end > 0 && lineText[end - 1] == u' ')
                    --end;
                const double inked = box.measurer.CaretX(lineText, end);
                std::size_t clustersOnLine = 0;
                for (std::size_t p = start; p < start + end; ++p)
                    clustersOnLine += clusters[p];
                if (lineText.find(u'\t') == std::u16string::npos && clustersOnLine > 1)
                    CHECK(inked <= width * 1.25 + 1e-6); // joined runs are measured whole
                CHECK(limit - start <= WrapLayout::kMaxLineUnits);
            }
        }
    }
}

TEST_CASE("after every edit the lines equal a fresh layout")
{
    const std::u16string pieces[] = {
        u"word ", u"你好", u"，",         u"\U0001F44D\U0001F3FB", u"\u0301",     u"\n",
        u"\r\n",  u"  ",   u"longerword", u"\u0628\u0628",         u"\U0001F1E8", u"\u200D",
        u"x",     u"\t"};
    std::mt19937 random(20261215);
    for (const double width : {30.0, 95.0, 250.0}) {
        Box box(u"", width);
        for (int step = 0; step < 400; ++step) {
            const std::size_t size = box.model.Size();
            std::uniform_int_distribution<std::size_t> at(0, size);
            std::size_t from = at(random);
            std::size_t to = std::min(size, from + random() % 12);
            if (random() % 3 == 0)
                to = from;
            std::u16string inserted;
            for (auto n = random() % 5; n > 0; --n)
                inserted += pieces[random() % std::size(pieces)];
            // A pair is never split by an edit the box makes.
            const std::u16string before = box.model.Text();
            if (SplitsPair(before, from) || SplitsPair(before, to))
                continue;
            box.model.Replace(from, to, inserted);
            if (random() % 4 == 0)
                box.model.Undo();
            // Sometimes look only at the first lines, leaving the rest to later.
            if (random() % 3 == 0)
                box.model.Layout().LayOutMore(40);
            else
                box.model.Layout().LayOutAll();

            Box fresh(box.model.Text(), width);
            CAPTURE(step);
            CAPTURE(box.model.Text());
            REQUIRE(LineStarts(box.model.Layout()) == LineStarts(fresh.model.Layout()));
        }
    }
}

TEST_CASE("caret moves")
{
    // Lines of 100 units wide: ten narrow characters, or five wide ones.
    const std::u16string text = u"one two three four five\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D "
                                u"e\u0301\U0001F44D\U0001F3FB\U0001F1E8\U0001F1F3 end";
    struct Row {
        const char *name;
        std::size_t from;
        CaretMove move;
        std::size_t expected;
    };
    const std::size_t accent = text.find(u'\u0301') - 1;
    const Row rows[] = {
        {"next cluster over a combining accent", accent, CaretMove::NextCluster, accent + 2},
        {"next cluster over a thumb with its tone", accent + 2, CaretMove::NextCluster, accent + 6},
        {"previous cluster over a flag", accent + 10, CaretMove::PreviousCluster, accent + 6},
        {"previous cluster at the start", 0, CaretMove::PreviousCluster, 0},
        {"next word", 0, CaretMove::NextWord, 4},
        {"next word from inside one", 5, CaretMove::NextWord, 8},
        {"previous word", 7, CaretMove::PreviousWord, 4},
        {"previous word over spaces", 8, CaretMove::PreviousWord, 4},
        {"line end of a wrapped line", 1, CaretMove::LineEnd, 8},
        {"line start", 6, CaretMove::LineStart, 0},
        {"line down keeps x", 2, CaretMove::LineDown, 10},
        {"line up from the first line", 2, CaretMove::LineUp, 0},
        {"text end", 3, CaretMove::TextEnd, text.size()},
        {"text start", 9, CaretMove::TextStart, 0},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        Box box(text, 100);
        box.model.SetCaret(row.from, false);
        box.model.Move(row.move, false);
        CHECK(box.model.Caret() == row.expected);
        CHECK_FALSE(box.model.HasSelection());
    }

    Box box(text, 100);
    box.model.SetCaret(0, false);
    box.model.Move(CaretMove::NextWord, true);
    box.model.Move(CaretMove::NextWord, true);
    CHECK(box.model.SelectedText() == u"one two ");
    box.model.Move(CaretMove::NextCluster, false); // collapses to the selection's end
    CHECK(box.model.Caret() == 8);
    box.model.SelectWordAt(accent + 3); // a thumb is no letter: a segment of its own
    CHECK(box.model.SelectedText() == text.substr(accent + 2, 4));
    box.model.SetCaret(accent + 1, false); // inside a cluster: snapped to its start
    CHECK(box.model.Caret() == accent);
    for (const std::size_t inside : {3, 4, 5}) { // also between the halves of a pair
        box.model.SetCaret(accent + inside, false);
        CHECK(box.model.Caret() == accent + 2);
    }
    box.model.SetCaret(accent + 6, false);
    box.model.DeleteBackward(false);
    CHECK(box.model.Text() == text.substr(0, accent + 2) + text.substr(accent + 6));
    box.model.Undo();
    box.model.SetCaret(4, false);
    box.model.DeleteForward(true);
    CHECK(box.model.Text().substr(0, 8) == u"one thre");
}

// Ctrl+arrows, Ctrl+Backspace, Ctrl+Delete and a double-click over the word
// segments of Unicode's rules. In segments, | parts what a double-click
// selects; in stops, | marks where Ctrl+arrows stop (besides both ends).
TEST_CASE("word moves, word deletion and double-click")
{
    struct Row {
        const char *name;
        std::u16string segments;
        std::u16string stops;
    };
    const Row rows[] = {
        {"apostrophes", u"can't| |stop|,| |it's| |done|.", u"can't |stop|, |it's |done|."},
        {"numbers", u"pi| |is| |3.14|,| |e| |2.718", u"pi |is |3.14|, |e |2.718"},
        {"ideographs one at a time", u"你|好|，|世|界|。", u"你|好|，|世|界|。"},
        {"Hiragana one at a time, Katakana whole", u"ひ|ら|が|な|と|カタカナ",
         u"ひ|ら|が|な|と|カタカナ"},
        {"emoji ZWJ sequence", u"hi| |👨‍👩‍👧| |ok", u"hi |👨‍👩‍👧 |ok"},
        {"flags in pairs", u"🇨🇳|🇺🇸|🇯", u"🇨🇳|🇺🇸|🇯"},
        {"combining marks", u"été| |naïve", u"été |naïve"},
        {"Arabic", u"مرحبا| |بالعالم", u"مرحبا |بالعالم"},
        {"a run of spaces", u"a|   |b", u"a   |b"},
        {"a line break counts as white space", u"end|.|\r\n|next", u"end|.\r\n|next"},
        {"underscores and digits join letters", u"foo_bar2| |x", u"foo_bar2 |x"},
    };
    const auto unmark = [](std::u16string_view marked, std::u16string &text) {
        std::vector<std::size_t> marks;
        for (const char16_t unit : marked) {
            if (unit == u'|')
                marks.push_back(text.size());
            else
                text += unit;
        }
        return marks;
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        std::u16string text, same;
        std::vector<std::size_t> bounds = unmark(row.segments, text);
        const std::vector<std::size_t> stops = unmark(row.stops, same);
        REQUIRE(text == same);
        bounds.insert(bounds.begin(), 0);
        bounds.push_back(text.size());
        std::vector<std::size_t> rightStops = stops, leftStops(stops.rbegin(), stops.rend());
        rightStops.push_back(text.size());
        leftStops.push_back(0);

        Box box(text, 1000);
        std::vector<std::size_t> right, left;
        box.model.SetCaret(0, false);
        while (box.model.Caret() < text.size() && right.size() <= text.size()) {
            box.model.Move(CaretMove::NextWord, false);
            right.push_back(box.model.Caret());
        }
        CHECK(right == rightStops);
        box.model.SetCaret(text.size(), false);
        while (box.model.Caret() > 0 && left.size() <= text.size()) {
            box.model.Move(CaretMove::PreviousWord, false);
            left.push_back(box.model.Caret());
        }
        CHECK(left == leftStops);

        for (std::size_t i = 0; i + 1 < bounds.size(); ++i)
            for (std::size_t p = bounds[i]; p < bounds[i + 1]; ++p) {
                CAPTURE(p);
                box.model.SelectWordAt(p);
                CHECK(box.model.Selection() == std::pair{bounds[i], bounds[i + 1]});
            }

        Box backward(text, 1000), forward(text, 1000);
        backward.model.SetCaret(text.size(), false);
        for (const std::size_t stop : leftStops) {
            backward.model.DeleteBackward(true);
            CHECK(backward.model.Text() == text.substr(0, stop));
        }
        forward.model.SetCaret(0, false);
        for (const std::size_t stop : rightStops) {
            forward.model.DeleteForward(true);
            CHECK(forward.model.Text() == text.substr(stop));
        }
    }
}

// A double-click or Ctrl+arrow in the middle of a million characters takes
// what it takes on a short text (bench_textbox shows the time; here the
// result): one ideograph, or a chunk of a run that has no word boundary.
TEST_CASE("words in a million-character run")
{
    constexpr std::size_t kRun = 1000000;
    const std::size_t middle = kRun / 2;
    const std::size_t chunk = middle / kWordRestartSpan * kWordRestartSpan;
    Box ideographs(Repeat(u"\u4E00", kRun), 507);
    ideographs.model.SelectWordAt(middle);
    CHECK(ideographs.model.Selection() == std::pair{middle, middle + 1});
    ideographs.model.SetCaret(middle, false);
    ideographs.model.Move(CaretMove::NextWord, false);
    CHECK(ideographs.model.Caret() == middle + 1);
    ideographs.model.Move(CaretMove::PreviousWord, false);
    ideographs.model.Move(CaretMove::PreviousWord, false);
    CHECK(ideographs.model.Caret() == middle - 1);

    Box letters(Repeat(u"a", kRun), 507);
    letters.model.SelectWordAt(middle);
    CHECK(letters.model.Selection() == std::pair{chunk, chunk + kWordRestartSpan});
    letters.model.SetCaret(middle, false);
    letters.model.Move(CaretMove::NextWord, false);
    CHECK(letters.model.Caret() == chunk + kWordRestartSpan);
}

TEST_CASE("runs of plain units lay out as the general way does")
{
    // Plain runs (letters, digits, punctuation, spaces, ideographs) beside
    // everything that ends them: marks, joiners, pairs, tabs, line breaks,
    // joining scripts, Hangul, numbers after "$(" that the rules look ahead
    // for, pictographs, lone surrogates, and lines of more than the bound.
    const std::u16string pieces[] = {
        u"word ",
        u"你好",
        u"，",
        u"。",
        u"\U0001F44D\U0001F3FB",
        u"\u0301",
        u"\n",
        u"\r\n",
        u"\r",
        u"  ",
        u"longerword",
        u"\u0628\u0628",
        u"\U0001F1E8",
        u"\u200D",
        u"x",
        u"\t",
        u"$(",
        u"12.5",
        u"-",
        u"\u00A9",
        u"\u0915\u094D\u0915",
        u"\uAC00\u1100",
        u"\xD800",
        u"\u3000",
        u"\u000B",
        u"\u2029",
        u"(a)",
        u"\u0E2A\u0E27",
        u"\u200B",
        u"e\u0301",
        u"\u2764\uFE0F",
    };
    std::vector<std::u16string> texts = {Repeat(u"a", 5000), Repeat(u"\u4E00", 5000),
                                         Repeat(u"ab ", 3000), Repeat(u"\u4E00\u0301", 2000),
                                         Repeat(u"\u0301ab", 100)};
    std::mt19937 random(20261218);
    for (int i = 0; i < 60; ++i) {
        std::u16string text;
        for (auto n = random() % 200; n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        texts.push_back(std::move(text));
    }
    for (const std::u16string &text : texts) {
        for (const double width : {5.0, 30.0, 95.0, 250.0, 1e9}) {
            CAPTURE(text);
            CAPTURE(width);
            Box fast(text, width);
            Box general(text, width);
            general.model.Layout().SetFastRuns(false);
            WrapLayout &fastLayout = fast.model.Layout();
            WrapLayout &generalLayout = general.model.Layout();
            REQUIRE(fastLayout.LineCount() == generalLayout.LineCount());
            for (std::size_t line = 0; line < fastLayout.LineCount(); ++line)
                REQUIRE(fastLayout.StartOf(line) == generalLayout.StartOf(line));
        }
    }
}

TEST_CASE("a line ends where \"生成\" sees a line break, and nowhere else")
{
    // CR, LF, CR LF, U+2028 and U+2029 end a line; VT, FF and NEL are text.
    Box box(u"a\vb\fc\x85"
            u"d\re\r\nf\ng\u2028h\u2029i",
            1000);
    CHECK(LineStarts(box.model.Layout()) == std::vector<std::size_t>{0, 8, 11, 13, 15, 17});
    CHECK(box.model.Layout().LineEnd(0) == 7);
    CHECK(box.model.Layout().LineEnd(1) == 9); // before the CR LF pair
}

TEST_CASE("hostile texts keep lines bounded")
{
    for (const std::u16string &text : kHostile) {
        Box box(text, 507);
        WrapLayout &layout = box.model.Layout();
        const std::size_t lines = layout.LineCount();
        CAPTURE(text.substr(0, 8));
        CHECK(lines >= text.size() / WrapLayout::kMaxLineUnits);
        for (std::size_t line = 0; line < lines; ++line)
            CHECK(layout.LineLimit(line) - layout.LineStartOf(line) <= WrapLayout::kMaxLineUnits);
        // Measuring is bounded too: clusters and runs are measured once.
        CHECK(box.measurer.calls < 200);
    }
}
