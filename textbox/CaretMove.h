// Where a key takes the caret: by cluster, word, line, page, or to the ends
// of a line or of the text.
#pragma once

namespace varnelo::textbox {

enum class CaretMove {
    PreviousCluster,
    NextCluster,
    PreviousWord,
    NextWord,
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    LineStart,
    LineEnd,
    TextStart,
    TextEnd,
};

} // namespace varnelo::textbox
