// Interleaving: every character of a text followed by one random filler.
// One character is what a reader takes for one: an extended grapheme cluster
// (Unicode's UAX #29, interleave/GraphemeBreak.h), so a thumb with its skin
// tone, a flag, a family joined by ZWJs, a keycap, e with a combining accent,
// a Hindi or Thai syllable with its vowel signs and a Hangul syllable written
// as jamo each get one filler. Code points, one filler each, remain available
// for the command line.
#pragma once

#include "interleave/RandomSources.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace varnelo {

// What one filler follows.
enum class TTextUnit {
    tuGrapheme,  // an extended grapheme cluster: a character as a reader sees it
    tuCodePoint, // a code point; a surrogate pair is one
};

// Removes every CR LF pair (scanning left to right) and follows each remaining
// character (a cluster of what remains, or a code point) with a fresh filler of Kind.
std::u16string InterleaveText(std::u16string_view Input, TSuffixKind Kind,
                              TTextUnit Unit = TTextUnit::tuGrapheme);

// InterleaveText writing into Out, which must hold 2 * Input.size() units;
// returns the number of units written. For front ends that own their buffers.
std::size_t InterleaveInto(std::u16string_view Input, TSuffixKind Kind, char16_t *Out,
                           TTextUnit Unit = TTextUnit::tuGrapheme);

namespace detail {

// InterleaveInto on two threads whatever the size of Input, in slices of Slice
// units: what large texts get, for the tests and fuzzing that hold it to the
// one-thread result at sizes that can be tried by the million.
std::size_t InterleaveIntoOnTwoThreads(std::u16string_view Input, TSuffixKind Kind, char16_t *Out,
                                       TTextUnit Unit, std::size_t Slice);

} // namespace detail

// Removes every line break a reader sees: CR LF, lone CR, lone LF, U+2028, U+2029.
std::u16string DropLineBreaks(std::u16string_view Text);

// DropLineBreaks writing into Out, which must hold Text.size() units (it may
// be Text's own buffer); returns the number of units written.
std::size_t DropLineBreaksInto(std::u16string_view Text, char16_t *Out);

} // namespace varnelo
