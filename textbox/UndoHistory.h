// The undo and redo steps of a text. A step is one or more edits; typing a
// run of characters, or deleting one key at a time, makes one step until
// something else happens (the caret moves, another kind of edit comes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnelo::textbox {

// What made an edit, for merging: typing merges with typing just before
// it, deleting with deleting next to it; SameStep joins the step just made
// (moving a selection is a removal and an insertion, undone as one);
// everything else stands alone.
enum class EditKind { Other, Typing, Deleting, SameStep };

struct Edit {
    std::size_t position;
    std::u16string removed;
    std::u16string inserted;
};

// How Record kept an edit, so that it can be taken back without memory.
struct Recorded {
    enum class Way : std::uint8_t { NewStep, JoinedStep, Typed, DeletedBefore, DeletedAfter };
    Way way = Way::NewStep;
    std::size_t units = 0; // removed units a deletion merged into the last edit
    std::size_t position = 0;
    std::size_t end = 0;
    EditKind openKind = EditKind::Other;
    bool open = false;
};

class UndoHistory {
public:
    // Keeps an edit; if it cannot get the memory, throws and changes nothing.
    Recorded Record(std::size_t position, std::u16string removed, std::u16string_view inserted,
                    EditKind kind);
    // The units the recorded edit removed, as kept here.
    std::u16string_view RemovedBy(const Recorded &recorded) const;
    // Takes back the last Record, which returned recorded; Records since
    // DropUndone are taken back the last first.
    void Retract(const Recorded &recorded) noexcept;
    // Frees the steps a new edit made unreachable by redo.
    void DropUndone() noexcept;

    // The next edit starts a step of its own.
    void CloseStep() { open_ = false; }
    void Clear();

    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < end_; }
    // The edits of the step to undo (or redo), in the order they were made;
    // null if there is none.
    const std::vector<Edit> *TakeUndo();
    const std::vector<Edit> *TakeRedo();

private:
    bool Merges(std::size_t position, std::u16string_view removed, std::u16string_view inserted,
                EditKind kind) const;

    // steps_[0, done_) are done, [done_, end_) undone; those after end_ were
    // undone before a new edit dropped them, and are kept until DropUndone
    // so that taking that edit back brings them back too.
    std::vector<std::vector<Edit>> steps_;
    std::size_t done_ = 0;
    std::size_t end_ = 0;
    EditKind openKind_ = EditKind::Other;
    bool open_ = false;
};

} // namespace varnelo::textbox
