#include "interleave/Interleave.h"

#include "interleave/FillerBlock.h"
#include "interleave/FillerStream.h"

#include <algorithm>
#include <cstdint>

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
