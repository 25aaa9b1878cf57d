// Everything a text box is, short of a screen: the text with its undo history,
// the wrap, the caret and the selection, and the moves a user makes with keys
// and the mouse. Positions are UTF-16 offsets into the text exactly as stored,
// which is also what copying and screen readers get. A view draws the lines
// this model lays out and turns events into these calls.
#pragma once

#include "textbox/CaretMove.h"
#include "textbox/ClusterWidths.h"
#include "textbox/TextStorage.h"
#include "textbox/WrapLayout.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace varnelo::textbox {

class TextBoxModel {
public:
    explicit TextBoxModel(TextMeasurer &measurer);

    // Told of every change of the text, after the layout knows of it: where,
    // the units removed (empty when the whole text was set) and how many came.
    using ChangeListener = std::function<void(std::size_t position, std::u16string_view removed,
                                              std::size_t inserted)>;
    void SetChangeListener(ChangeListener listener) { changed_ = std::move(listener); }

    const TextStorage &Storage() const { return storage_; }
    WrapLayout &Layout() { return layout_; }
    ClusterWidths &Widths() { return widths_; }
    std::size_t Size() const { return storage_.Size(); }
    std::u16string Text() const { return storage_.Text(); }
    // The whole text as one view, valid until the next change.
    std::u16string_view ContiguousText() { return storage_.Contiguous(); }
    std::u16string Text(std::size_t from, std::size_t to) const { return storage_.Text(from, to); }

    // Replaces the whole text, puts the caret at its start and forgets the undo history.
    void SetText(std::u16string_view text);
    // SetText with a text written straight into the box's own buffer.
    void SetTextWith(const TextWriter &write);
    // Lines per page for PageUp and PageDown.
    void SetPageLines(std::size_t lines) { pageLines_ = lines > 1 ? lines : 1; }

    // The caret, the other end of the selection (the anchor) and the range between them.
    std::size_t Caret() const { return caret_; }
    std::size_t Anchor() const { return anchor_; }
    bool HasSelection() const { return caret_ != anchor_; }
    std::pair<std::size_t, std::size_t> Selection() const
    {
        return caret_ < anchor_ ? std::pair{caret_, anchor_} : std::pair{anchor_, caret_};
    }
    std::u16string SelectedText() const;
    // The line the caret is drawn on: at the end of a wrapped line it may be
    // drawn at that line's end rather than at the next one's start.
    std::size_t CaretLine();

    // Puts the caret at position (snapped to a cluster boundary), extending
    // the selection from the anchor or not. atLineEnd: where position ends
    // one wrapped line and starts the next, draw it on the first.
    void SetCaret(std::size_t position, bool extend, bool atLineEnd = false);
    void SetSelection(std::size_t anchor, std::size_t caret);
    void Move(CaretMove move, bool extend);
    void SelectAll() { SetSelection(0, Size()); }
    // Selects the word segment around position (textbox/WordBreak.h): a
    // word, a run of spaces, a punctuation mark.
    void SelectWordAt(std::size_t position);
    // The position nearest to x on line, and whether it ends that line where
    // it wraps (the caret then stays on that line rather than the next).
    std::size_t PositionAt(std::size_t line, double x, bool *atLineEnd = nullptr);
    // The x of position on its line (or on line, if given), from the line's left edge.
    double XOf(std::size_t position, std::size_t line);

    // Replaces the selection with text and puts the caret after it.
    void Insert(std::u16string_view text, EditKind kind = EditKind::Other);
    // Replaces [from, to) and leaves the caret after the new text.
    void Replace(std::size_t from, std::size_t to, std::u16string_view text,
                 EditKind kind = EditKind::Other);
    // Backspace and Delete: the selection, or the cluster (word) before or after the caret.
    void DeleteBackward(bool word);
    void DeleteForward(bool word);
    bool CanUndo() const { return storage_.History().CanUndo(); }
    bool CanRedo() const { return storage_.History().CanRedo(); }
    bool Undo();
    bool Redo();

    // One user action's changes, so that an action that runs out of memory
    // changes nothing: Begin before it; Commit once it is done; Retract
    // when it failed, which takes back the text, the undo history, the
    // caret and the selection as they were at Begin without asking for
    // memory, and lays the text out afresh.
    void Begin() noexcept;
    void Commit() noexcept { storage_.Commit(); }
    void Retract() noexcept;

    // Where Ctrl+Right and Ctrl+Left take a caret at position: the start of
    // the next word, and the start of this word or the one before.
    std::size_t NextWordStart(std::size_t position) { return WordEnd(position); }
    std::size_t PreviousWordStart(std::size_t position) { return WordStart(position); }

    // Cluster boundaries around position (itself a boundary or not).
    std::size_t NextBoundary(std::size_t position);
    std::size_t PreviousBoundary(std::size_t position);
    bool IsBoundary(std::size_t position);

private:
    // Where Ctrl+Right and Ctrl+Delete go: the next word's start.
    std::size_t WordEnd(std::size_t position);
    // Where Ctrl+Left and Ctrl+Backspace go: the start of the word at or before position.
    std::size_t WordStart(std::size_t position);
    std::size_t VerticalTarget(std::ptrdiff_t lines, bool &atLineEnd);
    void Changed(std::size_t position, std::u16string_view removed, std::size_t inserted);
    // After the whole text was set: the caret at its start, the layout afresh.
    void TextReplaced();
    // Undoes (or redoes) one step and puts the caret after its last edit.
    bool Step(bool undo);

    ClusterWidths widths_;
    TextStorage storage_;
    WrapLayout layout_;
    ChangeListener changed_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    bool caretAtLineEnd_ = false;
    double goalX_ = -1; // the x a run of vertical moves keeps to; -1: none
    std::size_t pageLines_ = 10;

    // The caret as Begin found it.
    struct CaretState {
        std::size_t caret = 0;
        std::size_t anchor = 0;
        bool atLineEnd = false;
        double goalX = -1;
    } begun_;
};

} // namespace varnelo::textbox
