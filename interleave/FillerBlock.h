// Eight fillers at once with SSE2 (internal to the core): two 64-bit draws
// give eight 16-bit words; when all eight are accepted the fillers come from
// vector arithmetic, otherwise one by one from the same words in order.
#pragma once

#include "interleave/FillerStream.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace varnelo::detail {

inline constexpr std::size_t kFillerBlock = 8;

// A kind's table spread over the eight lanes.
struct VectorKind {
    explicit VectorKind(const KindTable &table)
        : size(_mm_set1_epi16(static_cast<short>(table.size))),
          threshold(_mm_set1_epi16(static_cast<short>(table.threshold))),
          base(_mm_set1_epi16(table.base)), firstStep(_mm_set1_epi16(table.firstStep)),
          firstDelta(_mm_set1_epi16(table.firstDelta)),
          secondStep(_mm_set1_epi16(table.secondStep)),
          secondDelta(_mm_set1_epi16(table.secondDelta))
    {
    }
    __m128i size, threshold, base, firstStep, firstDelta, secondStep, secondDelta;
};

// The fillers of some draws the slow way, when one of their words was
// rejected: four fillers a draw, from the draws' words in order and then
// further words from the stream.
inline void FillersOneByOne(const std::uint64_t *draws, std::size_t drawCount,
                            const KindTable &table, FillerStream &generator, char16_t *fillers)
{
    const std::size_t words = 4 * drawCount; // as many words as fillers
    std::size_t taken = 0;
    for (std::size_t i = 0; i < words; ++i) {
        do {
            const auto word =
                taken < words ? static_cast<std::uint16_t>(draws[taken / 4] >> (16 * (taken % 4)))
                              : generator.NextWord();
            ++taken;
            fillers[i] = FillerStream::FillerFor(word, table);
        } while (fillers[i] == u'\0');
    }
}

inline __m128i BlockFillersOneByOne(std::uint64_t low, std::uint64_t high, const KindTable &table,
                                    FillerStream &generator)
{
    const std::uint64_t draws[2] = {low, high};
    alignas(16) char16_t fillers[kFillerBlock];
    FillersOneByOne(draws, 2, table, generator, fillers);
    return _mm_load_si128(reinterpret_cast<const __m128i *>(fillers));
}

// The next eight fillers of the stream, first in the lowest lane.
template <bool Stepped>
inline __m128i NextEightFillers(const VectorKind &kind, const KindTable &table,
                                FillerStream &generator)
{
    std::uint64_t low = 0, high = 0;
    generator.NextEightWords(low, high);
    const __m128i words = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
    const __m128i zero = _mm_setzero_si128();
    const __m128i accepted =
        _mm_cmpeq_epi16(_mm_subs_epu16(kind.threshold, _mm_mullo_epi16(words, kind.size)), zero);
    if (_mm_movemask_epi8(accepted) != 0xFFFF)
        return BlockFillersOneByOne(low, high, table, generator);
    const __m128i index = _mm_mulhi_epu16(words, kind.size);
    __m128i fillers = _mm_add_epi16(kind.base, index);
    if constexpr (Stepped) {
        fillers = _mm_add_epi16(
            fillers, _mm_and_si128(_mm_cmpgt_epi16(index, kind.firstStep), kind.firstDelta));
        fillers = _mm_add_epi16(
            fillers, _mm_and_si128(_mm_cmpgt_epi16(index, kind.secondStep), kind.secondDelta));
    }
    return fillers;
}

} // namespace varnelo::detail
#endif
