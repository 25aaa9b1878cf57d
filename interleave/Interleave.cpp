#include "interleave/Interleave.h"

#include "interleave/FillerStream.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
constexpr std::size_t kBlock = 8;

// The fillers of one block the slow way, when a word of it was rejected: the
// block's words in order, then further words from the stream.
__m128i BlockFillersOneByOne(std::uint64_t low, std::uint64_t high, const detail::KindTable &table,
                             detail::FillerStream &generator)
{
    alignas(16) char16_t fillers[kBlock];
    unsigned taken = 0;
    for (char16_t &filler : fillers) {
        do {
            const std::uint64_t source = taken < 4 ? low : high;
            const auto word =
                taken < kBlock ? static_cast<std::uint16_t>(source >> (16 * (taken % 4))) : generator.NextWord();
            ++taken;
            filler = detail::FillerStream::FillerFor(word, table);
        } while (filler == u'\0');
    }
    return _mm_load_si128(reinterpret_cast<const __m128i *>(fillers));
}

// Interleaves blocks of eight units, drawing their eight fillers at once.
// Stops at the first unit that needs care (a CR or a surrogate), which the
// caller handles; returns the number of input units consumed. Alphabets that
// are one run of characters skip the steps (Stepped = false).
template <bool Stepped>
std::size_t InterleavePlainBlocks(const char16_t *in, std::size_t count, char16_t *out,
                                  const detail::KindTable &table, detail::FillerStream &stream)
{
    const __m128i carriageReturn = _mm_set1_epi16(kCarriageReturn);
    const __m128i surrogateStart = _mm_set1_epi16(static_cast<short>(0xD800));
    const __m128i surrogateSpan = _mm_set1_epi16(0x7FF);
    const __m128i zero = _mm_setzero_si128();
    const __m128i size = _mm_set1_epi16(static_cast<short>(table.size));
    const __m128i threshold = _mm_set1_epi16(static_cast<short>(table.threshold));
    const __m128i base = _mm_set1_epi16(table.base);
    const __m128i firstStep = _mm_set1_epi16(table.firstStep);
    const __m128i firstDelta = _mm_set1_epi16(table.firstDelta);
    const __m128i secondStep = _mm_set1_epi16(table.secondStep);
    const __m128i secondDelta = _mm_set1_epi16(table.secondDelta);

    detail::FillerStream generator = stream; // in registers while the loop runs
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        const __m128i isCr = _mm_cmpeq_epi16(units, carriageReturn);
        const __m128i isSurrogate =
            _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(units, surrogateStart), surrogateSpan), zero);
        if (const int care = _mm_movemask_epi8(_mm_or_si128(isCr, isSurrogate))) {
            // The plain units before the first that needs care, one by one.
            const std::size_t plain = static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(care))) / 2;
            for (std::size_t k = 0; k < plain; ++k) {
                out[2 * (i + k)] = in[i + k];
                out[2 * (i + k) + 1] = generator.Filler(table);
            }
            i += plain;
            break;
        }

        std::uint64_t low = 0, high = 0;
        generator.NextEightWords(low, high);
        const __m128i words = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
        const __m128i accepted =
            _mm_cmpeq_epi16(_mm_subs_epu16(threshold, _mm_mullo_epi16(words, size)), zero);
        __m128i fillers;
        if (_mm_movemask_epi8(accepted) == 0xFFFF) {
            const __m128i index = _mm_mulhi_epu16(words, size);
            fillers = _mm_add_epi16(base, index);
            if constexpr (Stepped) {
                fillers =
                    _mm_add_epi16(fillers, _mm_and_si128(_mm_cmpgt_epi16(index, firstStep), firstDelta));
                fillers =
                    _mm_add_epi16(fillers, _mm_and_si128(_mm_cmpgt_epi16(index, secondStep), secondDelta));
            }
        } else {
            fillers = BlockFillersOneByOne(low, high, table, generator);
        }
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
                table.firstDelta != 0 || table.secondDelta != 0
                    ? InterleavePlainBlocks<true>(Input.data() + i, size - i, Out, table, generator)
                    : InterleavePlainBlocks<false>(Input.data() + i, size - i, Out, table, generator);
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
