// Where one character as a reader sees it ends and the next begins: the
// extended grapheme clusters of Unicode's text segmentation (UAX #29), with
// the rules of the Unicode version whose data the build read
// (kUnicodeVersion). The properties come from tables generated from Unicode's
// own files (GraphemeTables.py); the rules are here and nowhere else.
#pragma once

#include "interleave/GraphemeData.h"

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

inline GraphemeProperties PropertiesOf(char32_t code)
{
    if (code >= 0x110000)
        return kOther;
    return kGraphemeBlocks[kGraphemeBlockOf[code / kGraphemeBlockSize]][code % kGraphemeBlockSize];
}

inline GraphemeBreakValue BreakValueOf(GraphemeProperties properties)
{
    return static_cast<GraphemeBreakValue>(properties & kBreakValueMask);
}

// Other, Control, CR and LF: a code point that, between two such, is a
// character on its own. (CR × LF is the one exception; callers tell CR apart.)
inline bool JoinsNothing(GraphemeProperties properties)
{
    const GraphemeBreakValue value = BreakValueOf(properties);
    return value == kOther || value == kControl || value == kCr || value == kLf;
}

// Extend, ZWJ and SpacingMark join whatever precedes them.
inline bool JoinsPrevious(GraphemeProperties properties)
{
    const GraphemeBreakValue value = BreakValueOf(properties);
    return value == kExtend || value == kZwj || value == kSpacingMark;
}

// The segmenter's memory of the text so far: the last code point's
// properties and the three sequences the rules look back over.
class GraphemeCursor {
public:
    // True if a cluster ends before a code point with these properties. At
    // the start of the text there is no cluster to end: false.
    bool BreaksBefore(GraphemeProperties next) const;

    // Takes the next code point in.
    void Take(GraphemeProperties next);

    // BreaksBefore and Take.
    bool Advance(GraphemeProperties next)
    {
        const bool breaks = BreaksBefore(next);
        Take(next);
        return breaks;
    }

    bool AtStart() const { return !started_; }

private:
    enum : std::uint8_t { kNoSequence, kPictographic, kPictographicZwj };
    enum : std::uint8_t { kNoConjunct, kConsonant, kConsonantLinker };

    GraphemeProperties last_ = kOther;
    bool started_ = false;
    bool oddRegional_ = false;                 // an odd number of regional indicators ends here
    std::uint8_t emojiSequence_ = kNoSequence; // ExtPict Extend* (ZWJ)
    std::uint8_t conjunct_ = kNoConjunct;      // Consonant [Extend Linker]* (with a Linker)
};

} // namespace varnelo::detail
