#include "cli/PlainRun.h"

#include "interleave/GraphemeBreak.h"
#include "interleave/LineBreak.h"

#include <algorithm>
#include <array>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define VARNELO_HAS_PLAIN_RUNS 1
#endif

namespace varnelo::cli {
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

// A set of bytes as two 16-entry tables for byte shuffles: a byte is in the
// set if the entry of its high nibble and that of its low nibble share a bit.
// Each bit stands for one set of low nibbles; eight are enough for these
// sets, and a ninth would be merged into "every low nibble", which only
// stops more runs.
struct NibbleTables {
    std::array<std::uint8_t, 16> high{};
    std::array<std::uint8_t, 16> low{};
};

NibbleTables TablesFor(const std::array<bool, 256> &set)
{
    std::array<std::uint16_t, 16> rows{};
    for (unsigned byte = 0; byte < 256; ++byte)
        if (set[byte])
            rows[byte >> 4] = static_cast<std::uint16_t>(rows[byte >> 4] | (1u << (byte & 15)));
    std::array<std::uint16_t, 8> distinct{};
    std::size_t count = 0;
    NibbleTables tables;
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

const NibbleTables &StoppingTables(TTextUnit unit)
{
    static const NibbleTables clusters = TablesFor(StoppingBytes(TTextUnit::tuGrapheme));
    static const NibbleTables codePoints = TablesFor(StoppingBytes(TTextUnit::tuCodePoint));
    return unit == TTextUnit::tuCodePoint ? codePoints : clusters;
}

// For each set of character ends among eight bytes (bit j: byte j ends a
// character), where each output byte comes from: the input bytes up to the
// last end, each end followed by the next filler; 0x80 takes nothing.
struct Shuffles {
    std::uint8_t text[256][16];
    std::uint8_t fillers[256][16];
};

constexpr Shuffles MakeShuffles()
{
    Shuffles shuffles{};
    for (unsigned ends = 0; ends < 256; ++ends) {
        unsigned last = 0;
        for (unsigned j = 0; j < 8; ++j)
            if ((ends >> j) & 1u)
                last = j + 1;
        unsigned at = 0, filler = 0;
        for (unsigned j = 0; j < last; ++j) {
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

#if defined(VARNELO_HAS_PLAIN_RUNS)
constexpr Shuffles kShuffles = MakeShuffles();

// Thirty-two bytes are classified at once; then, eight bytes at a time from
// wherever the last character ended, the characters that end in those eight
// and are followed by a byte that does not stop the run are written out with
// one shuffle of the text and one of the fillers.
__attribute__((target("avx2"))) PlainRunResult
Interleave(const PlainRunInput &input, std::uint8_t *out, const NibbleTables &tables, bool clusters)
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
    bool going = true;
    while (going && result.read + 32 <= input.size) {
        const __m256i bytes =
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + result.read));
        const auto continuation =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(belowLead, bytes)));
        const __m256i inSet = _mm256_and_si256(
            _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)),
            _mm256_shuffle_epi8(low, _mm256_and_si256(bytes, nibble)));
        const auto stops =
            ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(inSet, zero)));
        unsigned at = 0; // within the 32 bytes; the ninth byte after it is among them
        while (at <= 23) {
            if (input.fillersLeft - result.fillers < 8) {
                going = false;
                break;
            }
            const std::uint32_t ends = ~(continuation >> (at + 1)) & 0xFFu;
            const std::uint32_t ahead = stops >> at;
            const int firstStop = ahead != 0 ? __builtin_ctz(ahead) : static_cast<int>(32 - at);
            // A character may go if it ends before the first stop, and with
            // clusters also the byte after it is no stop.
            const int limit = std::min(clusters ? firstStop - 1 : firstStop, 8);
            const std::uint32_t take = limit > 0 ? ends & ((1u << limit) - 1) : 0;
            if (take == 0) {
                going = false;
                break;
            }
            const auto length = static_cast<unsigned>(32 - __builtin_clz(take));
            const auto count = static_cast<unsigned>(__builtin_popcount(take));
            const __m128i piece =
                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(text + result.read + at));
            const __m128i fillers =
                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(input.fillers + result.fillers));
            const __m128i merged = _mm_or_si128(
                _mm_shuffle_epi8(piece, _mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                            kShuffles.text[take]))),
                _mm_shuffle_epi8(fillers, _mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                              kShuffles.fillers[take]))));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + result.written), merged);
            result.written += length + count;
            result.fillers += count;
            at += length;
        }
        result.read += at;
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

PlainRunResult InterleavePlainRun(const PlainRunInput &input, std::uint8_t *out, TTextUnit unit)
{
    return Interleave(input, out, StoppingTables(unit), unit != TTextUnit::tuCodePoint);
}
#else
bool HasPlainRuns()
{
    return false;
}

PlainRunResult InterleavePlainRun(const PlainRunInput &, std::uint8_t *, TTextUnit)
{
    return {};
}
#endif

} // namespace varnelo::cli
