// A code point's Line_Break class as the line breaker uses it, and what the
// breaker remembers of the text before. The classes come from tables
// generated from Unicode's own files (LineBreakTables.py).
#pragma once

#include "textbox/LineBreakData.h"

#include <cstdint>

namespace varnelo::textbox::detail {

// The standard's classes after its default resolution (AI, SG, XX as AL; SA
// as CM or AL; CJ as NS), in the generator's order, then two it tells apart:
// an opening punctuation of East Asian width F, W or H, which does not stick
// to a letter before it, and an unassigned Extended_Pictographic code point,
// which takes an emoji modifier.
enum LineBreakClass : std::uint8_t {
    kBk,
    kCr,
    kLf,
    kNl,
    kSp,
    kZw,
    kZwj,
    kCm,
    kWj,
    kGl,
    kBa,
    kHy,
    kNs,
    kBb,
    kB2,
    kCb,
    kCl,
    kCp,
    kEx,
    kIs,
    kSy,
    kOp,
    kQu,
    kPr,
    kPo,
    kNu,
    kAl,
    kHl,
    kId,
    kEb,
    kEm,
    kIn,
    kJl,
    kJv,
    kJt,
    kH2,
    kH3,
    kRi,
    kOpWide,
    kIdPictographic,
    kClassCount
};
static_assert(kClassCount == kLineBreakClassCount, "LineBreakTables.py lists other classes");

inline LineBreakClass LineBreakClassOf(char32_t code)
{
    if (code >= 0x110000)
        return kAl;
    return static_cast<LineBreakClass>(
        kLineBreakBlocks[kLineBreakBlockOf[code / kLineBreakBlockSize]]
                        [code % kLineBreakBlockSize]);
}

// The class of the last code point that was not a space (the X of X CM*),
// or one of these where a rule looks further back or there is nothing.
enum Before : std::uint8_t {
    kStartOfText = kClassCount,
    kHyAfterHl, // HL HY and HL BA, which nothing breaks after
    kBaAfterHl,
    kSyInNumber, // NU (NU | SY | IS)*, which a number goes on after
    kIsInNumber,
    kClInNumber, // NU (NU | SY | IS)* (CL | CP), which a PR or PO ends
    kCpInNumber,
    kRiPaired, // a regional indicator that completes a pair
    kBeforeCount
};

// The breaker's state in one byte: a Before value, plus kBeforeCount if
// spaces came after it.
inline constexpr std::uint8_t kStartState = kStartOfText;

} // namespace varnelo::textbox::detail
