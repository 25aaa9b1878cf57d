// Where a line of text may or must break: the line breaking algorithm of
// Unicode's UAX #14, with the rules of the Unicode version whose data the
// build read and the standard's regular-expression form of its number rule.
#pragma once

#include "textbox/LineBreakClass.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace varnelo::textbox {

enum class BreakAction : std::uint8_t { Prohibited, Allowed, Mandatory };

// How far past a position Next may look: a number after "$(" is looked for
// that far and no further.
inline constexpr std::size_t kLineBreakLookahead = 32;

namespace detail {

// Per breaker state and next class: the action in the high byte (a
// BreakAction, or kAllowedUnlessNumberFollows), the next state in the low one.
inline constexpr std::uint8_t kAllowedUnlessNumberFollows = 3;
extern const std::array<std::array<std::uint16_t, kClassCount>, 2 * kBeforeCount> kLineBreakSteps;

// Whether text[at] and text[at + 1] are a surrogate pair.
constexpr bool StartsPair(std::u16string_view text, std::size_t at)
{
    return text[at] >= 0xD800 && text[at] <= 0xDBFF && at + 1 < text.size() &&
           text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
}

// The class of the code point at text[at], and its length in units.
inline LineBreakClass ClassAt(std::u16string_view text, std::size_t at, std::size_t &length)
{
    if (StartsPair(text, at)) {
        length = 2;
        return LineBreakClassOf(0x10000 + ((char32_t{text[at]} - 0xD800) << 10) +
                                (char32_t{text[at + 1]} - 0xDC00));
    }
    length = 1;
    return LineBreakClassOf(text[at]); // a lone surrogate is SG, taken as AL
}

} // namespace detail

// Walks a UTF-16 text code point by code point and tells whether a line may
// (or must) break before each one, carrying the rules' memory of what came
// before in a small state that can be copied and compared.
class LineBreaker {
public:
    // The action before the code point that starts at text[at]. Call it for
    // successive code point starts in order, at 0 first (a lone surrogate is a
    // code point of its own). text must reach the text's end or at least
    // kLineBreakLookahead units past at; where it ends is taken as the text's
    // end. The action at 0 is Prohibited; Mandatory comes after BK, CR (not
    // between CR and LF), LF and NL. The end of a text always takes a
    // Mandatory break, which callers add themselves.
    // Inline, as layout calls it for every code point.
    BreakAction Next(std::u16string_view text, std::size_t at)
    {
        std::size_t length = 0;
        const detail::LineBreakClass next = detail::ClassAt(text, at, length);
        const std::uint16_t step = detail::kLineBreakSteps[state_][next];
        state_ = static_cast<std::uint8_t>(step);
        auto action = static_cast<std::uint8_t>(step >> 8);
        if (afterZwj_)
            action = static_cast<std::uint8_t>(BreakAction::Prohibited); // LB8a
        afterZwj_ = next == detail::kZwj;
        if (action == detail::kAllowedUnlessNumberFollows)
            return NumberFollows(text, at, at + length) ? BreakAction::Prohibited
                                                        : BreakAction::Allowed;
        return static_cast<BreakAction>(action);
    }

    bool operator==(const LineBreaker &) const = default;

private:
    // (OP | HY)? NU after PR or PO: whether marks and then a number start at
    // text[from], within the lookahead from the opening punctuation at.
    static bool NumberFollows(std::u16string_view text, std::size_t at, std::size_t from);

    std::uint8_t state_ = detail::kStartState;
    bool afterZwj_ = false; // nothing breaks after a ZWJ
};

// The action before every unit of a text: out[i] is the action before
// text[i], Prohibited inside a surrogate pair and at 0; out.size() == text.size().
void FindLineBreaks(std::u16string_view text, std::vector<BreakAction> &out);

} // namespace varnelo::textbox
