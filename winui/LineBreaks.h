// The break opportunities of the Unicode line-breaking rules and the character
// stops, as Uniscribe's ScriptBreak finds them, for the layout's finder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace varnelo::win {

// A BreakFinder (winui/LineLayout.h): text[from, to) is given to ScriptBreak in
// pieces, each with some text on either side, so that a piece's flags are the
// ones of the whole text however long it is.
void FindLineBreaks(std::u16string_view text, std::size_t from, std::size_t to,
                    std::uint64_t *softBreak, std::uint64_t *charStop);

} // namespace varnelo::win
