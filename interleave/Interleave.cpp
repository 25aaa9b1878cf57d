#include "interleave/Interleave.h"

#include "interleave/FillerBlock.h"
#include "interleave/FillerStream.h"
#include "interleave/GraphemeBreak.h"
#include "interleave/LineBreak.h"
#include "interleave/Utf16.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <iterator>
#include <new>
#include <thread>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace varnelo {
namespace {

bool IsCrLfAt(std::u16string_view text, std::size_t at)
{
    return at + 1 < text.size() && text[at] == kCarriageReturn && text[at + 1] == kLineFeed;
}

// A unit that may belong to the character before it: one that joins what
// precedes it, a half of a pair (whose character may), or a CR (once a CR LF
// pair is dropped, what follows it may).
bool MayJoinPrevious(char16_t unit)
{
    return unit == kCarriageReturn || IsSurrogate(unit) ||
           detail::JoinsPrevious(detail::PropertiesOf(unit));
}

// True if the unit after a run of units that stand alone (at `after`, or
// the end of the text) begins a character of its own.
bool EndsCharacter(std::u16string_view text, std::size_t after)
{
    return after >= text.size() || !MayJoinPrevious(text[after]);
}

// Where interleaving stands: the next unit, the segmenter's memory of what
// came before, and whether the last character still waits for its filler
// (it does until the next one is known to begin a character of its own).
struct Progress {
    std::size_t at = 0;
    detail::GraphemeCursor cursor;
    bool open = false;
};

// Keeps the places of rejected fillers for a thread that may not draw from
// the second sequence yet: the caller fills them once the fillers before
// them have had theirs.
struct RecordReplacements {
    std::vector<char16_t *> &fillers;
    void operator()(char16_t *filler) const { fillers.push_back(filler); }
};

#if defined(__SSE2__)
constexpr std::size_t kBlock = detail::kFillerBlock;

// The vector path's ranges come most common first (GraphemeTables.py):
// this many are tried before the others.
constexpr std::size_t kFirstRanges = 2;

// The lanes (two mask bits each) of eight units that need care: for code
// points a CR or a surrogate, a unit whose character may take other than one
// word and two output units; for clusters also any unit outside the ranges
// the tables give for the vector path, where a unit may join a neighbour.
template <bool Clusters> int CareMask(__m128i units)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i isCr = _mm_cmpeq_epi16(units, _mm_set1_epi16(kCarriageReturn));
    if constexpr (Clusters) {
        const auto inRange = [&](const detail::UnitRange &range) {
            const __m128i offset =
                _mm_sub_epi16(units, _mm_set1_epi16(static_cast<short>(range.first)));
            const __m128i span = _mm_set1_epi16(static_cast<short>(range.last - range.first));
            return _mm_cmpeq_epi16(_mm_subs_epu16(offset, span), zero);
        };
        // The first ranges settle most blocks; the others only where they do not.
        constexpr std::size_t kRanges = std::size(detail::kStandAloneUnits);
        __m128i alone = zero;
        std::size_t r = 0;
        for (; r < kRanges && r < kFirstRanges; ++r)
            alone = _mm_or_si128(alone, inRange(detail::kStandAloneUnits[r]));
        const int mask = _mm_movemask_epi8(_mm_andnot_si128(isCr, alone)) ^ 0xFFFF;
        if (mask == 0 || r == kRanges)
            return mask;
        for (; r < kRanges; ++r)
            alone = _mm_or_si128(alone, inRange(detail::kStandAloneUnits[r]));
        return _mm_movemask_epi8(_mm_andnot_si128(isCr, alone)) ^ 0xFFFF;
    } else {
        const __m128i isSurrogate = _mm_cmpeq_epi16(
            _mm_subs_epu16(_mm_sub_epi16(units, _mm_set1_epi16(static_cast<short>(0xD800))),
                           _mm_set1_epi16(0x7FF)),
            zero);
        return _mm_movemask_epi8(_mm_or_si128(isCr, isSurrogate));
    }
}

// Interleaves blocks of eight units, each a character of its own, with the
// fillers of two draws, the first at `state`. Takes no more than `count`
// units; `available` (at least `count`) tells how far the text goes on, for
// the unit after a block, which must begin a character of its own. Stops at
// the first block with a unit that needs care; returns the number of input
// units consumed, which is also the number of words taken.
template <bool Clusters, bool Stepped, typename Replace>
std::size_t InterleavePlainBlocks(const char16_t *in, std::size_t count, std::size_t available,
                                  char16_t *out, const detail::KindTable &table,
                                  std::uint64_t state, Replace &replace)
{
    if (count < kBlock)
        return 0;
    const detail::VectorKind kind(table);
    const auto load = [in](std::size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at));
    };
    std::size_t i = 0;
    // With clusters the next block's check also tells whether its first unit
    // may join this block: each block is checked once, one block ahead.
    int care = Clusters ? CareMask<Clusters>(load(0)) : 0;
    for (; i + kBlock <= count; i += kBlock, state += 2 * detail::kWyIncrement) {
        if constexpr (Clusters) {
            if (care != 0 || i + 2 * kBlock > available)
                break;
            care = CareMask<Clusters>(load(i + kBlock));
            if ((care & 3) != 0 && MayJoinPrevious(in[i + kBlock]))
                break;
        } else if (CareMask<Clusters>(load(i)) != 0) {
            break;
        }
        const __m128i units = load(i);
        int rejected = 0;
        const __m128i fillers = detail::EightFillers<Stepped>(kind, state, rejected);
        char16_t *const target = out + 2 * i;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(target), _mm_unpacklo_epi16(units, fillers));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(target) + 1,
                         _mm_unpackhi_epi16(units, fillers));
        if (rejected != 0)
            detail::ForEachRejectedLane(rejected,
                                        [&](unsigned lane) { replace(target + 2 * lane + 1); });
    }
    return i;
}
#endif

#if defined(__GNUC__) && defined(__x86_64__)
#define VARNELO_HAS_AVX2_PATH 1
constexpr std::size_t kWideBlock = 16;

// The same as InterleavePlainBlocks, sixteen units at a time with AVX2, for
// processors that have it.
template <bool Clusters, bool Stepped, typename Replace>
__attribute__((target("avx2"))) std::size_t
InterleavePlainWideBlocks(const char16_t *in, std::size_t count, std::size_t available,
                          char16_t *out, const detail::KindTable &table, std::uint64_t state,
                          Replace &replace)
{
    if (count < kWideBlock)
        return 0;
    const __m256i carriageReturn = _mm256_set1_epi16(kCarriageReturn);
    const __m256i zero = _mm256_setzero_si256();
    constexpr std::size_t kRanges = std::size(detail::kStandAloneUnits);
    __m256i rangeFirst[kRanges], rangeSpan[kRanges];
    for (std::size_t r = 0; r < kRanges; ++r) {
        const detail::UnitRange &range = detail::kStandAloneUnits[r];
        rangeFirst[r] = _mm256_set1_epi16(static_cast<short>(range.first));
        rangeSpan[r] = _mm256_set1_epi16(static_cast<short>(range.last - range.first));
    }
    const auto inRange = [&](__m256i units, std::size_t r) __attribute__((target("avx2")))
    {
        return _mm256_cmpeq_epi16(
            _mm256_subs_epu16(_mm256_sub_epi16(units, rangeFirst[r]), rangeSpan[r]), zero);
    };
    // As CareMask, sixteen units at a time.
    const auto careAt = [&](std::size_t at) __attribute__((target("avx2")))
    {
        const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + at));
        const __m256i isCr = _mm256_cmpeq_epi16(units, carriageReturn);
        if constexpr (Clusters) {
            // The first ranges (ASCII and Latin-1, CJK ideographs) settle
            // most blocks; the others are looked at only where they do not.
            __m256i alone = zero;
            std::size_t r = 0;
            for (; r < kRanges && r < kFirstRanges; ++r)
                alone = _mm256_or_si256(alone, inRange(units, r));
            const unsigned mask =
                ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_andnot_si256(isCr, alone)));
            if (mask == 0 || r == kRanges)
                return mask;
            for (; r < kRanges; ++r)
                alone = _mm256_or_si256(alone, inRange(units, r));
            return ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_andnot_si256(isCr, alone)));
        } else {
            const __m256i isSurrogate = _mm256_cmpeq_epi16(
                _mm256_subs_epu16(
                    _mm256_sub_epi16(units, _mm256_set1_epi16(static_cast<short>(0xD800))),
                    _mm256_set1_epi16(0x7FF)),
                zero);
            return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(isCr, isSurrogate)));
        }
    };
    const detail::WideKind kind(table);
    std::size_t i = 0;
    // With clusters the next block's check also tells whether its first unit
    // may join this block: each block is checked once, one block ahead.
    unsigned care = Clusters ? careAt(0) : 0;
    for (; i + kWideBlock <= count; i += kWideBlock, state += 4 * detail::kWyIncrement) {
        if constexpr (Clusters) {
            if (care != 0 || i + 2 * kWideBlock > available)
                break; // the eight-unit path or the one-by-one path takes care of it
            care = careAt(i + kWideBlock);
            if ((care & 3) != 0 && MayJoinPrevious(in[i + kWideBlock]))
                break;
        } else if (careAt(i) != 0) {
            break;
        }
        const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
        int rejected = 0;
        const __m256i fillers = detail::SixteenFillers<Stepped>(kind, state, rejected);
        // unpack works within 128-bit halves; the permutes put the halves in order.
        const __m256i low = _mm256_unpacklo_epi16(units, fillers);
        const __m256i high = _mm256_unpackhi_epi16(units, fillers);
        char16_t *const target = out + 2 * i;
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(target),
                            _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(target) + 1,
                            _mm256_permute2x128_si256(low, high, 0x31));
        if (rejected != 0)
            detail::ForEachRejectedLane(rejected,
                                        [&](unsigned lane) { replace(target + 2 * lane + 1); });
    }
    return i;
}

#endif

// Interleaves `input` from `progress.at` into `out` with the fillers of
// words `word` on, and advances `word` past them; rejected fillers go to
// `replace`, in order. Takes the characters that begin before `to`, the last
// one whole even where it reaches beyond `to`. Returns the number of units
// written; `progress` tells where it stopped.
template <bool Clusters, typename Replace>
std::size_t InterleaveSpan(std::u16string_view input, std::size_t to, Progress &progress,
                           char16_t *out, const detail::KindTable &table,
                           const detail::WordSource &words, std::uint64_t &word, Replace replace)
{
    char16_t *const start = out;
    const std::size_t size = input.size();
    to = std::min(to, size);
    std::size_t i = progress.at;
    detail::GraphemeCursor cursor = progress.cursor;
    bool open = progress.open;
    const auto putFiller = [&]() {
        *out = detail::FillerFor(words.Word(word++), table);
        if (*out == u'\0')
            replace(out);
        ++out;
    };
    for (;;) {
        while (IsCrLfAt(input, i))
            i += 2;
        if (i >= size) {
            if (open)
                putFiller();
            open = false;
            break;
        }
        // The code point at i; a high half finds its low half directly or
        // once CR LF pairs between them are gone.
        char16_t units[2] = {input[i], 0};
        char32_t code = units[0];
        std::size_t next = i + 1;
        if (IsHighSurrogate(units[0])) {
            std::size_t low = next;
            while (IsCrLfAt(input, low))
                low += 2;
            if (low < size && IsLowSurrogate(input[low])) {
                units[1] = input[low];
                code = CombineSurrogates(units[0], units[1]);
                next = low + 1;
            }
        }
        detail::GraphemeProperties properties = 0;
        if constexpr (Clusters)
            properties = detail::PropertiesOf(code);
        if (open && (!Clusters || cursor.BreaksBefore(properties))) {
            putFiller();
            open = false;
        }
        if (i >= to && !open)
            break;
#if defined(__SSE2__)
        // Whole blocks of characters that are one unit each, from a draw's
        // first word on, up to `to`.
        if (!open && word % 4 == 0 && i + kBlock <= to) {
            const std::size_t before = i;
#if defined(VARNELO_HAS_AVX2_PATH)
            if (i + kWideBlock <= to && detail::HasWideFillers()) {
                const std::uint64_t state = words.StateOfDraw(word / 4);
                const char16_t *const in = input.data() + i;
                const std::size_t done =
                    table.Stepped()
                        ? InterleavePlainWideBlocks<Clusters, true>(in, to - i, size - i, out,
                                                                    table, state, replace)
                        : InterleavePlainWideBlocks<Clusters, false>(in, to - i, size - i, out,
                                                                     table, state, replace);
                i += done;
                out += 2 * done;
                word += done;
            }
#endif
            if (i + kBlock <= to) {
                const std::uint64_t state = words.StateOfDraw(word / 4);
                const char16_t *const in = input.data() + i;
                const std::size_t done =
                    table.Stepped()
                        ? InterleavePlainBlocks<Clusters, true>(in, to - i, size - i, out, table,
                                                                state, replace)
                        : InterleavePlainBlocks<Clusters, false>(in, to - i, size - i, out, table,
                                                                 state, replace);
                i += done;
                out += 2 * done;
                word += done;
            }
            if (i != before) {
                // Every unit of the blocks was a character; the next one
                // begins a character of its own.
                cursor = detail::GraphemeCursor{};
                if constexpr (Clusters)
                    cursor.Take(detail::PropertiesOf(input[i - 1]));
                continue;
            }
        }
#endif
        if constexpr (Clusters)
            cursor.Take(properties);
        *out++ = units[0];
        if (units[1] != 0)
            *out++ = units[1];
        i = next;
        open = true;
    }
    progress.at = i;
    progress.cursor = cursor;
    progress.open = open;
    return static_cast<std::size_t>(out - start);
}

// Texts from this size on are interleaved on two threads when the machine
// has two cores. Memory rather than arithmetic sets the pace of large texts,
// so a second thread gains little; below this size it gains nothing.
constexpr std::size_t kTwoThreadMinimum = std::size_t{1} << 22;
// The first thread's share, in sixteenths.
constexpr std::size_t kFirstShare = 8;
// Each thread goes through its part in slices of this many units, between
// which the second thread looks whether its work is still wanted.
constexpr std::size_t kSlice = std::size_t{1} << 16;

bool TwoCores()
{
    static const bool twoCores = std::thread::hardware_concurrency() >= 2;
    return twoCores;
}

// Where the input may be cut near `at` so that both parts give what the
// whole gives, once the first part is known to hold only units that are
// characters of their own: after a unit that nothing later combines with
// (not a CR, LF or high surrogate), before one that begins a character. 0
// if there is no such place before `at`.
std::size_t SafeCut(std::u16string_view input, std::size_t at)
{
    for (; at > 0; --at) {
        const char16_t last = input[at - 1];
        if (last != kCarriageReturn && last != kLineFeed && !IsHighSurrogate(last) &&
            EndsCharacter(input, at))
            break;
    }
    return at;
}

// Interleaves on two threads, the second one taking the second part with the
// words it would reach after the first part. That holds only if every unit
// of the first part is a character of its own (one word, two output units),
// which the calling thread learns from its own part as it goes: nothing is
// scanned twice. If one is not, it throws the second thread's work away and
// goes on with the second part itself, as if on one thread all along.
template <bool Clusters>
std::size_t InterleaveOnTwoThreads(std::u16string_view input, char16_t *out,
                                   const detail::KindTable &table, detail::FillerStream &stream,
                                   std::size_t slice = kSlice)
{
    const std::size_t cut = SafeCut(input, input.size() / 16 * kFirstShare);
    const detail::WordSource words = stream.Words();
    std::uint64_t word = stream.NextWord();

    std::vector<char16_t *> secondReplacements;
    const std::uint64_t firstStart = word;
    const std::uint64_t secondStart = word + cut;
    std::uint64_t secondWord = secondStart;
    std::size_t secondWritten = 0;
    bool secondDone = false;
    // Set by the calling thread as soon as its part shows a character of more
    // than one unit, so that the second thread stops work that would be thrown away.
    std::atomic<bool> abandoned{false};
    std::thread helper;
    try {
        secondReplacements.reserve((input.size() - cut) / 2048 +
                                   64); // about twice the expected count
        helper = std::thread([&]() noexcept {
            try {
                // A fresh cursor: what precedes the cut cannot join what
                // follows it if the first part is all one-unit characters.
                Progress second;
                second.at = cut;
                while (second.at < input.size()) {
                    if (abandoned.load(std::memory_order_relaxed))
                        return;
                    secondWritten += InterleaveSpan<Clusters>(
                        input, second.at + slice, second, out + 2 * cut + secondWritten, table,
                        words, secondWord, RecordReplacements{secondReplacements});
                }
                secondDone = true;
            } catch (const std::bad_alloc &) {
                // The calling thread does the second part.
            }
        });
    } catch (const std::exception &) {
        // No thread to be had: one thread does it all.
    }
    Progress progress;
    std::size_t written = 0;
    while (progress.at < cut) {
        written += InterleaveSpan<Clusters>(input, std::min(cut, progress.at + slice), progress,
                                            out + written, table, words, word,
                                            detail::ReplaceAtOnce{stream, table});
        if (written != 2 * progress.at || word != firstStart + progress.at)
            abandoned.store(true, std::memory_order_relaxed);
    }
    if (helper.joinable())
        helper.join();
    if (secondDone && !abandoned && progress.at == cut && written == 2 * cut &&
        word == secondStart) {
        for (char16_t *filler : secondReplacements)
            *filler = stream.Replacement(table);
        written += secondWritten;
        word = secondWord;
    } else {
        written += InterleaveSpan<Clusters>(input, input.size(), progress, out + written, table,
                                            words, word, detail::ReplaceAtOnce{stream, table});
    }
    stream.ContinueAt(word);
    return written;
}

template <bool Clusters>
std::size_t Interleave(std::u16string_view input, char16_t *out, const detail::KindTable &table,
                       detail::FillerStream &stream)
{
    if (input.size() >= kTwoThreadMinimum && TwoCores())
        return InterleaveOnTwoThreads<Clusters>(input, out, table, stream);
    std::uint64_t word = stream.NextWord();
    Progress progress;
    const std::size_t written =
        InterleaveSpan<Clusters>(input, input.size(), progress, out, table, stream.Words(), word,
                                 detail::ReplaceAtOnce{stream, table});
    stream.ContinueAt(word);
    return written;
}

} // namespace

std::size_t InterleaveInto(std::u16string_view Input, TSuffixKind Kind, char16_t *Out,
                           TTextUnit Unit)
{
    detail::FillerStream &stream = detail::ProcessGenerator();
    const detail::KindTable &table = detail::TableFor(Kind);
    return Unit == TTextUnit::tuCodePoint ? Interleave<false>(Input, Out, table, stream)
                                          : Interleave<true>(Input, Out, table, stream);
}

std::size_t detail::InterleaveIntoOnTwoThreads(std::u16string_view Input, TSuffixKind Kind,
                                               char16_t *Out, TTextUnit Unit, std::size_t Slice)
{
    detail::FillerStream &stream = detail::ProcessGenerator();
    const detail::KindTable &table = detail::TableFor(Kind);
    Slice = std::max<std::size_t>(Slice, 1);
    return Unit == TTextUnit::tuCodePoint
               ? InterleaveOnTwoThreads<false>(Input, Out, table, stream, Slice)
               : InterleaveOnTwoThreads<true>(Input, Out, table, stream, Slice);
}

std::u16string InterleaveText(std::u16string_view Input, TSuffixKind Kind, TTextUnit Unit)
{
    std::u16string result(2 * Input.size(), u'\0');
    result.resize(InterleaveInto(Input, Kind, result.data(), Unit));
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
            if (!IsLineBreak(unit))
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
