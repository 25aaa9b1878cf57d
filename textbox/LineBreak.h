// Where a line of text may or must break: the line breaking algorithm of
// Unicode's UAX #14, with the rules of the Unicode version whose data the
// build read and the standard's regular-expression form of its number rule.
#pragma once

#include "textbox/LineBreakClass.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace varnelo::textbox {

enum class BreakAction : std::uint8_t { Prohibited, Allowed, Mandatory };

// How far past a position Next may look: a number after "$(" is looked for
// that far and no further.
inline constexpr std::size_t kLineBreakLookahead = 32;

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
    BreakAction Next(std::u16string_view text, std::size_t at);

    bool operator==(const LineBreaker &) const = default;

private:
    std::uint8_t state_ = detail::kStartState;
    bool afterZwj_ = false; // nothing breaks after a ZWJ
};

// The action before every unit of a text: out[i] is the action before
// text[i], Prohibited inside a surrogate pair and at 0; out.size() == text.size().
void FindLineBreaks(std::u16string_view text, std::vector<BreakAction> &out);

} // namespace varnelo::textbox
