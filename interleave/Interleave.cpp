#include "interleave/Interleave.h"

#include "interleave/FillerStream.h"

#include <cstdint>

namespace varnelo {
namespace {

constexpr char16_t kCarriageReturn = u'\r';
constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kLineSeparator = u'\u2028';
constexpr char16_t kParagraphSeparator = u'\u2029';

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool IsCrLfAt(std::u16string_view text, std::size_t at)
{
    return at + 1 < text.size() && text[at] == kCarriageReturn && text[at + 1] == kLineFeed;
}

// Units that need more than "copy, then filler": CR (maybe half of a CR LF) and surrogates.
bool NeedsCare(char16_t unit)
{
    return unit == kCarriageReturn || static_cast<char16_t>(unit - 0xD800) < 0x800;
}

// Interleaves plain units two at a time while the lane's batch lasts; stops
// before a unit that needs care. Returns the number of input units consumed.
std::size_t InterleavePlainPairs(const char16_t *in, std::size_t count, char16_t *out,
                                 const detail::KindTable &table, detail::FillerStream::Lane &lane)
{
    const std::uint64_t pairSpan = table.size * table.size;
    const std::uint32_t *const pairs = table.pairs;
    std::uint64_t fraction = lane.fraction;
    unsigned left = lane.left;
    std::size_t i = 0;
    while (i + 1 < count && left >= 2) {
        const char16_t first = in[i], second = in[i + 1];
        if (NeedsCare(first) || NeedsCare(second))
            break;
        const detail::Product128 digits = detail::Multiply64(fraction, pairSpan);
        fraction = digits.low;
        left -= 2;
        const std::uint32_t fillers = pairs[digits.high];
        out[2 * i] = first;
        out[2 * i + 1] = static_cast<char16_t>(fillers);
        out[2 * i + 2] = second;
        out[2 * i + 3] = static_cast<char16_t>(fillers >> 16);
        i += 2;
    }
    lane = {fraction, left};
    return i;
}

} // namespace

std::size_t InterleaveInto(std::u16string_view Input, TSuffixKind Kind, char16_t *Out)
{
    detail::FillerStream &generator = detail::ProcessGenerator();
    const detail::KindTable &table = detail::TableFor(Kind);
    char16_t *const start = Out;
    const std::size_t size = Input.size();
    std::size_t i = 0;
    while (i < size) {
        detail::FillerStream::Lane lane{};
        if (i + 1 < size && generator.Lend(table, lane)) {
            const std::size_t done = InterleavePlainPairs(Input.data() + i, size - i, Out, table, lane);
            generator.Return(lane);
            i += done;
            Out += 2 * done;
            if (done > 0)
                continue;
        }
        // One character on its own: a unit that needs care, the last unit, or
        // the last digit of a batch.
        const char16_t unit = Input[i];
        if (IsCrLfAt(Input, i)) {
            i += 2;
            continue;
        }
        *Out++ = unit;
        ++i;
        if (IsHighSurrogate(unit)) {
            // Its low half may follow directly or once CR LF pairs between them are gone.
            std::size_t next = i;
            while (IsCrLfAt(Input, next))
                next += 2;
            if (next < size && IsLowSurrogate(Input[next])) {
                *Out++ = Input[next];
                i = next + 1;
            }
        }
        *Out++ = generator.Filler(table);
    }
    return static_cast<std::size_t>(Out - start);
}

std::u16string InterleaveText(std::u16string_view Input, TSuffixKind Kind)
{
    std::u16string result(2 * Input.size(), u'\0');
    result.resize(InterleaveInto(Input, Kind, result.data()));
    return result;
}

std::u16string DropLineBreaks(std::u16string_view Text)
{
    std::u16string kept;
    kept.reserve(Text.size());
    for (const char16_t unit : Text) {
        if (unit != kCarriageReturn && unit != kLineFeed && unit != kLineSeparator &&
            unit != kParagraphSeparator)
            kept.push_back(unit);
    }
    return kept;
}

} // namespace varnelo
