// Where the fillers go in UTF-8 text, 64 bytes (a word of bits) at a time:
// a bit for each byte that a filler goes before (the first byte of a
// character that ends the one before it) and a bit for each byte that is
// dropped (line breaks). Most of a text is code points that join nothing
// (ASCII, CJK ideographs, most punctuation), each a character of its own:
// their bits are the bits of their first bytes, found with vector compares.
// Only where a code point may join a neighbour, and at the plain code point
// just before it, does the segmenter's table step through them one by one.
#pragma once

#include "cli/PlainRun.h"
#include "interleave/GraphemeBreak.h"
#include "interleave/Interleave.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnelo::cli {

struct PlanOptions {
    TTextUnit unit = TTextUnit::tuGrapheme;
    bool keepLines = false;
    // False: every code point through the segmenter's table one by one, and
    // no vector instructions, for the fuzz target that holds the fast way to it.
    bool fastRuns = true;
};

struct WordPlan {
    std::uint64_t fillerBefore = 0;
    std::uint64_t dropped = 0;
};

class WeavePlanner {
public:
    explicit WeavePlanner(PlanOptions options);

    // Plans piece[at, at + 64) (or to the piece's end). The piece holds whole
    // code points of valid UTF-8; words are planned in order, each piece
    // from its start, and Settle called at each piece's end.
    WordPlan Plan(const std::uint8_t *piece, std::size_t size, std::size_t at);

    // The same for the `count` bytes at word, classified by the caller: the
    // bits of the bytes that begin a code point, of those among them that
    // StoppingBytes names, and of the line breaks that are dropped (CR, LF;
    // none with keepLines).
    WordPlan PlanClassified(const std::uint8_t *word, unsigned count, std::uint64_t leads,
                            std::uint64_t stops, std::uint64_t lineBreaks);

    // Whether a word without stops may go without the planner: nothing
    // before it can join a plain code point. Then, for such a word (with
    // line breaks dropped as classified), TakePlain with its last code point.
    bool PlainReady() const
    {
        if (carriedDrops_ != 0 || !options_.fastRuns)
            return false;
        return afterPlain_ ||
               (options_.unit == TTextUnit::tuCodePoint ? BreaksBeforePlain<false>(state_)
                                                        : BreaksBeforePlain<true>(state_));
    }
    void TakePlain(const std::uint8_t *last)
    {
        afterPlain_ = true;
        lastPlain_ = last;
    }

    const ByteSet &StoppingVectorSet() const { return stoppingSet_; }
    bool KeepsLines() const { return options_.keepLines; }
    bool Clusters() const { return options_.unit == TTextUnit::tuGrapheme; }

    // Works out what a later piece must know of this one.
    void Settle();

    // Whether a character is open: its filler still to be written.
    bool Open() const { return afterPlain_ || state_ != detail::kTextStart; }

private:
    // With code points the only state besides the start: a character is open.
    static constexpr detail::GraphemeState kCharacterOpen = 1;

    // Whether what came before (in this state) cannot join a plain code point.
    template <bool Clusters> static bool BreaksBeforePlain(detail::GraphemeState state)
    {
        if constexpr (Clusters)
            return detail::kGraphemeAutomaton.breaksBeforePlain[state];
        else
            return state == kCharacterOpen;
    }

    // The state after the plain code point at `plain`, which began a character.
    template <bool Clusters>
    static detail::GraphemeState StateAfterPlain(const std::uint8_t *plain);

    template <bool Clusters>
    void PlanCodePoints(const std::uint8_t *word, unsigned count, WordPlan &plan,
                        std::uint64_t characters, std::uint64_t stops);

    PlanOptions options_;
    const std::array<bool, 256> &stopping_; // StoppingBytes
    const ByteSet &stoppingSet_;            // the same for vectors
    // With clusters the segmenter's state; with code points kTextStart or
    // not (a character is open).
    detail::GraphemeState state_ = detail::kTextStart;
    // Or: the text stands after the plain code point at lastPlain_, and the
    // state after it is worked out only if needed.
    bool afterPlain_ = false;
    const std::uint8_t *lastPlain_ = nullptr;
    // The bytes of a dropped line break that reach into the next word.
    std::uint64_t carriedDrops_ = 0;
};

} // namespace varnelo::cli
