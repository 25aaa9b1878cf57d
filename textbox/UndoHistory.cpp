#include "textbox/UndoHistory.h"

namespace varnelo::textbox {

bool UndoHistory::Merges(std::size_t position, std::u16string_view removed,
                         std::u16string_view inserted, EditKind kind) const
{
    if (!open_ || kind == EditKind::Other || kind != openKind_ || done_ == 0 ||
        done_ != steps_.size())
        return false;
    const Edit &last = steps_.back().back();
    if (kind == EditKind::Typing)
        return removed.empty() && position == last.position + last.inserted.size();
    // Backspace deletes just before the last deletion, Delete just at it.
    return inserted.empty() && last.inserted.empty() &&
           (position + removed.size() == last.position || position == last.position);
}

void UndoHistory::Record(std::size_t position, std::u16string_view removed,
                         std::u16string_view inserted, EditKind kind)
{
    if (kind == EditKind::SameStep && done_ > 0 && done_ == steps_.size()) {
        steps_.back().push_back(Edit{position, std::u16string(removed), std::u16string(inserted)});
        open_ = false;
        return;
    }
    if (Merges(position, removed, inserted, kind)) {
        Edit &last = steps_.back().back();
        if (kind == EditKind::Typing) {
            last.inserted.append(inserted);
        } else if (position + removed.size() == last.position) {
            last.removed.insert(0, removed);
            last.position = position;
        } else {
            last.removed.append(removed);
        }
        return;
    }
    steps_.resize(done_); // a new edit drops what was undone
    steps_.push_back({Edit{position, std::u16string(removed), std::u16string(inserted)}});
    done_ = steps_.size();
    openKind_ = kind;
    open_ = kind != EditKind::Other;
}

void UndoHistory::Clear()
{
    steps_.clear();
    done_ = 0;
    open_ = false;
}

const std::vector<Edit> *UndoHistory::TakeUndo()
{
    open_ = false;
    if (!CanUndo())
        return nullptr;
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
