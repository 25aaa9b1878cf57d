#include "cli/PlainRun.h"

#include "interleave/GraphemeBreak.h"
#include "interleave/LineBreak.h"
#include "interleave/Utf8.h"

#include <algorithm>
#include <array>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define VARNELO_HAS_PLAIN_RUNS 1
#endif

namespace varnelo::cli {
#if defined(VARNELO_HAS_PLAIN_RUNS)
namespace {

// The bytes that stop a run: a line break, and a lead byte some of whose
// characters may join a neighbour (with code points: only those that may be
// a line break). Continuation bytes never stop one.
std::array<bool, 256> StoppingBytes(TTextUnit unit)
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
#endif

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

#if defined(VARNELO_HAS_PLAIN_RUNS)
const ByteSet &StoppingTables(TTextUnit unit)
{
    static const ByteSet clusters = MakeByteSet(StoppingBytes(TTextUnit::tuGrapheme));
    static const ByteSet codePoints = MakeByteSet(StoppingBytes(TTextUnit::tuCodePoint));
    return unit == TTextUnit::tuCodePoint ? codePoints : clusters;
}

// For each set of character ends among eight bytes (bit j: byte j ends a
// character), where each output byte comes from: the eight input bytes in
// order, each end followed by the next filler; 0x80 takes nothing. Bytes
// after the last end that a run does not take are written too, past what it
// counts as written, where the next write goes.
struct Shuffles {
    std::uint8_t text[256][16];
    std::uint8_t fillers[256][16];
};

constexpr Shuffles MakeShuffles()
{
    Shuffles shuffles{};
    for (unsigned ends = 0; ends < 256; ++ends) {
        unsigned at = 0, filler = 0;
        for (unsigned j = 0; j < 8; ++j) {
            shuffles.text[ends][at] = static_cast<std::uint8_t>(j);
            shuffles.fillers[ends][at++] = 0x80;
            if ((ends >> j) & 1u) {
                shuffles.text[ends][at] = 0x80;
                shuffles.fillers[ends][at++] = static_cast<std::uint8_t>(filler++);
            }
        }
        for (; at < 16; ++at) {
            shuffles.text[ends][at] = 0x80;
            shuffles.fillers[ends][at] = 0x80;
        }
    }
    return shuffles;
}

// Whether the whole character at bytes, whose lead byte stops a run, joins
// nothing after all: the lead byte's table speaks for all its characters, and
// most of those behind a stopping lead byte (a fullwidth comma, an
// ideographic full stop, a dash) are plain.
bool IsPlainCharacter(const std::uint8_t *bytes, bool clusters)
{
    const std::uint8_t lead = bytes[0];
    if (lead < 0xC2 || lead >= 0xF5)
        return false;
    const char32_t code = DecodeUtf8(bytes);
    return !IsLineBreak(code) && (!clusters || detail::JoinsNothing(detail::PropertiesOf(code)));
}

constexpr bool IsCrOrLf(std::uint8_t byte)
{
    return byte == kCarriageReturn || byte == kLineFeed;
}

constexpr Shuffles kShuffles = MakeShuffles();

// Thirty-two bytes are classified at once, and the stopping lead bytes among
// them are looked at one by one, up to the first character that really stops
// the run. The characters before it (with clusters, before the one ahead of
// it) are written out in four fixed groups of eight bytes, each with one
// shuffle of the text and one of the fillers; the groups depend on each other
// only through the count of ends before them, so they overlap in the processor.
__attribute__((target("avx2"))) PlainRunResult Interleave(const PlainRunInput &input,
                                                          std::uint8_t *out, const ByteSet &tables,
                                                          bool clusters, bool dropLineBreaks)
{
    const __m256i high = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(tables.high.data())));
    const __m256i low = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(tables.low.data())));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i belowLead = _mm256_set1_epi8(-64); // continuation bytes are below, as signed
    const __m256i zero = _mm256_setzero_si256();
    const std::uint8_t *const text = input.text;
    PlainRunResult result;
    while (result.read + 32 <= input.size &&
           input.fillersLeft - result.fillers >= kPlainRunFillers) {
        const std::uint8_t *const block = text + result.read;
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block));
        const auto continuation =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(belowLead, bytes)));
        const __m256i inSet = _mm256_and_si256(
            _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)),
            _mm256_shuffle_epi8(low, _mm256_and_si256(bytes, nibble)));
        auto stops =
            ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(inSet, zero)));
        // A stopping lead byte whose character is whole within the input and
        // plain stops nothing.
        while (stops != 0) {
            const auto at = static_cast<unsigned>(__builtin_ctz(stops));
            if (result.read + at + 4 > input.size || !IsPlainCharacter(block + at, clusters))
                break;
            stops &= stops - 1;
        }
        const int firstStop = stops != 0 ? __builtin_ctz(stops) : 32;
        // A character may go if it ends before the first stop, and with
        // clusters also the byte after it is no stop. Byte 31 may end a
        // character only if byte 32 says so, which is not looked at.
        int limit = std::min(clusters ? firstStop - 1 : firstStop, 31);
        // Where reading goes on: past the run, and past CRs and LFs that are
        // dropped when the character after them is plain, so that the
        // characters on both sides are neighbours that do not join.
        unsigned resume = 0;
        if (dropLineBreaks && firstStop < 32 && IsCrOrLf(block[firstStop])) {
            auto after = static_cast<unsigned>(firstStop);
            while (after < 32 && IsCrOrLf(block[after]))
                ++after;
            if (after < 32 &&
                (((stops >> after) & 1u) == 0 || (result.read + after + 4 <= input.size &&
                                                  IsPlainCharacter(block + after, clusters)))) {
                limit = firstStop;
                resume = after;
            }
        }
        const std::uint32_t ends = ~(continuation >> 1);
        const std::uint32_t take = limit > 0 ? ends & ((1u << limit) - 1) : 0;
        if (take == 0)
            break;
        const auto length = static_cast<unsigned>(32 - __builtin_clz(take));
        std::uint8_t *target = out + result.written;
        const std::uint8_t *fillers = input.fillers + result.fillers;
        for (unsigned group = 0; group < length; group += 8) {
            const unsigned groupEnds = (take >> group) & 0xFFu;
            const __m128i piece = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(block + group));
            const __m128i drawn = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(fillers));
            const __m128i merged = _mm_or_si128(
                _mm_shuffle_epi8(piece, _mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                            kShuffles.text[groupEnds]))),
                _mm_shuffle_epi8(drawn, _mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                            kShuffles.fillers[groupEnds]))));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(target), merged);
            const auto count = static_cast<unsigned>(__builtin_popcount(groupEnds));
            target += 8 + count;
            fillers += count;
        }
        const auto count = static_cast<unsigned>(__builtin_popcount(take));
        result.read += std::max(length, resume);
        result.written += length + count;
        result.fillers += count;
    }
    return result;
}

// For each set of fillers among eight bytes (bit j: byte j is one), the
// other bytes in order; 0x80 takes nothing.
struct Gathers {
    std::uint8_t kept[256][16];
};

constexpr Gathers MakeGathers()
{
    Gathers gathers{};
    for (unsigned fillers = 0; fillers < 256; ++fillers) {
        unsigned at = 0;
        for (unsigned j = 0; j < 8; ++j)
            if (((fillers >> j) & 1u) == 0)
                gathers.kept[fillers][at++] = static_cast<std::uint8_t>(j);
        for (; at < 16; ++at)
            gathers.kept[fillers][at] = 0x80;
    }
    return gathers;
}

constexpr Gathers kGathers = MakeGathers();

// A nibble table in both halves of a vector.
__attribute__((target("avx2"))) inline __m256i Broadcast(const std::array<std::uint8_t, 16> &table)
{
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(table.data())));
}

// The bits of 32 bytes that are in a set.
__attribute__((target("avx2"))) inline std::uint32_t InSet(__m256i bytes, __m256i high, __m256i low)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i inSet = _mm256_and_si256(
        _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)),
        _mm256_shuffle_epi8(low, _mm256_and_si256(bytes, nibble)));
    return ~static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(inSet, _mm256_setzero_si256())));
}

// Thirty-two bytes at a time: the code points alternate between character
// and filler from the start of the run on, which the parity of the count of
// lead bytes tells for each byte at once. Pairs go up to the first character
// that is not plain or the first filler that is not allowed; the fillers are
// then taken out of fixed groups of eight bytes with one shuffle each.
__attribute__((target("avx2"))) RestoreRunResult
Restore(const RestoreRunInput &input, std::uint8_t *out, const ByteSet &stopSet, bool clusters)
{
    const __m256i stopHigh = Broadcast(stopSet.high), stopLow = Broadcast(stopSet.low);
    const __m256i fillerHigh = Broadcast(input.fillers->high);
    const __m256i fillerLow = Broadcast(input.fillers->low);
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
        std::uint32_t bad = characters & InSet(bytes, stopHigh, stopLow);
        while (bad != 0) {
            const auto at = static_cast<unsigned>(__builtin_ctz(bad));
            if (result.read + at + 4 > input.size || !IsPlainCharacter(block + at, clusters))
                break;
            bad &= bad - 1;
        }
        bad |= fillers & ~InSet(bytes, fillerHigh, fillerLow);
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
                                            kGathers.kept[groupFillers]))));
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

#if defined(VARNELO_HAS_PLAIN_RUNS)
bool HasPlainRuns()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

PlainRunResult InterleavePlainRun(const PlainRunInput &input, std::uint8_t *out, TTextUnit unit,
                                  bool dropLineBreaks)
{
    return Interleave(input, out, StoppingTables(unit), unit != TTextUnit::tuCodePoint,
                      dropLineBreaks);
}

RestoreRunResult RestorePlainRun(const RestoreRunInput &input, std::uint8_t *out, TTextUnit unit)
{
    return Restore(input, out, StoppingTables(unit), unit != TTextUnit::tuCodePoint);
}
#else
bool HasPlainRuns()
{
    return false;
}

PlainRunResult InterleavePlainRun(const PlainRunInput &, std::uint8_t *, TTextUnit, bool)
{
    return {};
}

RestoreRunResult RestorePlainRun(const RestoreRunInput &, std::uint8_t *, TTextUnit)
{
    return {};
}
#endif

} // namespace varnelo::cli
