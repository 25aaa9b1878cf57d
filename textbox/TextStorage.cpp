#include "textbox/TextStorage.h"

#include <algorithm>

namespace varnelo::textbox {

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
    return {buffer_.data(), Size()};
}

void TextStorage::SetText(std::u16string_view text)
{
    SetTextWith([text](const TextRoom &room) {
        std::copy(text.begin(), text.end(), room(text.size()));
        return text.size();
    });
}

void TextStorage::SetTextWith(const TextWriter &write)
{
    // A buffer of the room asked for and a gap for the first edits, the old
    // one freed: typing into a long text then moves the gap, never the whole
    // text. What the writer asked for but left unused joins the gap.
    constexpr std::size_t kFirstGap = 4096;
    std::vector<char16_t> buffer;
    const std::size_t written = write([&buffer](std::size_t units) {
        buffer.assign(units + kFirstGap, u'\0');
        return buffer.data();
    });
    if (buffer.empty())
        buffer.assign(kFirstGap, u'\0');
    buffer_.swap(buffer);
    gapStart_ = std::min(written, buffer_.size() - kFirstGap);
    gapLength_ = buffer_.size() - gapStart_;
    history_.Clear();
}

void TextStorage::Replace(std::size_t from, std::size_t to, std::u16string_view text, EditKind kind)
{
    history_.Record(from, Text(from, to), text, kind);
    RawReplace(from, to, text);
}

void TextStorage::MoveGap(std::size_t to)
{
    char16_t *data = buffer_.data();
    if (to < gapStart_)
        std::copy_backward(data + to, data + gapStart_, data + gapStart_ + gapLength_);
    else if (to > gapStart_)
        std::copy(data + gapStart_ + gapLength_, data + to + gapLength_, data + gapStart_);
    gapStart_ = to;
}

void TextStorage::RawReplace(std::size_t from, std::size_t to, std::u16string_view text)
{
    MoveGap(to);
    // Deleting [from, to) widens the gap to its left.
    gapStart_ = from;
    gapLength_ += to - from;
    if (text.size() > gapLength_) {
        // Grow by half the text again, so that a run of typing rarely moves it all.
        const std::size_t size = Size();
        const std::size_t grown =
            std::max<std::size_t>(text.size() + std::min<std::size_t>(size / 2, 1 << 20), 64);
        std::vector<char16_t> buffer(size + grown);
        std::copy(buffer_.begin(), buffer_.begin() + gapStart_, buffer.begin());
        std::copy(buffer_.begin() + gapStart_ + gapLength_, buffer_.end(),
                  buffer.begin() + gapStart_ + grown);
        buffer_.swap(buffer);
        gapLength_ = grown;
    }
    std::copy(text.begin(), text.end(), buffer_.begin() + gapStart_);
    gapStart_ += text.size();
    gapLength_ -= text.size();
}

} // namespace varnelo::textbox
