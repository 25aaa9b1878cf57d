// The undo and redo steps of a text. A step is one or more edits; typing a
// run of characters, or deleting one key at a time, makes one step until
// something else happens (the caret moves, another kind of edit comes).
#pragma once

#include <cstddef>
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

class UndoHistory {
public:
    void Record(std::size_t position, std::u16string_view removed, std::u16string_view inserted,
                EditKind kind);
    // The next edit starts a step of its own.
    void CloseStep() { open_ = false; }
    void Clear();

    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // The edits of the step to undo (or redo), in the order they were made;
    // null if there is none.
    const std::vector<Edit> *TakeUndo();
    const std::vector<Edit> *TakeRedo();

private:
    bool Merges(std::size_t position, std::u16string_view removed, std::u16string_view inserted,
                EditKind kind) const;

    std::vector<std::vector<Edit>> steps_;
    std::size_t done_ = 0; // steps_[0, done_) are done, the rest undone
    EditKind openKind_ = EditKind::Other;
    bool open_ = false;
};

} // namespace varnelo::textbox
