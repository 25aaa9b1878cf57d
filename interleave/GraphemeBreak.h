// Where one character as a reader sees it ends and the next begins: the
// extended grapheme clusters of Unicode's text segmentation (UAX #29), with
// the rules of the Unicode version whose data the build read
// (kUnicodeVersion). The properties come from tables generated from Unicode's
// own files (GraphemeTables.py); the rules are here and nowhere else.
#pragma once

#include "interleave/GraphemeData.h"

#include <cstddef>
#include <cstdint>

namespace varnelo::detail {

// A code point's properties in one byte: the low four bits are its
// Grapheme_Cluster_Break value, then whether it is Extended_Pictographic,
// then two bits of Indic_Conjunct_Break.
using GraphemeProperties = std::uint8_t;

enum GraphemeBreakValue : std::uint8_t {
    kOther,
    kCr,
    kLf,
    kControl,
    kExtend,
    kZwj,
    kRegionalIndicator,
    kPrepend,
    kSpacingMark,
    kHangulL,
    kHangulV,
    kHangulT,
    kHangulLv,
    kHangulLvt,
};

inline constexpr GraphemeProperties kBreakValueMask = 0x0F;
inline constexpr GraphemeProperties kExtendedPictographic = 0x10;
inline constexpr GraphemeProperties kConjunctMask = 0x60;
inline constexpr GraphemeProperties kConjunctConsonant = 0x20;
inline constexpr GraphemeProperties kConjunctLinker = 0x40;
inline constexpr GraphemeProperties kConjunctExtend = 0x60;

// For a code point known to be below U+110000 (from valid UTF-8, say).
inline GraphemeProperties PropertiesOfValid(char32_t code)
{
    return kGraphemeBlocks[kGraphemeBlockOf[code / kGraphemeBlockSize]][code % kGraphemeBlockSize];
}

inline GraphemeProperties PropertiesOf(char32_t code)
{
    return code >= 0x110000 ? GraphemeProperties{kOther} : PropertiesOfValid(code);
}

constexpr GraphemeBreakValue BreakValueOf(GraphemeProperties properties)
{
    return static_cast<GraphemeBreakValue>(properties & kBreakValueMask);
}

// Other, Control, CR and LF: a code point that, between two such, is a
// character on its own. (CR × LF is the one exception; callers tell CR apart.)
constexpr bool JoinsNothing(GraphemeProperties properties)
{
    const GraphemeBreakValue value = BreakValueOf(properties);
    return value == kOther || value == kControl || value == kCr || value == kLf;
}

// Extend, ZWJ and SpacingMark join whatever precedes them.
constexpr bool JoinsPrevious(GraphemeProperties properties)
{
    const GraphemeBreakValue value = BreakValueOf(properties);
    return value == kExtend || value == kZwj || value == kSpacingMark;
}

// The segmenter as a table: its memory of the text so far is one of a few
// dozen states (the last code point's Grapheme_Cluster_Break value and the
// three sequences the rules look back over), and each step is one lookup,
// kGraphemeAutomaton.steps[state][properties], giving the next state and whether a
// cluster ends before the code point. GraphemeBreak.cpp builds the table from
// the rules when the core is compiled.
inline constexpr std::size_t kGraphemeStates = 128;
inline constexpr std::size_t kPropertyValues = 128; // every GraphemeProperties value
inline constexpr std::uint8_t kStepBreaks = 0x80;   // a cluster ends before the code point
inline constexpr std::uint8_t kStepState = 0x7F;    // the state after it

using GraphemeState = std::uint8_t;
inline constexpr GraphemeState kTextStart = 0; // nothing taken yet (or since a reset)

struct GraphemeAutomaton {
    std::uint8_t steps[kGraphemeStates][kPropertyValues];
    // Per state: whether a cluster ends before any code point that joins
    // nothing (JoinsNothing), so that a run of such code points can be cut
    // into clusters without the table.
    bool breaksBeforePlain[kGraphemeStates];
};

extern const GraphemeAutomaton kGraphemeAutomaton;

// The state after a code point that joins nothing, taken where a cluster
// ended before it: it depends on that code point alone.
inline GraphemeState StateAfterPlain(GraphemeProperties plain);

class GraphemeCursor {
public:
    // True if a cluster ends before a code point with these properties. At
    // the start of the text there is no cluster to end: false.
    bool BreaksBefore(GraphemeProperties next) const
    {
        return (kGraphemeAutomaton.steps[state_][next] & kStepBreaks) != 0;
    }

    // Takes the next code point in.
    void Take(GraphemeProperties next)
    {
        state_ = kGraphemeAutomaton.steps[state_][next] & kStepState;
    }

    // BreaksBefore and Take.
    bool Advance(GraphemeProperties next)
    {
        const std::uint8_t step = kGraphemeAutomaton.steps[state_][next];
        state_ = step & kStepState;
        return (step & kStepBreaks) != 0;
    }

    bool AtStart() const { return state_ == kTextStart; }

    GraphemeState State() const { return state_; }
    static GraphemeCursor At(GraphemeState state)
    {
        GraphemeCursor cursor;
        cursor.state_ = state;
        return cursor;
    }

private:
    GraphemeState state_ = kTextStart;
};

inline GraphemeState StateAfterPlain(GraphemeProperties plain)
{
    // From the state after "a", which no code point that joins nothing
    // can join.
    return kGraphemeAutomaton
               .steps[kGraphemeAutomaton.steps[kTextStart][kOther] & kStepState][plain] &
           kStepState;
}

} // namespace varnelo::detail
