#include "interleave/Interleave.h"

#include "interleave/FillerBlock.h"
#include "interleave/FillerStream.h"

#include <algorithm>
#include <cstdint>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace varnelo {
namespace {

constexpr char16_t kCarriageReturn = u'\r';
constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kLineSeparator = u'\u2028';
constexpr char16_t kParagraphSeparator = u'\u2029';

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool IsCrLfAt(std::u16string_view text, std::size_t at)
{
    return at + 1 < text.size() && text[at] == kCarriageReturn && text[at + 1] == kLineFeed;
}

#if defined(__SSE2__)
constexpr std::size_t kBlock = detail::kFillerBlock;

// Interleaves blocks of eight units, drawing their eight fillers at once.
// Stops at the first unit that needs care (a CR or a surrogate), which the
// caller handles; returns the number of input units consumed.
template <bool Stepped>
std::size_t InterleavePlainBlocks(const char16_t *in, std::size_t count, char16_t *out,
                                  const detail::KindTable &table, detail::FillerStream &stream)
{
    const __m128i carriageReturn = _mm_set1_epi16(kCarriageReturn);
    const __m128i surrogateStart = _mm_set1_epi16(static_cast<short>(0xD800));
    const __m128i surrogateSpan = _mm_set1_epi16(0x7FF);
    const __m128i zero = _mm_setzero_si128();
    const detail::VectorKind kind(table);

    detail::FillerStream generator = stream; // in registers while the loop runs
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        const __m128i isCr = _mm_cmpeq_epi16(units, carriageReturn);
        const __m128i isSurrogate = _mm_cmpeq_epi16(
            _mm_subs_epu16(_mm_sub_epi16(units, surrogateStart), surrogateSpan), zero);
        if (const int care = _mm_movemask_epi8(_mm_or_si128(isCr, isSurrogate))) {
            // The plain units before the first that needs care, one by one.
            const std::size_t plain =
                static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(care))) / 2;
            for (std::size_t k = 0; k < plain; ++k) {
                out[2 * (i + k)] = in[i + k];
                out[2 * (i + k) + 1] = generator.Filler(table);
            }
            i += plain;
            break;
        }
        const __m128i fillers = detail::NextEightFillers<Stepped>(kind, table, generator);
        __m128i *const target = reinterpret_cast<__m128i *>(out + 2 * i);
        _mm_storeu_si128(target, _mm_unpacklo_epi16(units, fillers));
        _mm_storeu_si128(target + 1, _mm_unpackhi_epi16(units, fillers));
    }
    stream = generator;
    return i;
}
#endif

#if defined(__GNUC__) && defined(__x86_64__)
#define VARNELO_HAS_AVX2_PATH 1
constexpr std::size_t kWideBlock = 16;

// The same as InterleavePlainBlocks, sixteen units at a time with AVX2, for
// processors that have it: four draws give the sixteen words, in the order
// the eight-unit path and the one-by-one path take them.
template <bool Stepped>
__attribute__((target("avx2"))) std::size_t
InterleavePlainWideBlocks(const char16_t *in, std::size_t count, char16_t *out,
                          const detail::KindTable &table, detail::FillerStream &stream)
{
    const __m256i carriageReturn = _mm256_set1_epi16(kCarriageReturn);
    const __m256i surrogateStart = _mm256_set1_epi16(static_cast<short>(0xD800));
    const __m256i surrogateSpan = _mm256_set1_epi16(0x7FF);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i size = _mm256_set1_epi16(static_cast<short>(table.size));
    const __m256i threshold = _mm256_set1_epi16(static_cast<short>(table.threshold));
    const __m256i base = _mm256_set1_epi16(table.base);
    const __m256i firstStep = _mm256_set1_epi16(table.firstStep);
    const __m256i firstDelta = _mm256_set1_epi16(table.firstDelta);
    const __m256i secondStep = _mm256_set1_epi16(table.secondStep);
    const __m256i secondDelta = _mm256_set1_epi16(table.secondDelta);

    detail::FillerStream generator = stream; // in registers while the loop runs
    std::size_t i = 0;
    for (; i + kWideBlock <= count; i += kWideBlock) {
        const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
        const __m256i care = _mm256_or_si256(
            _mm256_cmpeq_epi16(units, carriageReturn),
            _mm256_cmpeq_epi16(
                _mm256_subs_epu16(_mm256_sub_epi16(units, surrogateStart), surrogateSpan), zero));
        if (_mm256_movemask_epi8(care) != 0)
            break; // the eight-unit path takes care of it
        std::uint64_t draws[4];
        generator.NextEightWords(draws[0], draws[1]);
        generator.NextEightWords(draws[2], draws[3]);
        const __m256i words =
            _mm256_set_epi64x(static_cast<long long>(draws[3]), static_cast<long long>(draws[2]),
                              static_cast<long long>(draws[1]), static_cast<long long>(draws[0]));
        const __m256i accepted =
            _mm256_cmpeq_epi16(_mm256_subs_epu16(threshold, _mm256_mullo_epi16(words, size)), zero);
        __m256i fillers;
        if (_mm256_movemask_epi8(accepted) == -1) {
            const __m256i index = _mm256_mulhi_epu16(words, size);
            fillers = _mm256_add_epi16(base, index);
            if constexpr (Stepped) {
                fillers = _mm256_add_epi16(
                    fillers, _mm256_and_si256(_mm256_cmpgt_epi16(index, firstStep), firstDelta));
                fillers = _mm256_add_epi16(
                    fillers, _mm256_and_si256(_mm256_cmpgt_epi16(index, secondStep), secondDelta));
            }
        } else {
            alignas(32) char16_t oneByOne[kWideBlock];
            detail::FillersOneByOne(draws, 4, table, generator, oneByOne);
            fillers = _mm256_load_si256(reinterpret_cast<const __m256i *>(oneByOne));
        }
        // unpack works within 128-bit halves; the permutes put the halves in order.
        const __m256i low = _mm256_unpacklo_epi16(units, fillers);
        const __m256i high = _mm256_unpackhi_epi16(units, fillers);
        __m256i *const target = reinterpret_cast<__m256i *>(out + 2 * i);
        _mm256_storeu_si256(target, _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(target + 1, _mm256_permute2x128_si256(low, high, 0x31));
    }
    stream = generator;
    return i;
}

bool HasAvx2()
{
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2;
}
#endif

} // namespace

std::size_t InterleaveInto(std::u16string_view Input, TSuffixKind Kind, char16_t *Out)
{
    detail::FillerStream &generator = detail::ProcessGenerator();
    const detail::KindTable &table = detail::TableFor(Kind);
    char16_t *const start = Out;
    const std::size_t size = Input.size();
    std::size_t i = 0;
    while (i < size) {
#if defined(__SSE2__)
#if defined(VARNELO_HAS_AVX2_PATH)
        if (i + kWideBlock <= size && HasAvx2()) {
            const std::size_t done =
                table.Stepped() ? InterleavePlainWideBlocks<true>(Input.data() + i, size - i, Out,
                                                                  table, generator)
                                : InterleavePlainWideBlocks<false>(Input.data() + i, size - i, Out,
                                                                   table, generator);
            i += done;
            Out += 2 * done;
            if (i == size)
                break;
        }
#endif
        if (i + kBlock <= size) {
            const std::size_t done =
                table.Stepped()
                    ? InterleavePlainBlocks<true>(Input.data() + i, size - i, Out, table, generator)
                    : InterleavePlainBlocks<false>(Input.data() + i, size - i, Out, table,
                                                   generator);
            i += done;
            Out += 2 * done;
            if (i == size)
                break;
        }
#endif
        // One character on its own: a CR LF to drop, a CR, a surrogate, or a
        // unit of the last few.
        if (IsCrLfAt(Input, i)) {
            i += 2;
            continue;
        }
        const char16_t unit = Input[i];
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

std::size_t DropLineBreaksInto(std::u16string_view Text, char16_t *Out)
{
    const char16_t *const in = Text.data();
    const std::size_t size = Text.size();
    char16_t *const start = Out;
#if defined(__SSE2__)
    const __m128i carriageReturn = _mm_set1_epi16(kCarriageReturn);
    const __m128i lineFeed = _mm_set1_epi16(kLineFeed);
    const __m128i separatorBase = _mm_set1_epi16(static_cast<short>(kLineSeparator));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
#endif
    std::size_t i = 0;
    while (i < size) {
#if defined(__SSE2__)
        // Eight units at a time while none of them is a line break.
        for (; i + 8 <= size; i += 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
            const __m128i breaks = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi16(units, carriageReturn),
                             _mm_cmpeq_epi16(units, lineFeed)),
                _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(units, separatorBase), one), zero));
            if (_mm_movemask_epi8(breaks) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(Out), units);
            Out += 8;
        }
#endif
        // A block with a line break, or the last few units, one by one.
        for (const std::size_t stop = std::min(size, i + 8); i < stop; ++i) {
            const char16_t unit = in[i];
            if (unit != kCarriageReturn && unit != kLineFeed && unit != kLineSeparator &&
                unit != kParagraphSeparator)
                *Out++ = unit;
        }
    }
    return static_cast<std::size_t>(Out - start);
}

std::u16string DropLineBreaks(std::u16string_view Text)
{
    std::u16string kept(Text.size(), u'\0');
    kept.resize(DropLineBreaksInto(Text, kept.data()));
    return kept;
}

} // namespace varnelo
