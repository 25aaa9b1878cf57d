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

// The segmenter's memory as the rules see it: the last code point's
// Grapheme_Cluster_Break value and the three sequences they look back over.
struct Memory {
    enum : std::uint8_t { kNoSequence, kPictographic, kPictographicZwj };
    enum : std::uint8_t { kNoConjunct, kConsonant, kConsonantLinker };

    GraphemeBreakValue last = kOther;
    bool started = false;
    bool oddRegional = false;                 // an odd number of regional indicators ends here
    std::uint8_t emojiSequence = kNoSequence; // ExtPict Extend* (ZWJ)
    std::uint8_t conjunct = kNoConjunct;      // Consonant [Extend Linker]* (with a Linker)

    // A number for each memory, below kMemoryKeys.
    constexpr std::size_t Key() const
    {
        return (((std::size_t{last} * 2 + started) * 2 + oddRegional) * 3 + emojiSequence) * 3 +
               conjunct;
    }

    constexpr bool BreaksBefore(GraphemeProperties next) const
    {
        if (!started)
            return false; // GB1: nothing before the first cluster
        switch (kPairRules[last][BreakValueOf(next)]) {
        case PairRule::kBreak:
            return true;
        case PairRule::kJoin:
            return false;
        case PairRule::kRegionalPair:
            return !oddRegional; // GB12, GB13
        case PairRule::kLookBack:
            break;
        }
        if ((next & kConjunctMask) == kConjunctConsonant && conjunct == kConsonantLinker)
            return false; // GB9c
        if ((next & kExtendedPictographic) != 0 && emojiSequence == kPictographicZwj)
            return false; // GB11
        return true;      // GB999
    }

    constexpr Memory After(GraphemeProperties next) const
    {
        const GraphemeBreakValue value = BreakValueOf(next);
        Memory after;
        after.oddRegional =
            value == kRegionalIndicator && !(last == kRegionalIndicator && oddRegional);

        if ((next & kExtendedPictographic) != 0)
            after.emojiSequence = kPictographic;
        else if (value == kExtend && emojiSequence == kPictographic)
            after.emojiSequence = kPictographic;
        else if (value == kZwj && emojiSequence == kPictographic)
            after.emojiSequence = kPictographicZwj;
        else
            after.emojiSequence = kNoSequence;

        const GraphemeProperties conjunctValue = next & kConjunctMask;
        if (conjunctValue == kConjunctConsonant)
            after.conjunct = kConsonant;
        else if (conjunctValue == kConjunctLinker && conjunct != kNoConjunct)
            after.conjunct = kConsonantLinker;
        else if (conjunctValue != kConjunctExtend)
            after.conjunct = kNoConjunct;
        else
            after.conjunct = conjunct;

        after.last = value;
        after.started = true;
        return after;
    }
};

// Every memory the rules can reach from the start of a text, numbered in the
// order they are found (the start is 0), and the steps between them.
constexpr std::size_t kMemoryKeys = kValues * 2 * 2 * 3 * 3;

constexpr GraphemeAutomaton MakeAutomaton()
{
    GraphemeAutomaton automaton{};
    Memory memories[kGraphemeStates]{};
    // 0: not found yet. The start, Memory{}, is state 0 and no step leads
    // back to it: every memory after a code point has started.
    std::size_t stateOf[kMemoryKeys]{};
    std::size_t count = 1;
    for (std::size_t state = 0; state < count; ++state) {
        const Memory memory = memories[state];
        bool breaksBeforePlain = true;
        for (std::size_t properties = 0; properties < kPropertyValues; ++properties) {
            // Values the four bits could hold but no code point has count as Other.
            auto next = static_cast<GraphemeProperties>(properties);
            if (BreakValueOf(next) >= kValues)
                next = static_cast<GraphemeProperties>(next & ~kBreakValueMask);
            const Memory after = memory.After(next);
            std::size_t found = stateOf[after.Key()];
            if (found == 0) {
                if (count == kGraphemeStates)
                    throw "more states than a step's bits can name";
                found = count;
                stateOf[after.Key()] = found;
                memories[count++] = after;
            }
            const bool breaks = memory.BreaksBefore(next);
            automaton.steps[state][properties] =
                static_cast<std::uint8_t>(found | (breaks ? kStepBreaks : 0));
            if (JoinsNothing(next) && !breaks)
                breaksBeforePlain = false;
        }
        automaton.breaksBeforePlain[state] = breaksBeforePlain;
    }
    return automaton;
}

} // namespace

// Built from the rules above as the core is compiled.
constexpr GraphemeAutomaton kGraphemeAutomaton = MakeAutomaton();

} // namespace varnelo::detail
