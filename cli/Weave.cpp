#include "cli/Weave.h"

#include "cli/VectorBytes.h"
#include "interleave/LineBreak.h"

#include <algorithm>
#include <cstring>

namespace varnelo::cli {
namespace {

// How many bits each byte of a word has set, in that byte.
inline std::uint64_t BitsPerByte(std::uint64_t bits)
{
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    return (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
}

// Up to eight bytes one at a time, without branches on the bits (mixed text
// would mispredict them); advances out and fillers. Writes a filler and a
// byte every time and moves on past those that count.
inline void WeaveGroup(const std::uint8_t *text, unsigned count, unsigned marks, unsigned dropped,
                       const std::uint8_t *&fillersAt, std::uint8_t *&outAt)
{
    const std::uint8_t *fillers = fillersAt;
    std::uint8_t *out = outAt;
    for (unsigned j = 0; j < count; ++j) {
        const unsigned mark = (marks >> j) & 1u;
        *out = *fillers;
        out += mark;
        fillers += mark;
        *out = text[j];
        out += 1 - ((dropped >> j) & 1u);
    }
    fillersAt = fillers;
    outAt = out;
}

#if defined(VARNELO_HAS_VECTOR_BYTES)
// For each set of bytes among eight that a filler goes before (bit j: byte
// j), where each output byte comes from: the next filler, then the byte,
// for each of the eight in order; 0x80 takes nothing.
struct Shuffles {
    std::uint8_t text[256][16];
    std::uint8_t fillers[256][16];
};

constexpr Shuffles MakeShuffles()
{
    Shuffles shuffles{};
    for (unsigned marks = 0; marks < 256; ++marks) {
        unsigned at = 0, filler = 0;
        for (unsigned j = 0; j < 8; ++j) {
            if ((marks >> j) & 1u) {
                shuffles.text[marks][at] = 0x80;
                shuffles.fillers[marks][at++] = static_cast<std::uint8_t>(filler++);
            }
            shuffles.text[marks][at] = static_cast<std::uint8_t>(j);
            shuffles.fillers[marks][at++] = 0x80;
        }
        for (; at < 16; ++at) {
            shuffles.text[marks][at] = 0x80;
            shuffles.fillers[marks][at] = 0x80;
        }
    }
    return shuffles;
}

constexpr Shuffles kShuffles = MakeShuffles();

// Sixty-four bytes: eight groups of eight, each less its dropped bytes (a
// shuffle), then with one shuffle of the text and one of the fillers; a
// dropped byte leaves one more byte to spare at the group's end, which the
// next group writes over. Where each group's output and fillers begin comes from the
// counts of the groups before it, summed for all at once, so that the groups
// do not wait for each other. Advances out and fillers.
__attribute__((target("avx2,bmi2"))) inline void
WeaveWord(const std::uint8_t *text, std::uint64_t marks, std::uint64_t dropped,
          const std::uint8_t *&fillersAt, std::uint8_t *&outAt)
{
    const std::uint8_t *const fillers = fillersAt;
    std::uint8_t *const out = outAt;
    constexpr std::uint64_t kEachByte = 0x0101010101010101u;
    // Byte g: what groups 0 … g use, then write (8 a group, a filler more for
    // each mark, a byte less for each drop: never below 0 in any byte).
    const std::uint64_t marksPerGroup = BitsPerByte(marks);
    const std::uint64_t usedThrough = marksPerGroup * kEachByte;
    const std::uint64_t writtenThrough =
        (8 * kEachByte + marksPerGroup - BitsPerByte(dropped)) * kEachByte;
    // The same as bytes, group g's in byte g (what came before it: shifted).
    std::uint8_t groupMarks[8], groupDropped[8], usedBefore[8], writtenBefore[8];
    std::memcpy(groupMarks, &marks, 8);
    std::memcpy(groupDropped, &dropped, 8);
    const std::uint64_t used = usedThrough << 8, written = writtenThrough << 8;
    std::memcpy(usedBefore, &used, 8);
    std::memcpy(writtenBefore, &written, 8);
#pragma GCC unroll 8
    for (unsigned group = 0; group < 8; ++group) {
        // The group less its dropped bytes, and the marks of the others.
        const __m128i piece =
            _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(text + 8 * group)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                 vector::kCompactions.kept[groupDropped[group]])));
        const unsigned kept = _pext_u32(groupMarks[group], ~groupDropped[group]);
        const __m128i drawn =
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(fillers + usedBefore[group]));
        const __m128i woven = _mm_or_si128(
            _mm_shuffle_epi8(
                piece, _mm_loadu_si128(reinterpret_cast<const __m128i *>(kShuffles.text[kept]))),
            _mm_shuffle_epi8(drawn, _mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                        kShuffles.fillers[kept]))));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + writtenBefore[group]), woven);
    }
    fillersAt = fillers + (usedThrough >> 56);
    outAt = out + (writtenThrough >> 56);
}

// The bits of 64 bytes that begin a code point, that begin one the
// StoppingBytes name (as `set`), and that are CR or LF.
struct WordBits {
    std::uint64_t leads, stops, lineBreaks;
};

__attribute__((target("avx2"))) inline WordBits Classify(const std::uint8_t *word, __m256i high,
                                                         __m256i low, bool lineBreaks)
{
    const __m256i first = vector::Load(word);
    const __m256i second = vector::Load(word + 32);
    WordBits bits{};
    bits.leads = vector::LeadBits(first) | std::uint64_t{vector::LeadBits(second)} << 32;
    bits.stops = bits.leads & (vector::InSet(first, high, low) |
                               std::uint64_t{vector::InSet(second, high, low)} << 32);
    if (lineBreaks) {
        const __m256i carriageReturn = _mm256_set1_epi8(kCarriageReturn);
        const __m256i lineFeed = _mm256_set1_epi8(kLineFeed);
        const auto breaks = [&](__m256i bytes) __attribute__((target("avx2")))
        {
            return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(
                _mm256_cmpeq_epi8(bytes, carriageReturn), _mm256_cmpeq_epi8(bytes, lineFeed))));
        };
        bits.lineBreaks = breaks(first) | std::uint64_t{breaks(second)} << 32;
    }
    return bits;
}
#endif

} // namespace

#if defined(VARNELO_HAS_VECTOR_BYTES)
__attribute__((target("avx2,bmi2"))) std::size_t
WeaveWords(WeavePlanner &planner, const std::uint8_t *text, std::size_t words,
           const std::uint8_t *&fillers, std::uint8_t *out)
{
    std::uint8_t *const start = out;
    const __m256i high = vector::Broadcast(planner.StoppingVectorSet().high);
    const __m256i low = vector::Broadcast(planner.StoppingVectorSet().low);
    const bool lineBreaks = !planner.KeepsLines();
    const bool clusters = planner.Clusters();
    for (std::size_t at = 0; at < 64 * words; at += 64) {
        const std::uint8_t *const word = text + at;
        const WordBits bits = Classify(word, high, low, lineBreaks);
        // A stop or two may be plain after all (a fullwidth comma behind a
        // lead byte that also begins combining marks, say).
        std::uint64_t stops = bits.stops & ~bits.lineBreaks;
        for (int tries = 0; stops != 0 && tries < 2; ++tries) {
            const auto stop = static_cast<unsigned>(__builtin_ctzll(stops));
            if (stop > 60 || !IsPlainCharacter(word + stop, clusters))
                break;
            stops &= stops - 1;
        }
        WordPlan plan;
        if (stops == 0 && planner.PlainReady()) {
            // Plain code points only: a filler before each.
            plan = {bits.leads & ~bits.lineBreaks, bits.lineBreaks};
            if (plan.fillerBefore != 0)
                planner.TakePlain(word + 63 - __builtin_clzll(plan.fillerBefore));
        } else {
            plan = planner.PlanClassified(word, 64, bits.leads, bits.stops, bits.lineBreaks);
        }
        WeaveWord(word, plan.fillerBefore, plan.dropped, fillers, out);
    }
    return static_cast<std::size_t>(out - start);
}
#else
std::size_t WeaveWords(WeavePlanner &planner, const std::uint8_t *text, std::size_t words,
                       const std::uint8_t *&fillers, std::uint8_t *out)
{
    std::uint8_t *const start = out;
    for (std::size_t at = 0; at < 64 * words; at += 64)
        out += Weave(text + at, 64, planner.Plan(text, 64 * words, at), fillers, out);
    return static_cast<std::size_t>(out - start);
}
#endif

std::size_t Weave(const std::uint8_t *text, std::size_t count, const WordPlan &plan,
                  const std::uint8_t *&fillers, std::uint8_t *out)
{
    std::uint8_t *const start = out;
    for (std::size_t group = 0; group < count; group += 8)
        WeaveGroup(text + group, static_cast<unsigned>(std::min<std::size_t>(8, count - group)),
                   static_cast<unsigned>((plan.fillerBefore >> group) & 0xFF),
                   static_cast<unsigned>((plan.dropped >> group) & 0xFF), fillers, out);
    return static_cast<std::size_t>(out - start);
}

} // namespace varnelo::cli
