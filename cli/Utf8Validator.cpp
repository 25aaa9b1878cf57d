#include "cli/Utf8Validator.h"

#include "cli/ValidPrefix.h"
#include "interleave/Utf8.h"

#include <array>
#include <cstring>

namespace varnelo::cli {
namespace {

enum class Sequence { Complete, Incomplete, Invalid };

// What a lead byte asks of its sequence: its length (0: not a lead byte) and
// the range of its second byte, as low and low + span.
struct LeadByte {
    std::uint8_t length, low, span;
};

constexpr std::array<LeadByte, 256> MakeLeadBytes()
{
    std::array<LeadByte, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        LeadByte lead{0, 0x80, 0x3F};
        if (byte < 0x80)
            lead = {1, 0, 0xFF};
        else if (byte >= 0xC2 && byte <= 0xDF)
            lead.length = 2;
        else if (byte >= 0xE0 && byte <= 0xEF)
            lead = {3, static_cast<std::uint8_t>(byte == 0xE0 ? 0xA0 : 0x80),
                    static_cast<std::uint8_t>(byte == 0xE0 || byte == 0xED ? 0x1F : 0x3F)};
        else if (byte >= 0xF0 && byte <= 0xF4)
            lead = {4, static_cast<std::uint8_t>(byte == 0xF0 ? 0x90 : 0x80),
                    static_cast<std::uint8_t>(byte == 0xF0   ? 0x2F
                                              : byte == 0xF4 ? 0x0F
                                                             : 0x3F)};
        table[byte] = lead;
    }
    return table;
}

constexpr std::array<LeadByte, 256> kLeadBytes = MakeLeadBytes();

// Checks one UTF-8 sequence in the available bytes (at least one). Overlong
// forms, surrogates and values beyond U+10FFFF are invalid.
Sequence CheckSequence(const std::uint8_t *bytes, std::size_t available)
{
    const LeadByte lead = kLeadBytes[bytes[0]];
    if (lead.length == 0)
        return Sequence::Invalid;
    for (unsigned i = 1; i < lead.length; ++i) {
        if (i >= available)
            return Sequence::Incomplete;
        const std::uint8_t byte = bytes[i];
        if (i == 1 ? static_cast<std::uint8_t>(byte - lead.low) > lead.span : (byte & 0xC0) != 0x80)
            return Sequence::Invalid;
    }
    return Sequence::Complete;
}

// The continuation bytes of a sequence of each length, in a little-endian word.
// A length of 0 can never match, so an invalid lead byte fails the check.
constexpr std::uint32_t kContinuationMask[5] = {0xFF, 0, 0xC000, 0xC0C000, 0xC0C0C000};
constexpr std::uint32_t kContinuationBits[5] = {0x100, 0, 0x8000, 0x808000, 0x80808000};

bool IsByteOrderMark(const std::uint8_t *bytes)
{
    return bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}

} // namespace

void Utf8Validator::BeginFile()
{
    if (started_)
        ++fileIndex_;
    started_ = true;
    fileOffset_ = 0;
}

std::optional<DecodeError> Utf8Validator::Validate(std::span<const std::uint8_t> bytes,
                                                   ValidText &valid)
{
    const std::uint8_t *const data = bytes.data();
    const std::size_t size = bytes.size();
    valid = {};
    std::size_t at = 0;

    // Complete a character that an earlier chunk (or file) left open.
    while (pendingLength_ > 0 && pendingLength_ < sizeof pending_ && at < size) {
        pending_[pendingLength_++] = data[at++];
        const Sequence sequence = CheckSequence(pending_, pendingLength_);
        if (sequence == Sequence::Invalid)
            return DecodeError{pendingFile_, pendingOffset_};
        if (sequence == Sequence::Complete) {
            const bool mark = pendingLength_ == 3 && IsByteOrderMark(pending_) &&
                              pendingOffset_ == 0 && pendingFile_ == fileIndex_;
            std::memcpy(carried_, pending_, pendingLength_);
            valid.carried = {carried_, mark ? 0u : pendingLength_};
            pendingLength_ = 0;
        }
    }

    // A byte-order mark opening a file marks the encoding; it is not text.
    if (fileOffset_ + at == 0 && size >= 3 && IsByteOrderMark(data))
        at = 3;
    const std::size_t bodyStart = at;

    while (at < size) {
        // Most of a chunk at vector speed; the rest, and wherever that stops, below.
        at += ValidUtf8Prefix(data + at, size - at);
        // Runs of ASCII eight bytes at a time; other characters checked from a
        // table of lead bytes with masks, not with branches that mixed text
        // would mispredict. Anything unusual goes the careful way below.
        while (at + 8 <= size) {
            std::uint64_t eight;
            std::memcpy(&eight, data + at, 8);
            if ((eight & 0x8080808080808080ULL) == 0) {
                at += 8;
                continue;
            }
            const std::uint32_t word = static_cast<std::uint32_t>(eight);
            const LeadByte lead = kLeadBytes[word & 0xFFu];
            const std::uint32_t second = (word >> 8) & 0xFFu;
            const bool wellFormed =
                ((word & kContinuationMask[lead.length]) == kContinuationBits[lead.length]) &
                (static_cast<std::uint8_t>(second - lead.low) <= lead.span);
            if (!wellFormed)
                break;
            at += lead.length;
        }
        if (at >= size)
            break;
        switch (CheckSequence(data + at, size - at)) {
        case Sequence::Invalid:
            return DecodeError{fileIndex_, fileOffset_ + at};
        case Sequence::Incomplete:
            pendingLength_ = static_cast<unsigned>(size - at);
            std::memcpy(pending_, data + at, pendingLength_);
            pendingFile_ = fileIndex_;
            pendingOffset_ = fileOffset_ + at;
            valid.body = {data + bodyStart, at - bodyStart};
            fileOffset_ += size;
            return std::nullopt;
        case Sequence::Complete:
            at += Utf8SequenceLength(data[at]);
        }
    }
    valid.body = {data + bodyStart, size - bodyStart};
    fileOffset_ += size;
    return std::nullopt;
}

std::optional<DecodeError> Utf8Validator::Finish() const
{
    if (pendingLength_ > 0)
        return DecodeError{pendingFile_, pendingOffset_};
    return std::nullopt;
}

} // namespace varnelo::cli
