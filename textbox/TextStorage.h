// A box's text: UTF-16 units held in a gap buffer, so that typing at one place
// moves nothing but the gap, with the undo history beside it. Any text is held
// exactly as given: noncharacters, lone surrogates and every kind of line break.
//
// Running out of memory loses nothing. Each change either gets its memory
// first or throws std::bad_alloc having changed nothing; and between Begin
// and Commit every change is written down, so that Retract can take them all
// back without asking for memory when something later in the same action
// fails.
#pragma once

#include "textbox/UndoHistory.h"

#include <array>
#include <cstddef>
#include <cstdint>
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

    // Starts writing down the changes that Retract takes back.
    void Begin() noexcept;
    // The changes since Begin stay; a text SetTextWith replaced is freed.
    void Commit() noexcept;
    // Takes back every change since Begin, the last first, and stops writing them down.
    void Retract() noexcept;
    // Whether anything changed since Begin.
    bool Changing() const { return changeCount_ > 0; }

    // Replaces the whole text and forgets the undo history.
    void SetText(std::u16string_view text);
    // SetText with what write puts straight into the buffer: a text made to be
    // held here, such as a generated one, is never copied. Should write throw,
    // the text is as it was.
    void SetTextWith(const TextWriter &write);
    // Replaces [from, to) with text as an undoable edit; kind lets runs of
    // typing or deleting merge into one undo step.
    // Returns the units removed, as the undo history keeps them: valid until
    // the next change.
    std::u16string_view Replace(std::size_t from, std::size_t to, std::u16string_view text,
                                EditKind kind = EditKind::Other);

    UndoHistory &History() { return history_; }
    const UndoHistory &History() const { return history_; }
    // Undoes or redoes one step; false if there is none. Each edit it makes
    // is reported to applied (position, units removed, count inserted), in order.
    template <typename Applied> bool Undo(Applied applied) { return Step(true, applied); }
    template <typename Applied> bool Redo(Applied applied) { return Step(false, applied); }

private:
    // A change as Retract needs it.
    struct Change {
        enum class Kind : std::uint8_t { Replaced, TextSet, Stepped };
        Kind kind = Kind::Replaced;
        // Replaced: where, how many units came, and how the history kept it.
        std::size_t position = 0;
        std::size_t inserted = 0;
        Recorded recorded;
        // TextSet: the text and history it replaced.
        std::vector<char16_t> buffer;
        std::size_t gapStart = 0;
        std::size_t gapLength = 0;
        UndoHistory history;
        // Stepped: an undo or a redo, and how many of its edits were applied.
        bool undo = false;
        std::size_t applied = 0;
    };
    // An action makes at most this many changes (moving a selection makes two).
    static constexpr std::size_t kMaxChanges = 4;
    Change *Note(Change::Kind kind);

    void MoveGap(std::size_t to);
    // Makes room for the text to grow to size units; throws, changing nothing, if it cannot.
    void Reserve(std::size_t size);
    // Replaces [from, to) in place: the room must be there.
    void RawReplace(std::size_t from, std::size_t to, std::u16string_view text) noexcept;
    // Takes back the first `applied` edits a step of this direction made.
    void RevertStep(const std::vector<Edit> &edits, bool undo, std::size_t applied) noexcept;
    template <typename Applied> bool Step(bool undo, Applied applied)
    {
        const std::vector<Edit> *edits = undo ? history_.TakeUndo() : history_.TakeRedo();
        if (!edits)
            return false;
        // A step passes only through sizes this buffer has held: it never grows.
        Change *change = Note(Change::Kind::Stepped);
        if (change)
            change->undo = undo;
        const std::size_t count = edits->size();
        for (std::size_t i = 0; i < count; ++i) {
            const Edit &edit = (*edits)[undo ? count - 1 - i : i];
            const std::u16string &removed = undo ? edit.inserted : edit.removed;
            const std::u16string &inserted = undo ? edit.removed : edit.inserted;
            RawReplace(edit.position, edit.position + removed.size(), inserted);
            if (change)
                change->applied = i + 1;
            applied(edit.position, std::u16string_view(removed), inserted.size());
        }
        return true;
    }

    std::vector<char16_t> buffer_;
    std::size_t gapStart_ = 0;
    std::size_t gapLength_ = 0;
    UndoHistory history_;
    bool journaling_ = false;
    std::array<Change, kMaxChanges> changes_;
    std::size_t changeCount_ = 0;
};

} // namespace varnelo::textbox
