/*
 * Keeps undo steps in one vector, with done_ and end_ marking which can be undone and redone.
 * Record either extends the latest step or inserts a new one, and returns what RemovedBy and
 * Retract need to find that edit again. Both look at the last edit of the latest done step, so a
 * record is usable only while its edit is still that one. Taking a step to undo or redo just moves
 * done_ across it.
 */
#include "textbox/UndoHistory.h"

#include <utility>

namespace varnelo::textbox {

bool UndoHistory::Merges(std::size_t position, std::u16string_view removed,
                         std::u16string_view inserted, EditKind kind) const
{
    // Ruling out done_ == 0 also makes the access to steps_[done_ - 1] below valid.
    if (!open_ || kind == EditKind::Other || kind != openKind_ || done_ == 0 || done_ != end_)
        return false;
    const Edit &last = steps_[done_ - 1].back();
    // After "ab" typed at 5, only an insertion at 7 that removes nothing continues the run.
    if (kind == EditKind::Typing)
        return removed.empty() && position == last.position + last.inserted.size();
    // Backspace deletes just before the last deletion, Delete just at it.
    return inserted.empty() && last.inserted.empty() &&
           (position + removed.size() == last.position || position == last.position);
}

// Each way either gets all its memory before it changes anything, or changes
// nothing: a string's append and insert, and a vector's push_back and insert
// of elements that move without throwing, leave them as they were on failure.
Recorded UndoHistory::Record(std::size_t position, std::u16string removed,
                             std::u16string_view inserted, EditKind kind)
{
    // Saves end_, openKind_ and open_ before anything changes them, for Retract to restore.
    Recorded recorded{Recorded::Way::NewStep, removed.size(), position, end_, openKind_, open_};
    // With no step done, or with steps undone, SameStep falls through and starts a step of its
    // own.
    if (kind == EditKind::SameStep && done_ > 0 && done_ == end_) {
        steps_[done_ - 1].push_back(Edit{position, std::move(removed), std::u16string(inserted)});
        open_ = false;
        recorded.way = Recorded::Way::JoinedStep;
        return recorded;
    }
    if (Merges(position, removed, inserted, kind)) {
        Edit &last = steps_[done_ - 1].back();
        recorded.position = last.position;
        if (kind == EditKind::Typing) {
            last.inserted.append(inserted);
            recorded.way = Recorded::Way::Typed;
            // Nothing was removed here, so units counts the inserted units that Retract must cut
            // off.
            recorded.units = inserted.size();
        } else if (position + removed.size() == last.position) {
            // Backspacing "c" at 5 and then "b" at 4 leaves one edit that removed "bc" at 4.
            last.removed.insert(0, removed);
            last.position = position;
            recorded.way = Recorded::Way::DeletedBefore;
        } else {
            last.removed.append(removed);
            recorded.way = Recorded::Way::DeletedAfter;
        }
        return recorded;
    }
    // What was undone stays behind the new step until DropUndone.
    std::vector<Edit> step{Edit{position, std::move(removed), std::u16string(inserted)}};
    steps_.insert(steps_.begin() + static_cast<std::ptrdiff_t>(done_), std::move(step));
    // Ends redo at the new step. With three steps done and two undone, the new one takes index 3
    // and both counts become 4, while the undone ones wait at 4 and 5.
    end_ = ++done_;
    openKind_ = kind;
    open_ = kind != EditKind::Other;
    return recorded;
}

std::u16string_view UndoHistory::RemovedBy(const Recorded &recorded) const
{
    const std::u16string &removed = steps_[done_ - 1].back().removed;
    switch (recorded.way) {
    case Recorded::Way::Typed:
        // The edit's removed text may be a selection that the run's first keystroke replaced, not
        // this one.
        return {};
    case Recorded::Way::DeletedBefore:
        return std::u16string_view(removed).substr(0, recorded.units);
    case Recorded::Way::DeletedAfter:
        return std::u16string_view(removed).substr(removed.size() - recorded.units);
    case Recorded::Way::NewStep:
    case Recorded::Way::JoinedStep:
        break;
    }
    return removed;
}

// Only shrinks strings and vectors, so it needs no memory.
void UndoHistory::Retract(const Recorded &recorded) noexcept
{
    Edit &last = steps_[done_ - 1].back();
    switch (recorded.way) {
    case Recorded::Way::NewStep:
        steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_ - 1));
        --done_;
        break;
    case Recorded::Way::JoinedStep:
        steps_[done_ - 1].pop_back();
        break;
    case Recorded::Way::Typed:
        last.inserted.resize(last.inserted.size() - recorded.units);
        break;
    case Recorded::Way::DeletedBefore:
        last.removed.erase(0, recorded.units);
        last.position = recorded.position;
        break;
    case Recorded::Way::DeletedAfter:
        last.removed.resize(last.removed.size() - recorded.units);
        break;
    }
    // Restoring end_ makes undone steps redoable again, and the other two let an interrupted run
    // go on merging.
    end_ = recorded.end;
    openKind_ = recorded.openKind;
    open_ = recorded.open;
}

void UndoHistory::DropUndone() noexcept
{
    steps_.resize(end_);
}

void UndoHistory::Clear()
{
    steps_.clear();
    done_ = end_ = 0;
    open_ = false;
}

const std::vector<Edit> *UndoHistory::TakeUndo()
{
    open_ = false;
    if (!CanUndo())
        return nullptr;
    // The step stays in steps_, so a TakeRedo straight afterwards returns the same one;
    // TextStorage::Retract relies on this.
    return &steps_[--done_];
}

const std::vector<Edit> *UndoHistory::TakeRedo()
{
    open_ = false;
    if (!CanRedo())
        return nullptr;
    return &steps_[done_++];
}

} // namespace varnelo::textbox
