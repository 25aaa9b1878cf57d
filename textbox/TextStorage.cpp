/*
 * Edits UTF-16 text in a buffer with one movable gap and can take a whole action back. Replace
 * makes room, records the edit in the undo history and only then calls RawReplace, which asks for
 * no memory. Between Begin and Commit, Note hands out slots of a fixed array; Retract walks them
 * backwards, so it finds the history just as each change left it. Text positions are mapped
 * through the gap's start and length, so these must change together with the buffer.
 */
#include "textbox/TextStorage.h"

#include "textbox/SystemMemory.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <stdexcept>

namespace varnelo::textbox {
namespace {

// Below this a buffer is simply allocated.
constexpr std::size_t kLargeBuffer = std::size_t{1} << 24;

// A large buffer the system has no room for is refused before it is made.
void RequireRoom(std::size_t units)
{
    // The limit is compared in units: 2^24 bytes are 8,388,608 of them, and a smaller request
    // skips the system check.
    if (units >= kLargeBuffer / sizeof(char16_t) && !SystemMemoryHolds(units * sizeof(char16_t)))
        throw std::bad_alloc();
}

} // namespace

// Positions from gapStart_ on lie gapLength_ further along in the buffer. With "ab", a gap of 3
// and "cd", the range [1, 4) gives "b" from index 1, then "cd" from indices 5 and 6.
void TextStorage::AppendTo(std::size_t from, std::size_t to, std::u16string &out) const
{
    const char16_t *data = buffer_.data();
    if (from < gapStart_)
        out.append(data + from, data + std::min(to, gapStart_));
    if (to > gapStart_) {
        const std::size_t start = std::max(from, gapStart_) + gapLength_;
        out.append(data + start, data + to + gapLength_);
    }
}

std::u16string TextStorage::Text(std::size_t from, std::size_t to) const
{
    std::u16string out;
    out.reserve(to - from);
    AppendTo(from, to, out);
    return out;
}

std::u16string_view TextStorage::Contiguous()
{
    MoveGap(Size());
    // The view points into buffer_, so it holds only until the gap moves or the text changes.
    return {buffer_.data(), Size()};
}

void TextStorage::SetText(std::u16string_view text)
{
    // The copy goes into a new buffer while the old one is still in place, so text may be a view
    // of this very storage.
    SetTextWith([text](const TextRoom &room) {
        std::copy(text.begin(), text.end(), room(text.size()));
        return text.size();
    });
}

void TextStorage::SetTextWith(const TextWriter &write)
{
    // A buffer of the room asked for and a gap for the first edits: typing
    // into a long text then moves the gap, never the whole text. What the
    // writer asked for but left unused joins the gap.
    constexpr std::size_t kFirstGap = 4096;
    std::vector<char16_t> buffer;
    const std::size_t written = write([&buffer](std::size_t units) {
        RequireRoom(units + kFirstGap);
        buffer.assign(units + kFirstGap, u'\0');
        return buffer.data();
    });
    if (buffer.empty())
        buffer.assign(kFirstGap, u'\0');
    if (Change *change = Note(Change::Kind::TextSet)) {
        // Kept until Commit, so that Retract can put it back.
        change->buffer.swap(buffer_);
        change->gapStart = gapStart_;
        change->gapLength = gapLength_;
        change->history = std::move(history_);
    }
    buffer_.swap(buffer);
    // Caps the text so that a gap of at least kFirstGap remains. Room for 10000 units with 9000
    // written makes a buffer of 14096 and a gap of 5096.
    gapStart_ = std::min(written, buffer_.size() - kFirstGap);
    gapLength_ = buffer_.size() - gapStart_;
    // Needed even after the move above, which leaves the old step counts standing in history_.
    history_.Clear();
}

std::u16string_view TextStorage::Replace(std::size_t from, std::size_t to, std::u16string_view text,
                                         EditKind kind)
{
    // The size asked for is the one after the edit, so units about to be deleted count as room.
    Reserve(Size() - (to - from) + text.size());
    // The history keeps the one copy of what goes.
    const Recorded recorded = history_.Record(from, Text(from, to), text, kind);
    RawReplace(from, to, text);
    if (Change *change = Note(Change::Kind::Replaced)) {
        change->position = from;
        change->inserted = text.size();
        change->recorded = recorded;
    } else {
        // Outside an action nothing can be retracted, so the steps kept for that can go at once.
        history_.DropUndone();
    }
    return history_.RemovedBy(recorded);
}

TextStorage::Change *TextStorage::Note(Change::Kind kind)
{
    if (!journaling_)
        return nullptr;
    if (changeCount_ == kMaxChanges)
        throw std::logic_error("too many changes in one action of a text box");
    // Slots are reused without a reset: the caller must fill in each field its kind uses.
    Change &change = changes_[changeCount_++];
    change.kind = kind;
    return &change;
}

void TextStorage::Begin() noexcept
{
    // An action still open is committed first, so Retract goes back no further than the latest
    // Begin.
    Commit();
    journaling_ = true;
}

void TextStorage::Commit() noexcept
{
    history_.DropUndone();
    for (std::size_t i = 0; i < changeCount_; ++i) {
        changes_[i].buffer = {};
        changes_[i].history.Clear();
    }
    changeCount_ = 0;
    journaling_ = false;
}

void TextStorage::Retract() noexcept
{
    while (changeCount_ > 0) {
        Change &change = changes_[--changeCount_];
        switch (change.kind) {
        case Change::Kind::Replaced: {
            // This views the history's own string, so the text must be put back before
            // history_.Retract cuts that string.
            const std::u16string_view removed = history_.RemovedBy(change.recorded);
            RawReplace(change.position, change.position + change.inserted, removed);
            history_.Retract(change.recorded);
            break;
        }
        case Change::Kind::TextSet:
            buffer_.swap(change.buffer);
            change.buffer = {};
            gapStart_ = change.gapStart;
            gapLength_ = change.gapLength;
            history_ = std::move(change.history);
            break;
        case Change::Kind::Stepped: {
            // Taking the step the other way gives its edits and the history's place back.
            const std::vector<Edit> *edits =
                change.undo ? history_.TakeRedo() : history_.TakeUndo();
            RevertStep(*edits, change.undo, change.applied);
            break;
        }
        }
    }
    journaling_ = false;
}

// Runs backwards over the edits that were applied, which may be fewer than the step holds. If an
// undo of three edits stopped after two, it had handled edits[2] and edits[1]; this restores
// edits[1], then edits[2].
void TextStorage::RevertStep(const std::vector<Edit> &edits, bool undo,
                             std::size_t applied) noexcept
{
    const std::size_t size = edits.size();
    for (std::size_t i = applied; i-- > 0;) {
        const Edit &edit = edits[undo ? size - 1 - i : i];
        const std::u16string &now = undo ? edit.removed : edit.inserted;
        const std::u16string &before = undo ? edit.inserted : edit.removed;
        RawReplace(edit.position, edit.position + now.size(), before);
    }
}

// Shifts only the units between the old and new gap places. Source and target may overlap, so a
// move to the left copies from the back and one to the right from the front.
void TextStorage::MoveGap(std::size_t to)
{
    char16_t *data = buffer_.data();
    if (to < gapStart_)
        std::copy_backward(data + to, data + gapStart_, data + gapStart_ + gapLength_);
    else if (to > gapStart_)
        std::copy(data + gapStart_ + gapLength_, data + to + gapLength_, data + gapStart_);
    gapStart_ = to;
}

void TextStorage::Reserve(std::size_t size)
{
    if (size <= buffer_.size())
        return;
    // Grow by half the text again, so that a run of typing rarely moves it all.
    const std::size_t length = Size();
    // This is the new gap's length, and size exceeds Length here, so the subtraction cannot wrap.
    // A full buffer of 1000 units asked for 1001 gets a gap of 501; the extra half stops growing
    // at 2^20 units.
    const std::size_t grown = std::max<std::size_t>(
        size - length + std::min<std::size_t>(length / 2, std::size_t{1} << 20), 64);
    RequireRoom(length + grown);
    std::vector<char16_t> buffer(length + grown);
    std::copy(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(gapStart_),
              buffer.begin());
    // The tail goes to the end of the new buffer, so the gap widens in place and gapStart_ stays
    // right.
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(gapStart_ + gapLength_), buffer_.end(),
              buffer.begin() + static_cast<std::ptrdiff_t>(gapStart_ + grown));
    buffer_.swap(buffer);
    gapLength_ = grown;
}

void TextStorage::RawReplace(std::size_t from, std::size_t to, std::u16string_view text) noexcept
{
    // With the gap at to, the units to delete lie directly before it. Replacing [2, 4) of "abcdef"
    // by "XYZ" with a gap of 5 moves the gap to 4, widens it to 7 from 2, and leaves 4 from 5.
    MoveGap(to);
    // Deleting [from, to) widens the gap to its left.
    gapStart_ = from;
    gapLength_ += to - from;
    assert(text.size() <= gapLength_);
    std::copy(text.begin(), text.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(gapStart_));
    gapStart_ += text.size();
    gapLength_ -= text.size();
}

} // namespace varnelo::textbox
