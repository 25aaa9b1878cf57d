// What the engine asks of the window it is shown in: how wide a run of text
// is when the system shapes it in the box's font, and where a caret stands in
// a line drawn the same way. Only the view can tell: it shapes with the
// toolkit's own fonts, fallback and bidirectional ordering.
#pragma once

#include <cstddef>
#include <string_view>

namespace varnelo::textbox {

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;

    // The advance of run shaped as one piece: a grapheme cluster (👍🏻 is
    // one), or a word of a script whose letters join.
    virtual double Advance(std::u16string_view run) = 0;
    // The x of a caret before line[index] in the line as drawn, from its left edge.
    virtual double CaretX(std::u16string_view line, std::size_t index) = 0;
    // The caret index in line nearest to x.
    virtual std::size_t IndexAt(std::u16string_view line, double x) = 0;
};

} // namespace varnelo::textbox
