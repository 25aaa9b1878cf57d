// The units a screen reader moves by, over a box's text as it stands:
// characters as a reader sees them (grapheme clusters), words, displayed
// lines, paragraphs and the whole text. Both windows' screen-reader providers
// ask these, and the caret moves by the same clusters and words.
#pragma once

#include "textbox/TextBoxModel.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace varnelo::textbox {

enum class TextUnit : std::uint8_t { Character, Word, Line, Paragraph, Document };

// The first start of a unit after position (the end of the text if none).
std::size_t NextUnitStart(TextBoxModel &model, TextUnit unit, std::size_t position);
// The last start of a unit before position (0 if none).
std::size_t PreviousUnitStart(TextBoxModel &model, TextUnit unit, std::size_t position);
// The unit holding position; at the end of the text the last unit, or an
// empty range there when the text ends with that unit's end (a line break).
std::pair<std::size_t, std::size_t> EnclosingUnit(TextBoxModel &model, TextUnit unit,
                                                  std::size_t position);

} // namespace varnelo::textbox
