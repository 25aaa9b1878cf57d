/*
 * Turns keys, typed text, mouse input and commands into edits, selections and scrolling of a text
 * model, and tells the host what to show. Edits and selection changes go through Act, which
 * brackets them with Begin and either Commit or Retract, while plain scrolling goes straight to
 * Show. Show limits top_, the first line in view, lays out the lines needed there and updates the
 * scroll bar, picture and caret. Later lines are laid out in slices by OnTimer, with layoutTimer_
 * recording whether that timer runs. The mouse methods share clicks_, selecting_, pendingDrag_ and
 * dragScrolling_, which a press sets up and a release clears.
 */
#include "textbox/TextBoxController.h"

#include "interleave/LineBreak.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <type_traits>

namespace varnelo::textbox {
namespace {

// The background layout: steps of this many units, for about this long per
// timer call, so that input and painting come in between.
constexpr std::size_t kLayoutStepUnits = 20000;
constexpr std::chrono::milliseconds kLayoutSlice{12};
// How often a drag selection held outside the box scrolls it by a line.
constexpr int kDragScrollInterval = 50;

// In these menu labels the & stands before the access key, as Windows menus write it.
constexpr std::u16string_view kUndo = u"撤消(&U)";
constexpr std::u16string_view kRedo = u"重做(&R)";
constexpr std::u16string_view kCut = u"剪切(&T)";
constexpr std::u16string_view kCopy = u"复制(&C)";
constexpr std::u16string_view kPaste = u"粘贴(&P)";
constexpr std::u16string_view kDelete = u"删除(&D)";
constexpr std::u16string_view kSelectAll = u"全选(&A)";

// Control units other than tab, and DEL. Line breaks count among them, so a new line comes from
// KeyAction::NewLine or a paste, not from TypeText.
bool TypesNothing(char16_t unit)
{
    return (unit < u' ' && unit != u'\t') || unit == 0x7F;
}

} // namespace

TextBoxController::TextBoxController(TextBoxHost &host, TextMeasurer &measurer,
                                     BoxConventions conventions)
    : host_(host), conventions_(std::move(conventions)), model_(measurer)
{
    // The listener captures this, so the controller must stay at its address for as long as the
    // model may call it.
    model_.SetChangeListener(
        [this](std::size_t position, std::u16string_view removed, std::size_t inserted) {
            host_.TextChanged(position, removed, inserted);
        });
}

// Every action runs whole or not at all: one that runs out of memory
// changes nothing, and the user is told. An action that returns false did
// nothing to show.
template <typename Action> void TextBoxController::Act(Action action, bool scroll)
{
    const std::size_t caret = model_.Caret();
    const std::size_t anchor = model_.Anchor();
    const std::size_t top = top_;
    model_.Begin();
    try {
        bool acted = true;
        // Only an action that returns bool can say it did nothing; one that returns void counts as
        // having acted.
        if constexpr (std::is_same_v<decltype(action()), bool>)
            acted = action();
        else
            action();
        // Scrolling and Show stay inside the try, since laying out lines can run out of memory as
        // well; the edit is then taken back with them.
        if (acted && scroll)
            ScrollCaretIntoView();
        if (acted)
            Show();
    } catch (const std::bad_alloc &) {
        // top_ is not part of the model, so Retract cannot bring it back; ScrollCaretIntoView or
        // the action may already have changed it.
        model_.Retract();
        top_ = top;
        OutOfMemory();
        return;
    }
    // The step is closed before the host hears of the new selection. The host is given the old
    // caret and anchor; a failed action has returned above and reports no change.
    model_.Commit();
    if (model_.Caret() != caret || model_.Anchor() != anchor)
        host_.SelectionChanged(caret, anchor);
}

// What is shown is redrawn as it is now, the rest laid out in the background.
void TextBoxController::OutOfMemory()
{
    // No real top line has this value, so the comparison in UpdateScrollBar fails and the bar is
    // set at the next call.
    shownTop_ = static_cast<std::size_t>(-1); // the scroll bar is set again
    // Show is not called here, as its layout could run out of memory again. The timer is started
    // even if the layout is done: its first call then sets the scroll bar and switches it off.
    layoutTimer_ = true;
    host_.SetTimer(BoxTimer::Layout, true, 0);
    host_.Invalidate();
    host_.ReportOutOfMemory();
}

void TextBoxController::SetGeometry(const BoxGeometry &geometry)
{
    // Compared before geometry_ is overwritten. A change of height or position alone keeps the
    // wrapped lines and costs no new layout.
    const bool rewrap =
        geometry.width != geometry_.width || geometry.tabDistance != geometry_.tabDistance;
    geometry_ = geometry;
    // VisibleLines and PositionAt divide by the line height, so it is kept at 1 or more.
    geometry_.lineHeight = std::max(1.0, geometry_.lineHeight);
    if (rewrap)
        model_.Layout().SetWidth(std::max(1.0, geometry_.width), geometry_.tabDistance);
    model_.SetPageLines(VisibleLines());
    Show();
}

void TextBoxController::FontChanged(const BoxGeometry &geometry)
{
    model_.Widths().Clear();
    // No real width equals -1, so SetGeometry sees a change and wraps again even if the box has
    // kept its size. The cached widths are cleared first, or the new layout would use those of the
    // old font.
    geometry_.width = -1; // lays everything out again
    SetGeometry(geometry);
}

// Counts whole lines, but at least one: a height of 105 with lines of 20 gives 5, and a height of
// 10 still gives 1.
std::size_t TextBoxController::VisibleLines() const
{
    return static_cast<std::size_t>(
        std::max(1.0, std::floor(geometry_.height / geometry_.lineHeight)));
}

void TextBoxController::SetText(std::u16string_view text)
{
    Act(
        [&] {
            model_.SetText(text);
            // Set inside the action, so that Show lays out from the first line, and Act can put
            // the old top back if memory runs out.
            top_ = 0;
        },
        false);
}

void TextBoxController::SetTextWith(const TextWriter &write)
{
    Act(
        [&] {
            model_.SetTextWith(write);
            top_ = 0;
        },
        false);
}

// The lines in view are laid out before anything is drawn; the rest follows
// in timer steps, between input and painting.
void TextBoxController::Show()
{
    // The text may have become shorter or the box taller since top_ was set, so it is limited
    // before the lines to lay out are counted from it.
    top_ = std::min(top_, MaxTop());
    // Called for its effect, not its result: asking for a line's start makes the layout reach that
    // line. The extra line covers one that is partly visible at the bottom.
    model_.Layout().LineStartOf(top_ + VisibleLines() + 1);
    LayOutInBackground();
    UpdateScrollBar();
    host_.Invalidate();
    host_.PlaceCaret();
}

void TextBoxController::LayOutInBackground()
{
    // The host is called only when the need changes, so that repeated calls to Show do not set a
    // running timer again.
    const bool needed = !model_.Layout().Done();
    if (needed != layoutTimer_) {
        layoutTimer_ = needed;
        host_.SetTimer(BoxTimer::Layout, needed, 0);
    }
}

// The last top line that still fills the box: 100 lines with 20 visible give 80. The line count is
// an estimate, so the result can change as the background layout goes on.
std::size_t TextBoxController::MaxTop()
{
    const std::size_t lines = model_.Layout().EstimatedLines();
    const std::size_t visible = VisibleLines();
    return lines > visible ? lines - visible : 0;
}

void TextBoxController::UpdateScrollBar()
{
    // An empty text still counts as one line, so the host never gets a range of zero.
    const std::size_t lines = std::max<std::size_t>(model_.Layout().EstimatedLines(), 1);
    const std::size_t page = VisibleLines();
    if (top_ == shownTop_ && lines == shownLines_ && page == shownPage_)
        return;
    shownTop_ = top_;
    shownLines_ = lines;
    shownPage_ = page;
    host_.SetScrollBar(top_, lines, page);
}

void TextBoxController::OnTimer(BoxTimer timer)
{
    if (timer == BoxTimer::Layout) {
        try {
            const auto until = std::chrono::steady_clock::now() + kLayoutSlice;
            // The clock is read after each step, so every call makes at least one step of
            // progress, however slow, and can run over the slice by part of a step.
            while (!model_.Layout().LayOutMore(kLayoutStepUnits) &&
                   std::chrono::steady_clock::now() < until) {
            }
        } catch (const std::bad_alloc &) {
            // The text is whole; only its later lines cannot be known. The
            // lines laid out so far stay, and the layout stops trying.
            layoutTimer_ = false;
            host_.SetTimer(BoxTimer::Layout, false, 0);
            host_.ReportOutOfMemory();
            return;
        }
        LayOutInBackground();
        UpdateScrollBar();
        return;
    }
    // A tick may still arrive after the button was released or the pointer came back into the box;
    // it then does nothing.
    if (!selecting_ || !dragScrolling_)
        return;
    // Held above or below the box: the text scrolls under the pointer.
    if (dragPoint_.y < geometry_.top)
        ScrollBy(-1);
    else
        ScrollBy(1);
    // The pointer has not moved, but other text is under it now, so the selection is extended to
    // the new line.
    DragTo(dragPoint_);
}

void TextBoxController::FinishLayout()
{
    // Does in one go what the timer would do in slices. LayOutInBackground then finds nothing left
    // to do and stops the timer.
    model_.Layout().LayOutAll();
    LayOutInBackground();
    UpdateScrollBar();
}

void TextBoxController::ScrollTo(std::size_t line)
{
    line = std::min(line, MaxTop());
    if (line == top_)
        return;
    top_ = line;
    Show();
}

void TextBoxController::ScrollBy(long long lines)
{
    // Worked out with a sign, as an unsigned sum would wrap round above the first line: top_ 2 and
    // lines -5 give -3, which becomes 0. ScrollTo limits the other end.
    const long long target = static_cast<long long>(top_) + lines;
    ScrollTo(target < 0 ? 0 : static_cast<std::size_t>(target));
}

void TextBoxController::ScrollCaretIntoView()
{
    const std::size_t line = model_.CaretLine();
    const std::size_t visible = VisibleLines();
    if (line < top_)
        ScrollTo(line);
    else if (line >= top_ + visible)
        ScrollTo(line - visible + 1);
}

// Unlike ScrollCaretIntoView, this puts a line that was out of view at the top of the box. A
// position past the end counts as the end.
void TextBoxController::ScrollToPosition(std::size_t position)
{
    const std::size_t line = model_.Layout().LineOf(std::min(position, model_.Size()));
    if (line < top_ || line >= top_ + VisibleLines())
        ScrollTo(line);
}

void TextBoxController::Move(CaretMove move, bool extend)
{
    const std::size_t line = model_.CaretLine();
    model_.Move(move, extend);
    // A page key scrolls the text by as many lines as the caret moved.
    if (move == CaretMove::PageUp || move == CaretMove::PageDown)
        ScrollBy(static_cast<long long>(model_.CaretLine()) - static_cast<long long>(line));
}

// Returns false only for a key without a binding. A bound key counts as handled even if it changed
// nothing, such as Copy without a selection.
bool TextBoxController::KeyDown(Key key, KeyModifiers modifiers)
{
    const std::optional<KeyBinding> binding = BindingOf(key, modifiers);
    if (!binding)
        return false;
    switch (binding->action) {
    case KeyAction::Undo:
        Run(Command::Undo);
        break;
    case KeyAction::Redo:
        Run(Command::Redo);
        break;
    case KeyAction::Cut:
        Run(Command::Cut);
        break;
    case KeyAction::Copy:
        Run(Command::Copy);
        break;
    case KeyAction::Paste:
        Run(Command::Paste);
        break;
    case KeyAction::SelectAll:
        Run(Command::SelectAll);
        break;
    case KeyAction::DeleteBackward:
    case KeyAction::DeleteWordBackward:
        Act([&] { model_.DeleteBackward(binding->action == KeyAction::DeleteWordBackward); });
        break;
    case KeyAction::DeleteForward:
    case KeyAction::DeleteWordForward:
        Act([&] { model_.DeleteForward(binding->action == KeyAction::DeleteWordForward); });
        break;
    case KeyAction::NewLine:
        Act([&] { model_.Insert(conventions_.newLine, EditKind::Typing); });
        break;
    case KeyAction::TypeTab:
        Act([&] { model_.Insert(u"\t", EditKind::Typing); });
        break;
    case KeyAction::Move:
        Act([&] { Move(binding->move, binding->extends); });
        break;
    }
    return true;
}

void TextBoxController::TypeText(std::u16string_view text)
{
    Act([&] {
        std::u16string typed;
        for (const char16_t unit : text)
            if (!TypesNothing(unit))
                typed += unit;
        // Without this, a lone control unit would replace the selection with nothing. A mixed text
        // keeps the rest: "a", backspace, "b" types "ab".
        if (typed.empty())
            return false;
        model_.Insert(typed, EditKind::Typing);
        return true;
    });
}

void TextBoxController::Replace(std::size_t from, std::size_t to, std::u16string_view text,
                                EditKind kind)
{
    Act([&] { model_.Replace(from, to, text, kind); });
}

void TextBoxController::ReplaceSelection(std::u16string_view text, EditKind kind)
{
    // Nothing to insert and nothing to remove: returning before Act avoids a scroll to the caret
    // and a redraw. Command::Delete relies on this when nothing is selected.
    if (text.empty() && !model_.HasSelection())
        return;
    Act([&] { model_.Insert(text, kind); });
}

// Leaves the scroll position alone; a caller that wants the place in view follows this with
// ScrollToPosition.
void TextBoxController::Select(std::size_t anchor, std::size_t caret)
{
    Act([&] { model_.SetSelection(anchor, caret); }, false);
}

bool TextBoxController::CanRun(Command command)
{
    switch (command) {
    case Command::Undo:
        return model_.CanUndo();
    case Command::Redo:
        return model_.CanRedo();
    case Command::Cut:
    case Command::Copy:
    case Command::Delete:
        return model_.HasSelection();
    case Command::Paste:
        return host_.ClipboardHasText();
    // Off for an empty text and when everything is selected already: with a size of 10, a
    // selection from 0 to 10 leaves nothing to do.
    case Command::SelectAll: {
        const auto [from, to] = model_.Selection();
        return model_.Size() > 0 && (from != 0 || to != model_.Size());
    }
    }
    return false;
}

// Does not ask CanRun, and KeyDown does not either, so the commands that need a selection or
// clipboard text check for it themselves.
void TextBoxController::Run(Command command)
{
    switch (command) {
    case Command::Undo:
        Act([&] { model_.Undo(); });
        return;
    case Command::Redo:
        Act([&] { model_.Redo(); });
        return;
    case Command::Copy:
        // Copying changes nothing, but taking the selected text can run out of memory, which Act
        // reports. Returning false keeps the view from scrolling to the caret.
        Act([&] {
            if (model_.HasSelection())
                host_.SetClipboardText(model_.SelectedText());
            return false;
        });
        return;
    case Command::Cut:
        Act([&] {
            if (!model_.HasSelection())
                return false;
            // The clipboard is filled before the text is removed, so if memory runs out while
            // copying, the selection is still there.
            host_.SetClipboardText(model_.SelectedText());
            model_.Insert(u"");
            return true;
        });
        return;
    case Command::Paste:
        Act([&] {
            const std::optional<std::u16string> text = host_.ClipboardText();
            // An empty clipboard text still replaces a selection, and so deletes it; without a
            // selection there is nothing to do.
            if (!text || (text->empty() && !model_.HasSelection()))
                return false;
            model_.Insert(*text);
            return true;
        });
        return;
    case Command::Delete:
        ReplaceSelection(u"");
        return;
    case Command::SelectAll:
        Act([&] { model_.SelectAll(); }, false);
        return;
    }
}

// The enabled states hold for the moment of the call, so the menu is built anew for each opening.
// The key names are for display; the keys themselves are bound in BindingOf.
std::vector<MenuItem> TextBoxController::ContextMenu()
{
    return {
        {Command::Undo, kUndo, u"Ctrl+Z", CanRun(Command::Undo), false},
        {Command::Redo, kRedo, u"Ctrl+Y", CanRun(Command::Redo), false},
        {Command::Cut, kCut, u"Ctrl+X", CanRun(Command::Cut), true},
        {Command::Copy, kCopy, u"Ctrl+C", CanRun(Command::Copy), false},
        {Command::Paste, kPaste, u"Ctrl+V", CanRun(Command::Paste), false},
        {Command::Delete, kDelete, u"Del", CanRun(Command::Delete), false},
        {Command::SelectAll, kSelectAll, u"Ctrl+A", CanRun(Command::SelectAll), true},
    };
}

std::size_t TextBoxController::PositionAt(BoxPoint point, bool *atLineEnd)
{
    const double row = std::floor((point.y - geometry_.top) / geometry_.lineHeight);
    const long long line = static_cast<long long>(top_) + static_cast<long long>(row);
    const std::size_t index = line < 0 ? 0 : static_cast<std::size_t>(line);
    bool endsLine = false;
    const std::size_t position = model_.PositionAt(index, point.x - geometry_.left, &endsLine);
    if (atLineEnd)
        *atLineEnd = endsLine;
    return position;
}

PressResult TextBoxController::MouseDown(BoxPoint point, long long time, bool doubleClick,
                                         bool shift, bool mayDrag)
{
    // A third click is recognised here, since the host reports only double ones: it must follow
    // the double click within doubleClickTime and doubleClickDistance. One more press after it
    // starts again at 1.
    const bool third = !doubleClick && clicks_ == 2 &&
                       time - pressTime_ <= conventions_.doubleClickTime &&
                       std::abs(point.x - pressPoint_.x) <= conventions_.doubleClickDistance &&
                       std::abs(point.y - pressPoint_.y) <= conventions_.doubleClickDistance;
    clicks_ = doubleClick ? 2 : third ? 3 : 1;
    pressPoint_ = point;
    pressTime_ = time;
    PressResult result = PressResult::Selecting;
    Act(
        [&] {
            bool atLineEnd = false;
            const std::size_t position = PositionAt(point, &atLineEnd);
            if (clicks_ > 1) {
                SelectAround(position, clicks_);
                return true;
            }
            const auto [from, to] = model_.Selection();
            // A press inside the selection leaves it as it is, since setting the caret now would
            // drop the text to be dragged. The end is excluded: for a selection from 3 to 7, a
            // press at 7 sets the caret.
            if (mayDrag && !shift && model_.HasSelection() && position >= from && position < to) {
                result = PressResult::MayDrag;
                return false;
            }
            model_.SetCaret(position, shift, atLineEnd);
            return true;
        },
        false);
    pendingDrag_ = result == PressResult::MayDrag;
    // Only a single click goes on selecting while the pointer moves; after a double or triple
    // click MouseMove does nothing, so the word or paragraph stays selected.
    selecting_ = result == PressResult::Selecting && clicks_ == 1;
    dragPoint_ = point;
    return result;
}

void TextBoxController::SelectAround(std::size_t position, int clicks)
{
    if (clicks == 2) {
        model_.SelectWordAt(position);
        return;
    }
    // A third click: the paragraph, without its line break.
    const std::size_t size = model_.Size();
    const TextStorage &text = model_.Storage();
    // Both walks start from the same position and stop at a line break or an end of the text. In
    // "ab", line feed, "cd", position 4 gives 3 to 5, and position 2, on the break, gives 0 to 2.
    std::size_t from = std::min(position, size);
    while (from > 0 && !IsLineBreak(text.At(from - 1)))
        --from;
    std::size_t to = std::min(position, size);
    while (to < size && !IsLineBreak(text.At(to)))
        ++to;
    model_.SetSelection(from, to);
}

void TextBoxController::DragTo(BoxPoint point)
{
    const double bottom = geometry_.top + geometry_.height;
    BoxPoint inside = point;
    // Kept inside the box, so that the selection does not run ahead of the scrolling. With top 0,
    // height 100 and lines of 20, a pointer at 300 counts as 99, in row 4; 100 would already be
    // row 5.
    inside.y = std::clamp(point.y, geometry_.top, std::max(geometry_.top, bottom - 1));
    Act(
        [&] {
            bool atLineEnd = false;
            const std::size_t position = PositionAt(inside, &atLineEnd);
            model_.SetCaret(position, true, atLineEnd);
        },
        false);
}

void TextBoxController::MouseMove(BoxPoint point)
{
    if (!selecting_)
        return;
    dragPoint_ = point;
    const bool outside = point.y < geometry_.top || point.y >= geometry_.top + geometry_.height;
    // The timer is switched only when the pointer crosses the edge; setting it again on each move
    // could keep putting off its next tick.
    if (outside != dragScrolling_) {
        dragScrolling_ = outside;
        host_.SetTimer(BoxTimer::DragScroll, outside, kDragScrollInterval);
    }
    DragTo(point);
}

// The caret change that MouseDown put off for a possible drag is made here. DropAt and
// RemoveDragged clear pendingDrag_, so a release after a finished drag leaves the caret alone.
void TextBoxController::MouseUp(BoxPoint point)
{
    if (pendingDrag_) {
        // Pressed inside the selection and let go without dragging it.
        Act(
            [&] {
                bool atLineEnd = false;
                const std::size_t position = PositionAt(point, &atLineEnd);
                model_.SetCaret(position, false, atLineEnd);
            },
            false);
    }
    CancelMouse();
}

// Also ends a normal release. It stops the scroll timer but keeps the selection made so far.
void TextBoxController::CancelMouse()
{
    pendingDrag_ = false;
    selecting_ = false;
    if (dragScrolling_) {
        dragScrolling_ = false;
        host_.SetTimer(BoxTimer::DragScroll, false, kDragScrollInterval);
    }
}

// text must not refer to the model's own storage, because a move removes the selection before text
// is read.
void TextBoxController::DropAt(BoxPoint point, std::u16string_view text, bool moveSelection)
{
    pendingDrag_ = false;
    Act([&] {
        std::size_t at = PositionAt(point);
        EditKind kind = EditKind::Other;
        if (moveSelection) {
            // Moving within the box: take the text out first, then put it back.
            const auto [from, to] = model_.Selection();
            // Dropped on itself or at either of its edges, the text would end up where it was, so
            // nothing is edited.
            if (at >= from && at <= to)
                return;
            model_.Replace(from, to, u"");
            // Positions behind the removed text move forward by its length: in "abcdef", moving
            // "bc" (1 to 3) to 5 leaves "adef" and at 3, which gives "adebcf".
            if (at > to)
                at -= to - from;
            kind = EditKind::SameStep;
        }
        model_.SetCaret(at, false);
        model_.Insert(text, kind);
    });
}

// The caller names the range, so it need not be the current selection; it must still be valid in
// the text as it is now.
void TextBoxController::RemoveDragged(std::size_t from, std::size_t to)
{
    pendingDrag_ = false;
    Act([&] { model_.Replace(from, to, u""); });
}

BoxPoint TextBoxController::PointOf(std::size_t position, std::size_t line)
{
    const double row = static_cast<double>(line) - static_cast<double>(top_);
    return {geometry_.left + model_.XOf(position, line),
            geometry_.top + row * geometry_.lineHeight};
}

CaretPlace TextBoxController::Caret()
{
    const std::size_t line = model_.CaretLine();
    const BoxPoint at = PointOf(model_.Caret(), line);
    // The line after the last whole one counts as visible too, as part of it may show at the
    // bottom of the box.
    return {at.x, at.y, geometry_.lineHeight, line >= top_ && line <= top_ + VisibleLines()};
}

// Painting changes no text, so it needs no Act and nothing to take back: if memory runs out, the
// host is told and gets no lines to paint.
std::vector<PaintedLine> TextBoxController::PaintPlan(bool focused)
{
    try {
        return Plan(focused);
    } catch (const std::bad_alloc &) {
        host_.ReportOutOfMemory();
        return {};
    }
}

std::vector<PaintedLine> TextBoxController::Plan(bool focused)
{
    std::vector<PaintedLine> plan;
    WrapLayout &layout = model_.Layout();
    const auto [selectionStart, selectionEnd] = model_.Selection();
    const bool showSelection = focused || conventions_.selectionWithoutFocus;
    const std::size_t caretLine = model_.CaretLine();
    // Rounded up, unlike VisibleLines, so that a partly visible last line is painted too: a height
    // of 105 with lines of 20 gives 6 rows.
    const auto rows = static_cast<std::size_t>(std::ceil(geometry_.height / geometry_.lineHeight));
    for (std::size_t line = top_; line <= top_ + rows; ++line) {
        if (!layout.HasLine(line))
            break;
        PaintedLine painted;
        painted.line = line;
        painted.start = layout.LineStartOf(line);
        painted.end = layout.LineLimit(line);
        painted.x = geometry_.left;
        painted.y = geometry_.top + static_cast<double>(line - top_) * geometry_.lineHeight;
        // Clipped to the line and counted from its start: for a line from 10 to 20 and a selection
        // from 15 to 30, this gives 5 to 10. Without a selection, both ends are equal at most.
        if (showSelection && selectionStart < painted.end && selectionEnd > painted.start) {
            painted.selectionFrom = std::max(selectionStart, painted.start) - painted.start;
            painted.selectionTo = std::min(selectionEnd, painted.end) - painted.start;
        }
        painted.hasCaret = focused && line == caretLine;
        // The min keeps the unsigned difference from wrapping on lines after the caret, which get
        // 0. The index has a meaning only where hasCaret is set.
        painted.caretIndex = model_.Caret() - std::min(model_.Caret(), painted.start);
        plan.push_back(painted);
    }
    return plan;
}

std::pair<std::size_t, std::size_t> TextBoxController::LineAt(std::size_t position)
{
    WrapLayout &layout = model_.Layout();
    const std::size_t line = layout.LineOf(std::min(position, model_.Size()));
    return {layout.LineStartOf(line), layout.LineLimit(line)};
}

// Reaches one line past the whole ones, to take in a line that is partly visible at the bottom.
std::pair<std::size_t, std::size_t> TextBoxController::VisibleRange()
{
    WrapLayout &layout = model_.Layout();
    return {layout.LineStartOf(top_), layout.LineLimit(top_ + VisibleLines())};
}

std::vector<BoxRect> TextBoxController::Bounds(std::size_t from, std::size_t to)
{
    WrapLayout &layout = model_.Layout();
    std::vector<BoxRect> rects;
    // The range is cut to the lines in view, so a long range costs no more than a screenful. If it
    // lies wholly outside the view, first is greater than last and the result is empty.
    const std::size_t first = std::max(layout.LineOf(from), top_);
    const std::size_t last = std::min(layout.LineOf(to), top_ + VisibleLines());
    for (std::size_t line = first; line <= last; ++line) {
        const std::size_t start = std::max(from, layout.LineStartOf(line));
        const std::size_t end = std::min(to, layout.LineEnd(line));
        BoxPoint left = PointOf(start, line);
        // On a line where the range holds nothing before LineEnd, end can be less than start; the
        // max turns that into an empty span at start.
        BoxPoint right = PointOf(std::max(start, end), line);
        // A later position can lie further left, as in right-to-left text, so the two points are
        // put in order before they become edges.
        if (right.x < left.x)
            std::swap(left, right);
        // The rectangle is given by its edges, not by a size, and is at least 1 wide, so that an
        // empty span still has a place.
        rects.push_back(
            {left.x, left.y, std::max(right.x, left.x + 1), left.y + geometry_.lineHeight});
    }
    return rects;
}

} // namespace varnelo::textbox
