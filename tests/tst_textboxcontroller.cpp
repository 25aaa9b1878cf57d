// The text box's behaviour, as both windows get it: one table of keys, one of
// mouse presses, the context menu's rules, scrolling and the background
// layout's pace, the paint plan, and the text units screen readers move by.
// Each window's own test only checks that its events reach the controller.
#include "tests/TextBoxFixture.h"
#include "tests/support/DoctestStrings.h"
#include "textbox/TextBoxController.h"
#include "textbox/TextUnits.h"

#include <doctest/doctest.h>

#include <string>

using namespace varnelo;
using namespace varnelo::textbox;
using varnelo::test::Box;
using varnelo::test::FakeHost;

namespace {

// The first flag is Shift and the second Ctrl, so kCtrl is {false, true}; swapped flags would
// still compile and press the wrong keys.
constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{true, false};
constexpr KeyModifiers kCtrl{false, true};
constexpr KeyModifiers kCtrlShift{true, true};

} // namespace

TEST_CASE("keys do the same on every system")
{
    // Offsets count UTF-16 units. Anchor and caret are checked apart because a selection has a
    // direction: Ctrl+Shift+Left from 7 in "one two" must leave the anchor at 7 and the caret at
    // 4, not the other way round.
    struct Row {
        const char *name;
        std::u16string_view text;
        std::size_t anchor, caret;
        Key key;
        KeyModifiers modifiers;
        std::u16string_view expected;
        std::size_t expectedAnchor, expectedCaret;
    };
    // In the first row a is at 0, e at 1, its accent at 2 and b at 3, so Left from 3 must land on
    // 1, never between e and accent. In the Backspace row the thumb and its skin tone take two
    // units apiece, so the caret goes from 5 to 1 in one press.
    const Row rows[] = {
        {"left over a cluster", u"ae\u0301b", 3, 3, Key::Left, kNone, u"ae\u0301b", 1, 1},
        {"shift+right extends", u"abc", 0, 0, Key::Right, kShift, u"abc", 0, 1},
        {"ctrl+right to the next word", u"one two", 0, 0, Key::Right, kCtrl, u"one two", 4, 4},
        {"ctrl+shift+left selects a word back", u"one two", 7, 7, Key::Left, kCtrlShift, u"one two",
         7, 4},
        {"home", u"abc", 2, 2, Key::Home, kNone, u"abc", 0, 0},
        {"ctrl+end", u"abc\r\ndef", 0, 0, Key::End, kCtrl, u"abc\r\ndef", 8, 8},
        {"backspace deletes a cluster", u"a\U0001F44D\U0001F3FB", 5, 5, Key::Backspace, kNone, u"a",
         1, 1},
        {"ctrl+backspace deletes a word", u"one two", 7, 7, Key::Backspace, kCtrl, u"one ", 4, 4},
        {"delete", u"abc", 0, 0, Key::Delete, kNone, u"bc", 0, 0},
        {"ctrl+delete deletes a word", u"one two", 0, 0, Key::Delete, kCtrl, u"two", 0, 0},
        {"shift+delete cuts", u"abc", 0, 2, Key::Delete, kShift, u"c", 0, 0},
        {"shift+insert pastes", u"abc", 1, 1, Key::Insert, kShift, u"aXYbc", 3, 3},
        {"ctrl+v pastes over the selection", u"abc", 0, 3, Key::V, kCtrl, u"XY", 2, 2},
        {"ctrl+x cuts", u"abc", 1, 3, Key::X, kCtrl, u"a", 1, 1},
        {"return types the system's line break", u"ab", 1, 1, Key::Return, kNone, u"a\r\nb", 3, 3},
        {"tab types a tab", u"ab", 1, 1, Key::Tab, kNone, u"a\tb", 2, 2},
        {"ctrl+a selects all", u"abc", 1, 1, Key::A, kCtrl, u"abc", 0, 3},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        Box box(row.text);
        // The paste rows rely on these two units: Shift+Insert at 1 moves the caret to 3. The box
        // is new for each row, so a cut in one row can't change what a later row pastes.
        box.host.clipboard = u"XY";
        box.box.Select(row.anchor, row.caret);
        // KeyDown returns true when the box has used the key; the first subcase below holds the
        // keys that must give false and so stay with the system.
        CHECK(box.box.KeyDown(row.key, row.modifiers));
        CHECK(box.Model().Text() == row.expected);
        CHECK(box.Model().Anchor() == row.expectedAnchor);
        CHECK(box.Model().Caret() == row.expectedCaret);
    }

    // Doctest enters the test case afresh for each subcase, so the table above runs again before
    // each of them; the subcases build their own boxes and take nothing from it.
    SUBCASE("keys the box leaves to the system")
    {
        Box box(u"abc");
        CHECK_FALSE(box.box.KeyDown(Key::Tab, kShift)); // back to the previous control
        CHECK_FALSE(box.box.KeyDown(Key::Tab, kCtrl));  // the window turns its pages
        CHECK_FALSE(box.box.KeyDown(Key::C, kNone));    // typed, not a command
    }
    SUBCASE("ctrl+z undoes, ctrl+y and ctrl+shift+z both redo, ctrl+insert copies")
    {
        Box box(u"ab");
        box.box.Select(2, 2);
        // Both letters come in one call and make one undo step, so a single Ctrl+Z goes from
        // "abcd" straight back to "ab".
        box.box.TypeText(u"cd");
        CHECK(box.box.KeyDown(Key::Z, kCtrl));
        CHECK(box.Model().Text() == u"ab");
        CHECK(box.box.KeyDown(Key::Y, kCtrl));
        CHECK(box.Model().Text() == u"abcd");
        // This undo gives Ctrl+Shift+Z something to redo; without it the text would already be
        // "abcd" and the check after it would prove nothing.
        CHECK(box.box.KeyDown(Key::Z, kCtrl));
        CHECK(box.box.KeyDown(Key::Z, kCtrlShift));
        CHECK(box.Model().Text() == u"abcd");
        box.box.Select(0, 2);
        CHECK(box.box.KeyDown(Key::Insert, kCtrl));
        CHECK(box.host.clipboard == u"ab");
    }
    SUBCASE("typed control characters type nothing, other text is typed exactly")
    {
        Box box(u"");
        // A carriage return that arrives as typed text is dropped too, although the Return key
        // inserts a line break: breaks come through KeyDown, not through TypeText.
        box.box.TypeText(u"\b\x7F\x1B\r");
        CHECK(box.host.changes == 1); // the text set, nothing since
        // A noncharacter, an unpaired surrogate and a tab must all survive unchanged, so the
        // filter for control characters may neither drop the tab nor repair ill-formed UTF-16.
        box.box.TypeText(u"x\uFDD0\xD800\t");
        CHECK(box.Model().Text() == u"x\uFDD0\xD800\t");
    }
}

TEST_CASE("the mouse does the same on every system")
{
    // "abcdefghij" and "klmnop" on two lines: a wrap inside one word.
    Box box(u"abcdefghijklmnop\r\nsecond line");
    SUBCASE("a click past the end of a wrapped line keeps the caret on that line")
    {
        box.box.MouseDown(box.At(0, 99), 0, false, false, false);
        box.box.MouseUp(box.At(0, 99));
        CHECK(box.Model().Caret() == 10);
        CHECK(box.Model().CaretLine() == 0);
        box.box.MouseDown(box.At(1, 0), 5000, false, false, false);
        CHECK(box.Model().Caret() == 10);
        CHECK(box.Model().CaretLine() == 1);
    }
    SUBCASE("a double click selects a word, a third press soon after the paragraph")
    {
        // This point lies inside "second". The paragraph "second line" has eleven characters and a
        // line holds ten, so the third press must select across the wrap.
        const BoxPoint second = box.At(2, 15);
        box.box.MouseDown(second, 1000, false, false, false);
        // The second argument is the time of the press and the third marks a double click. The
        // third press comes in as an ordinary one, so the controller has to recognise it by
        // itself, from the time and the distance since the double click.
        box.box.MouseDown(second, 1200, true, false, false);
        CHECK(box.Model().SelectedText() == u"second");
        box.box.MouseDown(second, 1400, false, false, false);
        CHECK(box.Model().SelectedText() == u"second line");
        box.box.MouseDown(second, 1500, false, false, false); // a fourth press starts again
        CHECK_FALSE(box.Model().HasSelection());
        box.box.MouseDown(second, 2000, true, false, false);
        box.box.MouseDown(second, 3000, false, false, false); // too late for a third
        CHECK_FALSE(box.Model().HasSelection());
        box.box.MouseDown(second, 4000, true, false, false);
        box.box.MouseDown({second.x + 30, second.y}, 4100, false, false, false); // too far
        CHECK_FALSE(box.Model().HasSelection());
    }
    SUBCASE("a drag selects, and held below the box it scrolls")
    {
        Box tall(std::u16string(200, u'x'));
        CHECK(tall.box.MouseDown(tall.At(0, 0), 0, false, false, false) == PressResult::Selecting);
        tall.box.MouseMove(tall.At(1, 30));
        CHECK(tall.Model().Selection() == std::pair<std::size_t, std::size_t>{0, 13});
        tall.box.MouseMove(tall.At(9, 0));
        CHECK(tall.host.timers[BoxTimer::DragScroll]);
        tall.box.OnTimer(BoxTimer::DragScroll);
        tall.box.OnTimer(BoxTimer::DragScroll);
        CHECK(tall.box.Top() == 2);
        CHECK(tall.Model().Caret() == 60); // the last line in view, at its start
        tall.box.MouseUp(tall.At(9, 0));
        CHECK_FALSE(tall.host.timers[BoxTimer::DragScroll]);
    }
    SUBCASE("a press inside the selection may drag it; let go, it places the caret")
    {
        box.box.Select(0, 5);
        // With the last argument true, a press on selected text answers MayDrag and leaves the
        // selection alone, since a drag would need it. The caret is placed at the release, when it
        // is clear that no drag came of it.
        CHECK(box.box.MouseDown(box.At(0, 25), 0, false, false, true) == PressResult::MayDrag);
        CHECK(box.Model().HasSelection());
        box.box.MouseUp(box.At(0, 25));
        CHECK(box.Model().Caret() == 2);
        CHECK_FALSE(box.Model().HasSelection());
    }
    SUBCASE("a drop moves the box's own selection, or inserts another text")
    {
        box.box.Select(0, 3);
        // The drop point is offset 6 in the text before the move. Taking out "abc" shifts it to 3,
        // so the text lands between "def" and "ghij".
        box.box.DropAt(box.At(0, 60), u"abc", true);
        CHECK(box.Model().Text().substr(0, 10) == u"defabcghij");
        box.box.DropAt(box.At(0, 0), u"\u4F60", false);
        CHECK(box.Model().Text().substr(0, 3) == u"\u4F60de");
        // Two undos for two drops: the first takes back the insertion, the second the whole move,
        // so removing and reinserting the moved text must stay one undo step.
        box.box.KeyDown(Key::Z, kCtrl);
        box.box.KeyDown(Key::Z, kCtrl);
        CHECK(box.Model().Text() == u"abcdefghijklmnop\r\nsecond line");
    }
}

TEST_CASE("the context menu's entries and their rules")
{
    Box box(u"");
    // Asks for the menu anew at each call, so the flags follow the current text, selection,
    // history and clipboard. One digit stands for one entry, in menu order.
    const auto enabled = [&] {
        std::u16string flags;
        for (const MenuItem &item : box.box.ContextMenu())
            flags += item.enabled ? u'1' : u'0';
        return flags;
    };
    const std::vector<MenuItem> menu = box.box.ContextMenu();
    // The checks below index the menu by position, so the count is required first; a shorter menu
    // would be read past its end.
    REQUIRE(menu.size() == 7);
    CHECK(menu[0].caption == u"撤消(&U)");
    CHECK(menu[6].caption == u"全选(&A)");
    CHECK(menu[2].separatorBefore);
    CHECK(menu[6].separatorBefore);
    //               undo redo cut copy paste delete all
    CHECK(enabled() == u"0000000");
    box.host.clipboard = u"x";
    CHECK(enabled() == u"0000100");
    box.box.Run(Command::Paste);
    // The paste can be undone and leaves text to select, but nothing is selected yet, so cut, copy
    // and delete stay off.
    CHECK(enabled() == u"1000101");
    box.box.Run(Command::SelectAll);
    CHECK(enabled() == u"1011110"); // everything is selected already
    box.box.Run(Command::Delete);
    CHECK(enabled() == u"1000100");
    // One undo brings back the deleted "x", the next takes back the paste. The text is empty
    // again, so select all is off while redo is on.
    box.box.Run(Command::Undo);
    box.box.Run(Command::Undo);
    CHECK(enabled() == u"0100100");
    box.box.SetText(u"new");
    CHECK(enabled() == u"0000101"); // a new text forgets the history
}

TEST_CASE("scrolling, the background layout and the paint plan")
{
    std::u16string text;
    // 300,000 characters without a break wrap into 30,000 lines of ten, too many to be laid out at
    // once, so the timer is still set below. The top of the text must be paintable before the
    // layout is done.
    for (int i = 0; i < 30000; ++i)
        text += u"abcdefghij";
    Box box(text);
    CHECK(box.host.timers[BoxTimer::Layout]); // the rest is laid out in the background
    CHECK(box.host.scrollPage == 5);
    const PaintedLine first = box.box.PaintPlan(true).front();
    CHECK(first.start == 0);
    CHECK(first.end == 10);
    CHECK(first.y == 1);
    // The line count and the positions at the end of the text are checked after this, once the
    // background layout has finished.
    box.RunTimers();
    CHECK(box.Model().Layout().Done());
    CHECK(box.host.scrollLines == 30000);

    box.box.KeyDown(Key::End, kCtrl);
    CHECK(box.box.Top() == 30000 - 5);
    CHECK(box.host.scrollTop == 30000 - 5);
    box.box.KeyDown(Key::PageUp, kNone);
    CHECK(box.box.Top() == 30000 - 10); // the text scrolls as far as the caret moves
    box.box.ScrollTo(100);
    box.box.Select(1003, 1015);
    const std::vector<PaintedLine> plan = box.box.PaintPlan(true);
    REQUIRE(plan.size() == 6); // five in view and the one partly below
    CHECK(plan[0].line == 100);
    CHECK(plan[0].selectionFrom == 3);
    CHECK(plan[0].selectionTo == 10);
    CHECK(plan[1].selectionTo == 5);
    CHECK(plan[1].hasCaret);
    CHECK(plan[1].caretIndex == 5);
    CHECK(plan[2].selectionFrom == plan[2].selectionTo);
    // The argument tells whether the box has the focus. Without it the plan has no caret and an
    // empty selection range, though the selection itself is unchanged.
    const std::vector<PaintedLine> unfocused = box.box.PaintPlan(false);
    CHECK_FALSE(unfocused[1].hasCaret);
    CHECK(unfocused[0].selectionFrom == unfocused[0].selectionTo); // this system hides it
    CHECK(box.box.Caret().inView);
    // Five cells of 10 to the left of the caret, plus 2 before the first cell.
    CHECK(box.box.Caret().x == 2 + 50);
}

TEST_CASE("text units for screen readers")
{
    // The second paragraph starts at 16, after CR LF at 14 and 15. U+2029 at 20 ends it, so the
    // third starts at 21 with e and its accent at 22; the text ends at 25.
    Box box(u"one two  three\r\nfour\u2029e\u0301nd");
    TextBoxModel &model = box.Model();
    // A range runs from its first offset up to, but not including, its last, and holds the break
    // that ends it: the first paragraph is 0 to 16, with CR LF inside.
    struct Row {
        TextUnit unit;
        std::size_t position;
        std::size_t from, to;
    };
    const Row rows[] = {
        {TextUnit::Character, 22, 21, 23}, // e with its accent
        {TextUnit::Word, 1, 0, 4},         // a word holds the spaces after it
        {TextUnit::Word, 8, 4, 9},         {TextUnit::Paragraph, 3, 0, 16}, // CR LF is one break
        {TextUnit::Paragraph, 17, 16, 21}, {TextUnit::Paragraph, 23, 21, 25},
        {TextUnit::Line, 12, 9, 16}, // "three" wrapped to the second line
        {TextUnit::Document, 5, 0, 25},
    };
    for (const Row &row : rows) {
        CAPTURE(static_cast<int>(row.unit));
        CAPTURE(row.position);
        CHECK(EnclosingUnit(model, row.unit, row.position) ==
              std::pair<std::size_t, std::size_t>{row.from, row.to});
    }
    CHECK(NextUnitStart(model, TextUnit::Word, 0) == 4);
    // From the end of the text the previous start is that of the last paragraph itself, 21, not of
    // the one before it, 16.
    CHECK(PreviousUnitStart(model, TextUnit::Paragraph, 25) == 21);
    // No character follows the end of the text, so the unit there is empty and does not fall back
    // to the last letter.
    CHECK(EnclosingUnit(model, TextUnit::Character, 25) ==
          std::pair<std::size_t, std::size_t>{25, 25});
}
