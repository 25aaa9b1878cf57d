#include "cli/ValidPrefix.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define VARNELO_HAS_VECTOR_UTF8 1
#endif

namespace varnelo::cli {
namespace {

#if defined(VARNELO_HAS_VECTOR_UTF8)
// Steps back from `at` to the start of the character that holds the byte
// before it, if that character may still go on at `at`.
std::size_t BackToCharacterStart(const std::uint8_t *bytes, std::size_t start, std::size_t at)
{
    std::size_t back = at;
    while (back > start && at - back < 3 && (bytes[back - 1] & 0xC0) == 0x80)
        --back;
    if (back > start && bytes[back - 1] >= 0xC0)
        --back;
    return back == at || (bytes[back] & 0xC0) != 0xC0 ? at : back;
}

// Each table gives, per nibble, the errors a pair of neighbouring bytes may
// show: the high and low nibble of the first byte, the high nibble of the
// second. An error is present where all three agree.
constexpr std::uint8_t kTooShort = 1 << 0;     // a lead byte not followed by a continuation
constexpr std::uint8_t kTooLong = 1 << 1;      // a continuation after ASCII
constexpr std::uint8_t kOverlong3 = 1 << 2;    // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;     // F4 90.. and F5..
constexpr std::uint8_t kSurrogate = 1 << 4;    // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;    // C0, C1
constexpr std::uint8_t kTooLarge1000 = 1 << 6; // F5.. 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;    // F0 80..8F
constexpr std::uint8_t kTwoContinuations = 1 << 7;
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;

__attribute__((target("avx2"))) __m256i Lookup(__m256i nibbles, const std::uint8_t (&table)[16])
{
    return _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(table))),
        nibbles);
}

constexpr std::uint8_t kFirstHigh[16] = {kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTwoContinuations,
                                         kTwoContinuations,
                                         kTwoContinuations,
                                         kTwoContinuations,
                                         kTooShort | kOverlong2,
                                         kTooShort,
                                         kTooShort | kOverlong3 | kSurrogate,
                                         kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
constexpr std::uint8_t kFirstLow[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4,
                                        kCarry | kOverlong2,
                                        kCarry,
                                        kCarry,
                                        kCarry | kTooLarge,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000};
constexpr std::uint8_t kSecondHigh[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort};

// The block's bytes shifted by `n` (1 to 3) toward the end, the previous
// block's last bytes coming in at the start.
template <int n> __attribute__((target("avx2"))) __m256i Previous(__m256i block, __m256i before)
{
    return _mm256_alignr_epi8(block, _mm256_permute2x128_si256(before, block, 0x21), 16 - n);
}

__attribute__((target("avx2"))) std::size_t VectorPrefix(const std::uint8_t *bytes,
                                                         std::size_t size)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i zero = _mm256_setzero_si256();
    __m256i before = zero; // ASCII: the text starts with a character
    std::size_t at = 0;
    for (; at + 32 <= size; at += 32) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + at));
        const __m256i previous1 = Previous<1>(block, before);
        const __m256i special = _mm256_and_si256(
            _mm256_and_si256(
                Lookup(_mm256_and_si256(_mm256_srli_epi16(previous1, 4), nibble), kFirstHigh),
                Lookup(_mm256_and_si256(previous1, nibble), kFirstLow)),
            Lookup(_mm256_and_si256(_mm256_srli_epi16(block, 4), nibble), kSecondHigh));
        // Third and fourth bytes of a sequence must be continuations, and only they.
        const __m256i third = _mm256_subs_epu8(Previous<2>(block, before), _mm256_set1_epi8(0x60));
        const __m256i fourth = _mm256_subs_epu8(Previous<3>(block, before), _mm256_set1_epi8(0x70));
        const __m256i needed =
            _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(-128));
        if (!_mm256_testz_si256(_mm256_xor_si256(needed, special),
                                _mm256_xor_si256(needed, special)))
            break;
        before = block;
    }
    return at;
}
#endif

} // namespace

std::size_t ValidUtf8Prefix(const std::uint8_t *bytes, std::size_t size)
{
#if defined(VARNELO_HAS_VECTOR_UTF8)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2 && size >= 64)
        return BackToCharacterStart(bytes, 0, VectorPrefix(bytes, size));
#endif
    (void)bytes;
    (void)size;
    return 0;
}

} // namespace varnelo::cli
