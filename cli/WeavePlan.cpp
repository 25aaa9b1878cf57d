#include "cli/WeavePlan.h"

#include "cli/PlainRun.h"
#include "interleave/LineBreak.h"
#include "interleave/Utf8.h"

#include <algorithm>

namespace varnelo::cli {
namespace {

using detail::GraphemeState;
using detail::kTextStart;

constexpr bool IsCrOrLf(std::uint8_t byte)
{
    return byte == kCarriageReturn || byte == kLineFeed;
}

// Bits 0 … count - 1.
constexpr std::uint64_t LowBits(unsigned count)
{
    return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// CR and LF, and the separators (Control), may be line breaks.
bool MayBeLineBreak(detail::GraphemeProperties properties)
{
    const detail::GraphemeBreakValue value = detail::BreakValueOf(properties);
    return value == detail::kCr || value == detail::kLf || value == detail::kControl;
}

} // namespace

WeavePlanner::WeavePlanner(PlanOptions options)
    : options_(options), stopping_(StoppingBytes(options.unit)),
      stoppingSet_(StoppingSet(options.unit))
{
}

WordPlan WeavePlanner::Plan(const std::uint8_t *piece, std::size_t size, std::size_t at)
{
    const std::uint8_t *const word = piece + at;
    const auto count = static_cast<unsigned>(std::min<std::size_t>(64, size - at));
    std::uint64_t leads = 0, stops = 0, lineBreaks = 0;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint8_t byte = word[i];
        const std::uint64_t bit = std::uint64_t{(byte & 0xC0) != 0x80} << i;
        leads |= bit;
        stops |= stopping_[byte] ? bit : 0;
        lineBreaks |= !options_.keepLines && IsCrOrLf(byte) ? bit : 0;
    }
    if (!options_.fastRuns) // every code point a stop: through the segmenter
        stops = leads, lineBreaks = 0;
    return PlanClassified(word, count, leads, stops, lineBreaks);
}

WordPlan WeavePlanner::PlanClassified(const std::uint8_t *word, unsigned count, std::uint64_t leads,
                                      std::uint64_t stops, std::uint64_t lineBreaks)
{
    // Dropped line breaks are no stops: they change nothing for the
    // characters around them.
    stops &= ~lineBreaks;
    WordPlan plan{leads & ~lineBreaks, lineBreaks | carriedDrops_};
    carriedDrops_ = 0;
    const std::uint64_t characters = plan.fillerBefore;
    if (options_.unit == TTextUnit::tuCodePoint)
        PlanCodePoints<false>(word, count, plan, characters, stops);
    else
        PlanCodePoints<true>(word, count, plan, characters, stops);
    return plan;
}

template <bool Clusters> GraphemeState WeavePlanner::StateAfterPlain(const std::uint8_t *plain)
{
    if constexpr (Clusters)
        return detail::StateAfterPlain(detail::PropertiesOf(DecodeUtf8(plain)));
    else
        return kCharacterOpen;
}

// The members are copied into locals for the loop: the plan's words, written
// in it, could alias them.
template <bool Clusters>
void WeavePlanner::PlanCodePoints(const std::uint8_t *word, unsigned count, WordPlan &plan,
                                  std::uint64_t characters, std::uint64_t stops)
{
    const bool fastRuns = options_.fastRuns, keepLines = options_.keepLines;
    GraphemeState state = state_;
    bool afterPlain = afterPlain_;
    const std::uint8_t *lastPlain = lastPlain_;
    std::uint64_t noFiller = 0; // bits to clear in fillerBefore
    std::uint64_t dropped = plan.dropped;
    const auto mayGoPlain = [&] {
        return afterPlain || (fastRuns && BreaksBeforePlain<Clusters>(state));
    };
    while (characters != 0) {
        if (mayGoPlain()) {
            // Plain code points up to the next stop, all at once.
            const std::uint64_t waiting = stops & characters;
            const std::uint64_t plain =
                waiting != 0 ? characters & ((waiting & (0 - waiting)) - 1) : characters;
            if (plain != 0) {
                afterPlain = true;
                lastPlain = word + 63 - __builtin_clzll(plain);
                characters &= ~plain;
                if (characters == 0)
                    break;
            }
        }
        // One by one through the segmenter while the next code point is a
        // stop too, or the state does not let a plain one go without it.
        do {
            const auto bit = static_cast<unsigned>(__builtin_ctzll(characters));
            characters &= characters - 1;
            const std::uint8_t *const bytes = word + bit;
            const char32_t code = DecodeUtf8(bytes);
            detail::GraphemeProperties properties = 0;
            bool lineBreak = false;
            if constexpr (Clusters) {
                properties = detail::PropertiesOfValid(code);
                lineBreak = MayBeLineBreak(properties) && IsLineBreak(code);
            } else {
                lineBreak = IsLineBreak(code);
            }
            if (afterPlain) {
                if (!lineBreak && (!Clusters || detail::JoinsNothing(properties))) {
                    lastPlain = bytes; // plain after all (a fullwidth comma, say)
                    continue;
                }
                afterPlain = false;
                state = StateAfterPlain<Clusters>(lastPlain);
            }
            bool filler = false;
            if (lineBreak) {
                // Dropped, as if it were not there; or with --keep-lines it
                // ends the line's last character and is copied without a filler.
                if (keepLines) {
                    filler = state != kTextStart;
                    state = kTextStart;
                } else {
                    const unsigned length = Utf8SequenceLength(bytes[0]);
                    dropped |= LowBits(std::min(bit + length, 64u)) & ~LowBits(bit);
                    if (bit + length > 64)
                        carriedDrops_ = LowBits(bit + length - 64);
                }
            } else if constexpr (Clusters) {
                const std::uint8_t step = detail::kGraphemeAutomaton.steps[state][properties];
                filler = (step & detail::kStepBreaks) != 0;
                state = step & detail::kStepState;
            } else {
                filler = state == kCharacterOpen;
                state = kCharacterOpen;
            }
            noFiller |= std::uint64_t{!filler} << bit;
        } while (characters != 0 &&
                 ((stops & characters & (0 - characters)) != 0 || !mayGoPlain()));
    }
    plan.fillerBefore &= ~noFiller & LowBits(count);
    plan.dropped = dropped;
    state_ = state;
    afterPlain_ = afterPlain;
    lastPlain_ = lastPlain;
}

void WeavePlanner::Settle()
{
    if (!afterPlain_)
        return;
    afterPlain_ = false;
    state_ = options_.unit == TTextUnit::tuCodePoint ? StateAfterPlain<false>(lastPlain_)
                                                     : StateAfterPlain<true>(lastPlain_);
}

} // namespace varnelo::cli
