#include "interleave/GraphemeBreak.h"

#include <array>

namespace varnelo::detail {
namespace {

enum class PairRule : std::uint8_t { kBreak, kJoin, kRegionalPair, kLookBack };

// The rules that look at two neighbouring Grapheme_Cluster_Break values
// only, in the order the standard applies them; kLookBack leaves GB9c and
// GB11 to the cursor's memory, and kRegionalPair GB12 and GB13.
constexpr PairRule RuleFor(GraphemeBreakValue a, GraphemeBreakValue b)
{
    const auto isControl = [](GraphemeBreakValue v) {
        return v == kCr || v == kLf || v == kControl;
    };
    if (a == kCr && b == kLf)
        return PairRule::kJoin; // GB3
    if (isControl(a) || isControl(b))
        return PairRule::kBreak; // GB4, GB5
    if (a == kHangulL && (b == kHangulL || b == kHangulV || b == kHangulLv || b == kHangulLvt))
        return PairRule::kJoin; // GB6
    if ((a == kHangulLv || a == kHangulV) && (b == kHangulV || b == kHangulT))
        return PairRule::kJoin; // GB7
    if ((a == kHangulLvt || a == kHangulT) && b == kHangulT)
        return PairRule::kJoin; // GB8
    if (b == kExtend || b == kZwj || b == kSpacingMark || a == kPrepend)
        return PairRule::kJoin; // GB9, GB9a, GB9b
    if (a == kRegionalIndicator && b == kRegionalIndicator)
        return PairRule::kRegionalPair;
    return PairRule::kLookBack;
}

constexpr std::size_t kValues = kHangulLvt + 1;

constexpr std::array<std::array<PairRule, kValues>, kValues> kPairRules = [] {
    std::array<std::array<PairRule, kValues>, kValues> rules{};
    for (std::size_t a = 0; a < kValues; ++a)
        for (std::size_t b = 0; b < kValues; ++b)
            rules[a][b] =
                RuleFor(static_cast<GraphemeBreakValue>(a), static_cast<GraphemeBreakValue>(b));
    return rules;
}();

} // namespace

bool GraphemeCursor::BreaksBefore(GraphemeProperties next) const
{
    if (!started_)
        return false; // GB1: nothing before the first cluster
    switch (kPairRules[BreakValueOf(last_)][BreakValueOf(next)]) {
    case PairRule::kBreak:
        return true;
    case PairRule::kJoin:
        return false;
    case PairRule::kRegionalPair:
        return !oddRegional_; // GB12, GB13
    case PairRule::kLookBack:
        break;
    }
    if ((next & kConjunctMask) == kConjunctConsonant && conjunct_ == kConsonantLinker)
        return false; // GB9c
    if ((next & kExtendedPictographic) != 0 && emojiSequence_ == kPictographicZwj)
        return false; // GB11
    return true;      // GB999
}

void GraphemeCursor::Take(GraphemeProperties next)
{
    const GraphemeBreakValue value = BreakValueOf(next);
    oddRegional_ =
        value == kRegionalIndicator && !(BreakValueOf(last_) == kRegionalIndicator && oddRegional_);

    if ((next & kExtendedPictographic) != 0)
        emojiSequence_ = kPictographic;
    else if (value == kExtend && emojiSequence_ == kPictographic)
        emojiSequence_ = kPictographic;
    else if (value == kZwj && emojiSequence_ == kPictographic)
        emojiSequence_ = kPictographicZwj;
    else
        emojiSequence_ = kNoSequence;

    const GraphemeProperties conjunct = next & kConjunctMask;
    if (conjunct == kConjunctConsonant)
        conjunct_ = kConsonant;
    else if (conjunct == kConjunctLinker && conjunct_ != kNoConjunct)
        conjunct_ = kConsonantLinker;
    else if (conjunct != kConjunctExtend)
        conjunct_ = kNoConjunct;

    last_ = next;
    started_ = true;
}

} // namespace varnelo::detail
