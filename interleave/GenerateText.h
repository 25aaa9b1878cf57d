// What "生成" does to a box's text, for every front end (both windows and the
// web page): every line break a reader sees is dropped, then each remaining
// character, a grapheme cluster, is followed by a freshly drawn filler.
#pragma once

#include "interleave/Interleave.h"
#include "interleave/RandomSources.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace varnelo {

std::u16string GenerateText(std::u16string_view Input, TSuffixKind Kind,
                            TTextUnit Unit = TTextUnit::tuGrapheme);

// GenerateText for front ends that own their buffers. The Size units at Text
// are rewritten in place by the first step; Out is then asked once for room
// for the result's largest size, and the result is written there. Returns the
// number of units written.
std::size_t GenerateTextInto(char16_t *Text, std::size_t Size, TSuffixKind Kind,
                             const std::function<char16_t *(std::size_t units)> &Out,
                             TTextUnit Unit = TTextUnit::tuGrapheme);

// The same for a text that must stay as it is: it is read once, and what
// remains of it is held only while the result is written.
std::size_t GenerateTextInto(std::u16string_view Input, TSuffixKind Kind,
                             const std::function<char16_t *(std::size_t units)> &Out,
                             TTextUnit Unit = TTextUnit::tuGrapheme);

} // namespace varnelo
