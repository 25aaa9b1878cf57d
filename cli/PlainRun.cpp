#include "cli/PlainRun.h"

#include "cli/VectorBytes.h"
#include "interleave/GraphemeBreak.h"
#include "interleave/LineBreak.h"
#include "interleave/Utf8.h"

#include <algorithm>
#include <array>

namespace varnelo::cli {

// Each bit of a ByteSet's tables stands for one set of low nibbles; eight are
// enough for these sets, and a ninth would be merged into "every low nibble",
// which only stops more runs.
ByteSet MakeByteSet(const std::array<bool, 256> &set)
{
    std::array<std::uint16_t, 16> rows{};
    for (unsigned byte = 0; byte < 256; ++byte)
        if (set[byte])
            rows[byte >> 4] = static_cast<std::uint16_t>(rows[byte >> 4] | (1u << (byte & 15)));
    std::array<std::uint16_t, 8> distinct{};
    std::size_t count = 0;
    ByteSet tables;
    for (std::size_t high = 0; high < 16; ++high) {
        if (rows[high] == 0)
            continue;
        std::size_t bit = 0;
        while (bit < count && distinct[bit] != rows[high])
            ++bit;
        if (bit == count) {
            if (count == distinct.size()) {
                bit = count - 1;
                distinct[bit] = 0xFFFF;
            } else {
                distinct[count++] = rows[high];
            }
        }
        tables.high[high] = static_cast<std::uint8_t>(1u << bit);
    }
    for (std::size_t bit = 0; bit < count; ++bit)
        for (unsigned low = 0; low < 16; ++low)
            if ((distinct[bit] >> low) & 1u)
                tables.low[low] = static_cast<std::uint8_t>(tables.low[low] | (1u << bit));
    return tables;
}

namespace {

// The bytes that stop a run: a line break, and a lead byte some of whose
// characters may join a neighbour (with code points: only those that may be
// a line break). Continuation bytes never stop one.
std::array<bool, 256> MakeStoppingBytes(TTextUnit unit)
{
    std::array<bool, 256> stops{};
    const bool clusters = unit == TTextUnit::tuGrapheme;
    // Whether a code point of first … last is a line break or, with
    // clusters, may join a neighbour.
    const auto anyStops = [clusters](char32_t first, char32_t last) {
        for (char32_t code = first; code <= last; ++code) {
            if (IsLineBreak(code) ||
                (clusters && !detail::JoinsNothing(detail::PropertiesOf(code))))
                return true;
        }
        return false;
    };
    for (unsigned byte = 0; byte < 256; ++byte) {
        bool stop = false;
        if (byte < 0x80)
            stop = IsLineBreak(byte);
        else if (byte < 0xC0)
            stop = false;
        else if (byte < 0xC2 || byte >= 0xF5)
            stop = true; // never in valid UTF-8
        else if (byte < 0xE0)
            stop = anyStops(char32_t{byte & 0x1Fu} << 6, (char32_t{byte & 0x1Fu} << 6) + 0x3F);
        else if (byte < 0xF0)
            stop = anyStops(std::max<char32_t>(char32_t{byte & 0x0Fu} << 12, 0x800),
                            (char32_t{byte & 0x0Fu} << 12) + 0xFFF);
        else
            stop = clusters; // with clusters, emoji and the rest beyond the BMP go one by one
        stops[byte] = stop;
    }
    return stops;
}

} // namespace

const std::array<bool, 256> &StoppingBytes(TTextUnit unit)
{
    static const std::array<bool, 256> clusters = MakeStoppingBytes(TTextUnit::tuGrapheme);
    static const std::array<bool, 256> codePoints = MakeStoppingBytes(TTextUnit::tuCodePoint);
    return unit == TTextUnit::tuCodePoint ? codePoints : clusters;
}

const ByteSet &StoppingSet(TTextUnit unit)
{
    static const ByteSet clusters = MakeByteSet(StoppingBytes(TTextUnit::tuGrapheme));
    static const ByteSet codePoints = MakeByteSet(StoppingBytes(TTextUnit::tuCodePoint));
    return unit == TTextUnit::tuCodePoint ? codePoints : clusters;
}

namespace {

#if defined(VARNELO_HAS_VECTOR_BYTES)

// Thirty-two bytes at a time: the code points alternate between character
// and filler from the start of the run on, which the parity of the count of
// lead bytes tells for each byte at once. Pairs go up to the first character
// that is not plain or the first filler that is not allowed; the fillers are
// then taken out of fixed groups of eight bytes with one shuffle each.
__attribute__((target("avx2"))) RestoreRunResult
Restore(const RestoreRunInput &input, std::uint8_t *out, const ByteSet &stopSet, bool clusters)
{
    const __m256i stopHigh = vector::Broadcast(stopSet.high),
                  stopLow = vector::Broadcast(stopSet.low);
    const __m256i fillerHigh = vector::Broadcast(input.fillers->high);
    const __m256i fillerLow = vector::Broadcast(input.fillers->low);
    const __m256i belowLead = _mm256_set1_epi8(-64); // continuation bytes are below, as signed
    RestoreRunResult result;
    while (result.read + 32 <= input.size) {
        const std::uint8_t *const block = input.text + result.read;
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block));
        const auto leads =
            ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(belowLead, bytes)));
        // Bit j: an odd number of lead bytes up to and including byte j, so
        // that byte j belongs to a character (code points 0, 2, 4 …).
        std::uint32_t odd = leads;
        odd ^= odd << 1;
        odd ^= odd << 2;
        odd ^= odd << 4;
        odd ^= odd << 8;
        odd ^= odd << 16;
        const std::uint32_t characters = leads & odd;
        const std::uint32_t fillers = leads & ~odd;
        std::uint32_t bad = characters & vector::InSet(bytes, stopHigh, stopLow);
        while (bad != 0) {
            const auto at = static_cast<unsigned>(__builtin_ctz(bad));
            if (result.read + at + 4 > input.size || !IsPlainCharacter(block + at, clusters))
                break;
            bad &= bad - 1;
        }
        bad |= fillers & ~vector::InSet(bytes, fillerHigh, fillerLow);
        const std::uint32_t before = bad != 0 ? (1u << __builtin_ctz(bad)) - 1 : ~0u;
        // Allowed fillers are one byte: each one here is whole.
        const std::uint32_t taken = fillers & before;
        if (taken == 0)
            break;
        const auto length = static_cast<unsigned>(32 - __builtin_clz(taken));
        const std::uint32_t within = length == 32 ? ~0u : (1u << length) - 1;
        std::uint8_t *target = out + result.written;
        for (unsigned group = 0; group < length; group += 8) {
            const unsigned groupFillers = (taken >> group) & 0xFFu;
            const __m128i piece = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(block + group));
            _mm_storel_epi64(
                reinterpret_cast<__m128i *>(target),
                _mm_shuffle_epi8(piece, _mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                            vector::kCompactions.kept[groupFillers]))));
            target += 8 - static_cast<unsigned>(__builtin_popcount(groupFillers));
        }
        const auto last = static_cast<unsigned>(31 - __builtin_clz(characters & within));
        result.lastCharacter = result.read + last;
        result.lastCharacterIndex =
            result.codePoints +
            static_cast<unsigned>(__builtin_popcount(leads & ((1u << last) - 1)));
        result.codePoints += static_cast<unsigned>(__builtin_popcount(leads & within));
        result.written += length - static_cast<unsigned>(__builtin_popcount(taken));
        result.read += length;
    }
    return result;
}
#endif

} // namespace

#if defined(VARNELO_HAS_VECTOR_BYTES)
bool HasPlainRuns()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
    return has;
}

RestoreRunResult RestorePlainRun(const RestoreRunInput &input, std::uint8_t *out, TTextUnit unit)
{
    return Restore(input, out, StoppingSet(unit), unit != TTextUnit::tuCodePoint);
}
#else
bool HasPlainRuns()
{
    return false;
}

RestoreRunResult RestorePlainRun(const RestoreRunInput &, std::uint8_t *, TTextUnit)
{
    return {};
}
#endif

} // namespace varnelo::cli
