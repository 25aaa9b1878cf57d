// Eight fillers at once with SSE2 (internal to the core): two draws give
// eight words, and vector arithmetic turns them into fillers. Rejected words
// come back as a mask for the caller to replace.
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

// The fillers of the eight words of the draws at `state` and the state after
// it, first in the lowest lane; `rejected` gets two bits set per lane whose
// word was rejected (its lane holds a filler to be replaced).
template <bool Stepped>
inline __m128i EightFillers(const VectorKind &kind, std::uint64_t state, int &rejected)
{
    const __m128i words = _mm_set_epi64x(static_cast<long long>(WyMix(state + kWyIncrement)),
                                         static_cast<long long>(WyMix(state)));
    const __m128i accepted = _mm_cmpeq_epi16(
        _mm_subs_epu16(kind.threshold, _mm_mullo_epi16(words, kind.size)), _mm_setzero_si128());
    rejected = ~_mm_movemask_epi8(accepted) & 0xFFFF;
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

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define VARNELO_HAS_WIDE_FILLERS 1

namespace varnelo::detail {

inline constexpr std::size_t kWideFillerBlock = 16;

// The same sixteen at a time with AVX2, for processors that have it
// (HasWideFillers): four draws give sixteen words.
struct WideKind {
    __attribute__((target("avx2"))) explicit WideKind(const KindTable &table)
        : size(_mm256_set1_epi16(static_cast<short>(table.size))),
          threshold(_mm256_set1_epi16(static_cast<short>(table.threshold))),
          base(_mm256_set1_epi16(table.base)), firstStep(_mm256_set1_epi16(table.firstStep)),
          firstDelta(_mm256_set1_epi16(table.firstDelta)),
          secondStep(_mm256_set1_epi16(table.secondStep)),
          secondDelta(_mm256_set1_epi16(table.secondDelta))
    {
    }
    __m256i size, threshold, base, firstStep, firstDelta, secondStep, secondDelta;
};

// The fillers of the sixteen words of the draws at `state` and the three
// states after it, first in the lowest lane; `rejected` gets two bits set
// per lane whose word was rejected.
template <bool Stepped>
__attribute__((target("avx2"))) inline __m256i SixteenFillers(const WideKind &kind,
                                                              std::uint64_t state, int &rejected)
{
    constexpr std::uint64_t step = kWyIncrement;
    const __m256i words = _mm256_set_epi64x(static_cast<long long>(WyMix(state + 3 * step)),
                                            static_cast<long long>(WyMix(state + 2 * step)),
                                            static_cast<long long>(WyMix(state + step)),
                                            static_cast<long long>(WyMix(state)));
    const __m256i accepted =
        _mm256_cmpeq_epi16(_mm256_subs_epu16(kind.threshold, _mm256_mullo_epi16(words, kind.size)),
                           _mm256_setzero_si256());
    rejected = ~_mm256_movemask_epi8(accepted);
    const __m256i index = _mm256_mulhi_epu16(words, kind.size);
    __m256i fillers = _mm256_add_epi16(kind.base, index);
    if constexpr (Stepped) {
        fillers = _mm256_add_epi16(
            fillers, _mm256_and_si256(_mm256_cmpgt_epi16(index, kind.firstStep), kind.firstDelta));
        fillers =
            _mm256_add_epi16(fillers, _mm256_and_si256(_mm256_cmpgt_epi16(index, kind.secondStep),
                                                       kind.secondDelta));
    }
    return fillers;
}

// Whether the processor has AVX2.
bool HasWideFillers();

} // namespace varnelo::detail
#endif

namespace varnelo::detail {

// Calls replace(lane) for each lane of a byte mask with two bits per
// 16-bit lane, lowest lane first.
template <typename Replace> inline void ForEachRejectedLane(int byteMask, Replace &&replace)
{
    auto mask = static_cast<unsigned>(byteMask);
    while (mask != 0) {
        const unsigned lane = static_cast<unsigned>(__builtin_ctz(mask)) / 2;
        mask &= ~(3u << (2 * lane));
        replace(lane);
    }
}

} // namespace varnelo::detail
