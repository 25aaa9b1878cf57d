// A box's text: UTF-16 units held in a gap buffer, so that typing at one place
// moves nothing but the gap, with the undo history beside it. Any text is held
// exactly as given: noncharacters, lone surrogates and every kind of line break.
#pragma once

#include "textbox/UndoHistory.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace varnelo::textbox {

// Asked once for room for a number of units; gives where to write them.
using TextRoom = std::function<char16_t *(std::size_t units)>;
// Writes a text into the room it asks for; returns how many units it wrote.
using TextWriter = std::function<std::size_t(const TextRoom &room)>;

class TextStorage {
public:
    std::size_t Size() const { return buffer_.size() - gapLength_; }
    char16_t At(std::size_t position) const
    {
        return buffer_[position < gapStart_ ? position : position + gapLength_];
    }

    // Appends text[from, to) to out.
    void AppendTo(std::size_t from, std::size_t to, std::u16string &out) const;
    std::u16string Text(std::size_t from, std::size_t to) const;
    std::u16string Text() const { return Text(0, Size()); }
    // The whole text as one view: moves the gap to the end.
    std::u16string_view Contiguous();

    // Replaces the whole text and forgets the undo history.
    void SetText(std::u16string_view text);
    // SetText with what write puts straight into the buffer: a text made to be
    // held here, such as a generated one, is never copied. Should write throw,
    // the text is as it was.
    void SetTextWith(const TextWriter &write);
    // Replaces [from, to) with text as an undoable edit; kind lets runs of
    // typing or deleting merge into one undo step.
    void Replace(std::size_t from, std::size_t to, std::u16string_view text,
                 EditKind kind = EditKind::Other);

    UndoHistory &History() { return history_; }
    const UndoHistory &History() const { return history_; }
    // Undoes or redoes one step; false if there is none. Each edit it makes
    // is reported to applied (position, units removed, count inserted), in order.
    template <typename Applied> bool Undo(Applied applied) { return Step(true, applied); }
    template <typename Applied> bool Redo(Applied applied) { return Step(false, applied); }

private:
    void MoveGap(std::size_t to);
    void RawReplace(std::size_t from, std::size_t to, std::u16string_view text);
    template <typename Applied> bool Step(bool undo, Applied applied)
    {
        const std::vector<Edit> *edits = undo ? history_.TakeUndo() : history_.TakeRedo();
        if (!edits)
            return false;
        const auto apply = [&](const Edit &edit) {
            const std::u16string &removed = undo ? edit.inserted : edit.removed;
            const std::u16string &inserted = undo ? edit.removed : edit.inserted;
            RawReplace(edit.position, edit.position + removed.size(), inserted);
            applied(edit.position, std::u16string_view(removed), inserted.size());
        };
        if (undo)
            for (auto edit = edits->rbegin(); edit != edits->rend(); ++edit)
                apply(*edit);
        else
            for (const Edit &edit : *edits)
                apply(edit);
        return true;
    }

    std::vector<char16_t> buffer_;
    std::size_t gapStart_ = 0;
    std::size_t gapLength_ = 0;
    UndoHistory history_;
};

} // namespace varnelo::textbox
