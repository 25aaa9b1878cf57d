/*
 * Draws random fillers and numbers for the whole process from one generator, which is seeded from
 * the clocks and the system's entropy when first used. Each kind of filler has a constant table
 * giving its alphabet and the steps by which vector code can compute the same characters. The bulk
 * functions share one template that moves the stream to the start of a draw, writes blocks of
 * sixteen and eight where the processor allows, and finishes one by one. Vector loops advance a
 * local copy of the stream's position, so they must hand it back with ContinueAt before anything
 * else draws.
 */
#include "interleave/RandomSources.h"

#include "interleave/FillerBlock.h"
#include "interleave/FillerStream.h"

#include <chrono>
#include <random>
#include <utility>

namespace varnelo {
namespace detail {

#if defined(VARNELO_HAS_WIDE_FILLERS)
bool HasWideFillers()
{
    // Asked once and kept. DrawWide is compiled for AVX2 whatever the build targets, so it must be
    // reached only after this has returned true.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

namespace {

// The default steps of 0x7fff are the largest int16 value, so no index is greater and the deltas
// never apply: the alphabet is then one unbroken run from base.
constexpr KindTable MakeTable(std::u16string_view alphabet, char16_t base,
                              std::int16_t firstStep = 0x7fff, std::int16_t firstDelta = 0,
                              std::int16_t secondStep = 0x7fff, std::int16_t secondDelta = 0)
{
    const auto size = static_cast<std::uint16_t>(alphabet.size());
    // 65536 % size is what remains when the 16-bit values are shared evenly among the fillers: 6
    // for ten digits, 16 for 26 letters and also 16 for 36 characters.
    return {alphabet.data(),
            size,
            static_cast<std::uint16_t>(65536u % size),
            static_cast<std::int16_t>(base),
            firstStep,
            firstDelta,
            secondStep,
            secondDelta};
}

// The vector path's arithmetic must spell out the same alphabet.
constexpr bool ArithmeticMatches(const KindTable &table)
{
    for (std::int16_t index = 0; index < static_cast<std::int16_t>(table.size); ++index) {
        int filler = table.base + index;
        filler += index > table.firstStep ? table.firstDelta : 0;
        filler += index > table.secondStep ? table.secondDelta : 0;
        if (filler != table.alphabet[index])
            return false;
    }
    return true;
}

// TableFor picks these by position, so their order matters. In the last one the deltas are -10 and
// 48 and add up: index 9 gives 49 + 9 - 10 = 48, '0'; index 10 gives 49 + 10 - 10 + 48 = 97, 'a'.
constexpr KindTable kTables[] = {
    MakeTable(u"0123456789", u'0'),
    MakeTable(u"abcdefghijklmnopqrstuvwxyz", u'a'),
    MakeTable(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", u'A'),
    // "1" … "9", then "0" (index 9), then "a" … "z" (index 10 on).
    MakeTable(u"1234567890abcdefghijklmnopqrstuvwxyz", u'1', 8, '0' - ('1' + 9), 9,
              ('a' - 10) - '0' + 9),
};
// Checked at compile time, so an alphabet edited without its steps does not build. A new table
// needs its own term here.
static_assert(ArithmeticMatches(kTables[0]) && ArithmeticMatches(kTables[1]) &&
              ArithmeticMatches(kTables[2]) && ArithmeticMatches(kTables[3]));

// The SplitMix64 step. Every operation in it can be undone, so different inputs always give
// different results.
std::uint64_t SplitMix(std::uint64_t value)
{
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// Clock and OS entropy mixed, so that two runs started at once still differ.
std::uint64_t StartupSeed()
{
    std::uint64_t seed = SplitMix(
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    seed = SplitMix(seed ^ static_cast<std::uint64_t>(
                               std::chrono::steady_clock::now().time_since_epoch().count()));
    try {
        std::random_device device;
        // If the device throws, the assignment does not happen and seed keeps the value mixed from
        // the clocks.
        seed = SplitMix(seed ^ ((static_cast<std::uint64_t>(device()) << 32) | device()));
    } catch (...) {
        // No entropy source: the clocks alone still differ between runs.
    }
    return seed;
}

} // namespace

const KindTable &TableFor(TSuffixKind kind)
{
    switch (kind) {
    case TSuffixKind::skLowerLetter:
        return kTables[1];
    case TSuffixKind::skUpperLetter:
        return kTables[2];
    case TSuffixKind::skDigitOrLetter:
        return kTables[3];
    case TSuffixKind::skDigit:
        break;
    }
    return kTables[0]; // also any value outside the enumeration
}

FillerStream &ProcessGenerator()
{
    static FillerStream generator(StartupSeed());
    return generator;
}

} // namespace detail

std::int32_t RandomInRange(std::int32_t From, std::int32_t To)
{
    if (From > To)
        std::swap(From, To);
    // Widened to 64 bits before subtracting, because the full int32 range spans 2^32 values, which
    // 32 bits cannot hold. Both ends count: 5 and 2 are swapped and give a span of 4.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(To) - From) + 1;
    return static_cast<std::int32_t>(
        From + static_cast<std::int64_t>(detail::ProcessGenerator().Below(span)));
}

std::u16string RandomSuffix(TSuffixKind Kind)
{
    return std::u16string(1, detail::ProcessGenerator().Filler(detail::TableFor(Kind)));
}

std::u16string RandomLowerLetter()
{
    return RandomSuffix(TSuffixKind::skLowerLetter);
}

std::u16string RandomUpperLetter()
{
    return RandomSuffix(TSuffixKind::skUpperLetter);
}

std::u16string RandomDigitOrLetter()
{
    return RandomSuffix(TSuffixKind::skDigitOrLetter);
}

namespace {

#if defined(VARNELO_HAS_WIDE_FILLERS)
// Sixteen fillers at a time from four draws, from draw `word / 4` on, into
// units of either width; returns how many.
template <bool Stepped, typename Unit>
__attribute__((target("avx2"))) std::size_t
DrawWide(const detail::KindTable &table, detail::FillerStream &stream, Unit *Out, std::size_t Count)
{
    const detail::WideKind kind(table);
    std::uint64_t word = stream.NextWord();
    // Dividing by 4 drops any remainder, so the stream must stand on a draw's first word here;
    // DrawInto sees to that beforehand.
    std::uint64_t state = stream.Words().StateOfDraw(word / 4);
    std::size_t i = 0;
    for (; i + detail::kWideFillerBlock <= Count; i += detail::kWideFillerBlock,
                                                  word += detail::kWideFillerBlock,
                                                  state += 4 * detail::kWyIncrement) {
        int rejected = 0;
        const __m256i fillers = detail::SixteenFillers<Stepped>(kind, state, rejected);
        if constexpr (sizeof(Unit) == 1) {
            // packus works within 128-bit halves: the low eight of each.
            const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(fillers),
                                                   _mm256_extracti128_si256(fillers, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(Out + i), bytes);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out + i), fillers);
        }
        // The block is stored first and its rejected lanes are overwritten afterwards.
        // Replacements do not move word, which advances by sixteen however many lanes were
        // rejected.
        if (rejected != 0)
            detail::ForEachRejectedLane(rejected, [&](unsigned lane) {
                Out[i + lane] = static_cast<Unit>(stream.Replacement(table));
            });
    }
    // Returns the position to the stream. It has moved by a multiple of sixteen, so the
    // eight-filler loop can start without aligning again.
    stream.ContinueAt(word);
    return i;
}
#endif

// DrawFillers into units of either width (every filler is ASCII).
template <typename Unit> void DrawInto(TSuffixKind Kind, Unit *Out, std::size_t Count)
{
    detail::FillerStream &stream = detail::ProcessGenerator();
    const detail::KindTable &table = detail::TableFor(Kind);
    std::size_t i = 0;
#if defined(__SSE2__)
    // One by one up to a draw's first word, then sixteen fillers from four
    // draws or eight from two at a time.
    for (; i < Count && stream.NextWord() % 4 != 0; ++i)
        Out[i] = static_cast<Unit>(stream.Filler(table));
#if defined(VARNELO_HAS_WIDE_FILLERS)
    // With 30 fillers wanted from an aligned start, this writes 16, the next loop 8 and the last
    // loop 6. With fewer than sixteen left it writes none.
    if (detail::HasWideFillers())
        i += table.Stepped() ? DrawWide<true>(table, stream, Out + i, Count - i)
                             : DrawWide<false>(table, stream, Out + i, Count - i);
#endif
    // Room for a whole block also proves that the first loop ended because it reached a draw's
    // first word, not because Count ran out.
    if (i + detail::kFillerBlock <= Count) {
        const detail::VectorKind kind(table);
        std::uint64_t word = stream.NextWord();
        std::uint64_t state = stream.Words().StateOfDraw(word / 4);
        for (; i + detail::kFillerBlock <= Count; i += detail::kFillerBlock,
                                                  word += detail::kFillerBlock,
                                                  state += 2 * detail::kWyIncrement) {
            int rejected = 0;
            const __m128i fillers = table.Stepped()
                                        ? detail::EightFillers<true>(kind, state, rejected)
                                        : detail::EightFillers<false>(kind, state, rejected);
            // Only the low eight bytes are stored: with 8 to 15 places left, a full sixteen-byte
            // store would run past the end of Out.
            if constexpr (sizeof(Unit) == 1)
                _mm_storel_epi64(reinterpret_cast<__m128i *>(Out + i),
                                 _mm_packus_epi16(fillers, fillers));
            else
                _mm_storeu_si128(reinterpret_cast<__m128i *>(Out + i), fillers);
            if (rejected != 0)
                detail::ForEachRejectedLane(rejected, [&](unsigned lane) {
                    Out[i + lane] = static_cast<Unit>(stream.Replacement(table));
                });
        }
        stream.ContinueAt(word);
    }
#endif
    // Does all the work in builds without SSE2. It may leave the stream in the middle of a draw,
    // which the aligning loop of the next call makes up for.
    for (; i < Count; ++i)
        Out[i] = static_cast<Unit>(stream.Filler(table));
}

} // namespace

void DrawFillers(TSuffixKind Kind, char16_t *Out, std::size_t Count)
{
    DrawInto(Kind, Out, Count);
}

void DrawFillerBytes(TSuffixKind Kind, std::uint8_t *Out, std::size_t Count)
{
    DrawInto(Kind, Out, Count);
}

std::u16string_view FillerAlphabet(TSuffixKind Kind)
{
    const detail::KindTable &table = detail::TableFor(Kind);
    // The view refers to a string literal, so it stays valid for the life of the program.
    return {table.alphabet, table.size};
}

void SeedRandom(std::uint64_t Seed)
{
    // Acts on the generator shared by all the functions here, so it affects RandomInRange as well
    // as the fillers.
    detail::ProcessGenerator().Reseed(Seed);
}

} // namespace varnelo
