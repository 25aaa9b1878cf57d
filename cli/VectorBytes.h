// Classifying 32 bytes at once with AVX2, and moving bytes about with
// shuffles, for the vector paths of the command line (internal to cli/; only
// on x86-64, behind a processor check: HasPlainRuns).
#pragma once

#include "cli/PlainRun.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>

#include <array>
#include <cstdint>

#define VARNELO_HAS_VECTOR_BYTES 1

namespace varnelo::cli::vector {

// A nibble table in both halves of a vector.
__attribute__((target("avx2"))) inline __m256i Broadcast(const std::array<std::uint8_t, 16> &table)
{
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(table.data())));
}

// The bits of 32 bytes that are in a set, given as Broadcast tables.
__attribute__((target("avx2"))) inline std::uint32_t InSet(__m256i bytes, __m256i high, __m256i low)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i inSet = _mm256_and_si256(
        _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)),
        _mm256_shuffle_epi8(low, _mm256_and_si256(bytes, nibble)));
    return ~static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(inSet, _mm256_setzero_si256())));
}

// The bits of 32 bytes that begin a code point (all but continuation bytes).
__attribute__((target("avx2"))) inline std::uint32_t LeadBits(__m256i bytes)
{
    const __m256i belowLead = _mm256_set1_epi8(-64); // continuation bytes are below, as signed
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(belowLead, bytes)));
}

__attribute__((target("avx2"))) inline __m256i Load(const std::uint8_t *bytes)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes));
}

// For each set of bytes among eight (bit j: byte j), the other bytes in
// order, as a byte shuffle: what is left when the set is taken out. 0x80
// takes nothing.
struct Compactions {
    std::uint8_t kept[256][16];
};

constexpr Compactions MakeCompactions()
{
    Compactions compactions{};
    for (unsigned set = 0; set < 256; ++set) {
        unsigned at = 0;
        for (unsigned j = 0; j < 8; ++j)
            if (((set >> j) & 1u) == 0)
                compactions.kept[set][at++] = static_cast<std::uint8_t>(j);
        for (; at < 16; ++at)
            compactions.kept[set][at] = 0x80;
    }
    return compactions;
}

inline constexpr Compactions kCompactions = MakeCompactions();

} // namespace varnelo::cli::vector
#endif
