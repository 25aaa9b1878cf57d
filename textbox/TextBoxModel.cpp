/*
 * Keeps text, wrap, caret and selection in step through every edit and caret move. An edit goes to
 * the storage first, then to the layout, then to the change listener, and only then does the caret
 * move. Caret moves work out a target from the layout and the cluster or word boundaries, then go
 * through SetCaret, which snaps the target and closes the undo step. Begin and Retract bracket an
 * action, so that a failed one can be rolled back.
 */
#include "textbox/TextBoxModel.h"

#include "interleave/Graphemes.h"
#include "textbox/WordBreak.h"

#include <algorithm>
#include <new>

namespace varnelo::textbox {

// The layout is handed the storage and the widths, so both must stay declared before it in the
// class: members are constructed in declaration order.
TextBoxModel::TextBoxModel(TextMeasurer &measurer) : widths_(measurer), layout_(storage_, widths_)
{
}

void TextBoxModel::SetText(std::u16string_view text)
{
    storage_.SetText(text);
    TextReplaced();
}

void TextBoxModel::SetTextWith(const TextWriter &write)
{
    storage_.SetTextWith(write);
    TextReplaced();
}

void TextBoxModel::Begin() noexcept
{
    storage_.Begin();
    begun_ = {caret_, anchor_, caretAtLineEnd_, goalX_};
}

void TextBoxModel::Retract() noexcept
{
    // Asked before the storage retracts, since the answer decides whether the layout and the
    // listener must start again; a caret move alone needs neither.
    const bool textChanged = storage_.Changing();
    storage_.Retract();
    caret_ = begun_.caret;
    anchor_ = begun_.anchor;
    caretAtLineEnd_ = begun_.atLineEnd;
    goalX_ = begun_.goalX;
    if (!textChanged)
        return;
    // The layout may have stopped halfway through an edit: it starts again.
    layout_.Reset();
    // This function is noexcept, so an allocation failure leaving the listener would end the
    // program. The listener hears of a whole new text, not of the single edits taken back.
    try {
        if (changed_)
            changed_(0, {}, storage_.Size());
    } catch (const std::bad_alloc &) {
        // Those told of changes are told what they can be; the text is whole.
    }
}

void TextBoxModel::TextReplaced()
{
    const std::size_t inserted = storage_.Size();
    caret_ = anchor_ = 0;
    caretAtLineEnd_ = false;
    goalX_ = -1;
    layout_.Reset();
    if (changed_)
        changed_(0, {}, inserted);
}

std::u16string TextBoxModel::SelectedText() const
{
    const auto [from, to] = Selection();
    return storage_.Text(from, to);
}

std::size_t TextBoxModel::CaretLine()
{
    const std::size_t line = layout_.LineOf(caret_);
    if (caretAtLineEnd_ && line > 0 && layout_.LineStartOf(line) == caret_)
        return line - 1;
    return line;
}

bool TextBoxModel::IsBoundary(std::size_t position)
{
    // Both ends of the text count as boundaries; returning here also keeps position - 1 from
    // wrapping around at zero.
    if (position == 0 || position >= storage_.Size())
        return true;
    // With a two-unit cluster at [4, 6), position 5 fails both tests: stepping back from 6 gives
    // 4, and stepping forward from 4 gives 6.
    return PreviousBoundary(position + 1) == position || NextBoundary(position - 1) == position;
}

std::size_t TextBoxModel::NextBoundary(std::size_t position)
{
    const std::size_t size = storage_.Size();
    if (position >= size)
        return size;
    // Clusters are found from the start of a line, which always starts one.
    const std::size_t line = layout_.LineOf(position);
    const std::size_t start = layout_.LineStartOf(line);
    const std::u16string text = storage_.Text(start, layout_.LineLimit(line));
    return start + NextGraphemeBoundary(text, position - start);
}

std::size_t TextBoxModel::PreviousBoundary(std::size_t position)
{
    if (position == 0)
        return 0;
    position = std::min(position, storage_.Size());
    const std::size_t line = layout_.LineOf(position - 1);
    const std::size_t start = layout_.LineStartOf(line);
    // One unit more, so that between the halves of a pair the pair is whole.
    const std::u16string text = storage_.Text(start, std::min(position + 1, storage_.Size()));
    return start + PreviousGraphemeBoundary(text, position - start);
}

// Word boundaries may fall inside a cluster; the caret goes to the cluster
// boundary on the far side, so that it always moves.
std::size_t TextBoxModel::WordEnd(std::size_t position)
{
    // The namespace is spelled out because the class has a member of the same name, which would
    // hide the free function.
    const std::size_t target = textbox::NextWordStart(storage_, position);
    return IsBoundary(target) ? target : NextBoundary(target);
}

std::size_t TextBoxModel::WordStart(std::size_t position)
{
    const std::size_t target = textbox::PreviousWordStart(storage_, position);
    return IsBoundary(target) ? target : PreviousBoundary(target);
}

double TextBoxModel::XOf(std::size_t position, std::size_t line)
{
    const std::size_t start = layout_.LineStartOf(line);
    const std::u16string text = layout_.LineText(line);
    // A position before the line gives its left edge, and one past its text gives the text's end.
    const std::size_t index = std::min(position > start ? position - start : 0, text.size());
    return widths_.Measurer().CaretX(text, index);
}

std::size_t TextBoxModel::PositionAt(std::size_t line, double x, bool *atLineEnd)
{
    if (atLineEnd)
        *atLineEnd = false;
    if (!layout_.HasLine(line))
        return storage_.Size();
    const std::size_t start = layout_.LineStartOf(line);
    const std::u16string text = layout_.LineText(line);
    const std::size_t index = std::min(widths_.Measurer().IndexAt(text, x), text.size());
    std::size_t position = start + index;
    if (!IsBoundary(position))
        position = PreviousBoundary(position);
    // True only where a line ends with no units between its end and its limit and more text
    // follows. The end of the text is left out, as no next line competes for the caret there.
    if (atLineEnd)
        *atLineEnd = position < storage_.Size() && position == layout_.LineEnd(line) &&
                     position == layout_.LineLimit(line);
    return position;
}

std::size_t TextBoxModel::VerticalTarget(std::ptrdiff_t lines, bool &atLineEnd)
{
    const std::size_t line = CaretLine();
    if (goalX_ < 0)
        goalX_ = XOf(caret_, line);
    const std::ptrdiff_t target = static_cast<std::ptrdiff_t>(line) + lines;
    if (target < 0)
        return 0;
    if (!layout_.HasLine(static_cast<std::size_t>(target)))
        return storage_.Size();
    return PositionAt(static_cast<std::size_t>(target), goalX_, &atLineEnd);
}

void TextBoxModel::SetCaret(std::size_t position, bool extend, bool atLineEnd)
{
    position = std::min(position, storage_.Size());
    if (!IsBoundary(position))
        position = PreviousBoundary(position);
    caret_ = position;
    if (!extend)
        anchor_ = position;
    caretAtLineEnd_ = atLineEnd;
    goalX_ = -1;
    storage_.History().CloseStep();
}

void TextBoxModel::SetSelection(std::size_t anchor, std::size_t caret)
{
    // The order matters: the first call puts both ends at anchor, and the second moves only the
    // caret away from it.
    SetCaret(anchor, false);
    SetCaret(caret, true);
}

void TextBoxModel::Move(CaretMove move, bool extend)
{
    std::size_t target = caret_;
    bool atLineEnd = false;
    const double goal = goalX_;
    bool keepGoal = false;
    switch (move) {
    case CaretMove::PreviousCluster:
        // Without Shift, a selection collapses to its near end.
        target = HasSelection() && !extend ? Selection().first : PreviousBoundary(caret_);
        break;
    case CaretMove::NextCluster:
        target = HasSelection() && !extend ? Selection().second : NextBoundary(caret_);
        break;
    case CaretMove::PreviousWord:
        target = WordStart(caret_);
        break;
    case CaretMove::NextWord:
        target = WordEnd(caret_);
        break;
    case CaretMove::LineUp:
    case CaretMove::LineDown:
    case CaretMove::PageUp:
    case CaretMove::PageDown: {
        const auto page = static_cast<std::ptrdiff_t>(pageLines_);
        const std::ptrdiff_t lines = move == CaretMove::LineUp     ? -1
                                     : move == CaretMove::LineDown ? 1
                                     : move == CaretMove::PageUp   ? -page
                                                                   : page;
        target = VerticalTarget(lines, atLineEnd);
        keepGoal = true;
        break;
    }
    case CaretMove::LineStart:
        target = layout_.LineStartOf(CaretLine());
        break;
    case CaretMove::LineEnd: {
        const std::size_t line = CaretLine();
        target = layout_.LineEnd(line);
        // At the end of a wrapped line, stay on it.
        atLineEnd = target == layout_.LineLimit(line) && layout_.HasLine(line + 1);
        break;
    }
    case CaretMove::TextStart:
        target = 0;
        break;
    case CaretMove::TextEnd:
        target = storage_.Size();
        break;
    }
    // SetCaret clears goalX_, so a vertical move saves it and puts it back; after other moves it
    // stays cleared and is measured anew.
    const double kept = keepGoal ? goalX_ : goal;
    SetCaret(target, extend, atLineEnd);
    if (keepGoal)
        goalX_ = kept;
}

void TextBoxModel::SelectWordAt(std::size_t position)
{
    position = std::min(position, storage_.Size());
    if (!IsBoundary(position))
        position = PreviousBoundary(position);
    const WordSegment word = WordSegmentAt(storage_, position);
    // Both ends grow outward, so a cluster that the word segment cuts through is selected whole.
    const std::size_t from = IsBoundary(word.start) ? word.start : PreviousBoundary(word.start);
    const std::size_t to = IsBoundary(word.end) ? word.end : NextBoundary(word.end);
    SetSelection(from, to);
}

void TextBoxModel::Changed(std::size_t position, std::u16string_view removed, std::size_t inserted)
{
    layout_.Edited(position, removed.size(), inserted);
    if (changed_)
        changed_(position, removed, inserted);
}

void TextBoxModel::Replace(std::size_t from, std::size_t to, std::u16string_view text,
                           EditKind kind)
{
    from = std::min(from, storage_.Size());
    // Clamped after from, so that the lower bound never exceeds the upper; a to before from
    // becomes an empty range at from.
    to = std::clamp(to, from, storage_.Size());
    // The removed units as the undo history keeps them: copied once, not twice.
    const std::u16string_view removed = storage_.Replace(from, to, text, kind);
    // The listener runs before the caret is updated and still reads the old one, which may lie
    // beyond the new text's end.
    Changed(from, removed, text.size());
    // Set directly rather than through SetCaret, which would close the undo step after each edit.
    caret_ = anchor_ = from + text.size();
    caretAtLineEnd_ = false;
    goalX_ = -1;
}

void TextBoxModel::Insert(std::u16string_view text, EditKind kind)
{
    const auto [from, to] = Selection();
    Replace(from, to, text, kind);
}

void TextBoxModel::DeleteBackward(bool word)
{
    if (HasSelection()) {
        Insert(u"");
        return;
    }
    const std::size_t from = word ? WordStart(caret_) : PreviousBoundary(caret_);
    // At the start of the text from equals the caret, and no empty edit is recorded.
    if (from < caret_)
        Replace(from, caret_, u"", EditKind::Deleting);
}

void TextBoxModel::DeleteForward(bool word)
{
    if (HasSelection()) {
        Insert(u"");
        return;
    }
    const std::size_t to = word ? WordEnd(caret_) : NextBoundary(caret_);
    if (to > caret_) {
        const std::size_t at = caret_;
        Replace(at, to, u"", EditKind::Deleting);
    }
}

bool TextBoxModel::Undo()
{
    return Step(true);
}

bool TextBoxModel::Redo()
{
    return Step(false);
}

bool TextBoxModel::Step(bool undo)
{
    std::size_t caret = caret_;
    const auto apply = [&](std::size_t position, std::u16string_view removed,
                           std::size_t inserted) {
        Changed(position, removed, inserted);
        // Each edit of the step overwrites this, so the last one decides: 3 units put back at 4
        // leave the caret at 7.
        caret = position + inserted;
    };
    const bool stepped = undo ? storage_.Undo(apply) : storage_.Redo(apply);
    if (stepped) {
        caret_ = anchor_ = caret;
        goalX_ = -1;
    }
    return stepped;
}

} // namespace varnelo::textbox
