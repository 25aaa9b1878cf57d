// Interleaving: every character of a text followed by one random filler.
#pragma once

#include "interleave/RandomSources.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace varnelo {

// Removes every CR LF pair (scanning left to right) and follows each remaining
// character with a fresh filler of Kind. A surrogate pair is one character.
std::u16string InterleaveText(std::u16string_view Input, TSuffixKind Kind);

// InterleaveText writing into Out, which must hold 2 * Input.size() units;
// returns the number of units written. For front ends that own their buffers.
std::size_t InterleaveInto(std::u16string_view Input, TSuffixKind Kind, char16_t *Out);

// Removes every line break a reader sees: CR LF, lone CR, lone LF, U+2028, U+2029.
std::u16string DropLineBreaks(std::u16string_view Text);

// DropLineBreaks writing into Out, which must hold Text.size() units (it may
// be Text's own buffer); returns the number of units written.
std::size_t DropLineBreaksInto(std::u16string_view Text, char16_t *Out);

} // namespace varnelo
