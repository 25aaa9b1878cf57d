/*
 * Finds where units of text start and end. Characters and words are left to the model, lines come
 * from its wrap layout, and paragraphs are found by scanning the storage for line breaks.
 * EnclosingUnit combines a step back with a step forward, so it depends on both being strict: a
 * result never equals the position given, except at the ends of the text.
 */
#include "textbox/TextUnits.h"

#include "interleave/LineBreak.h"

#include <algorithm>

namespace varnelo::textbox {
namespace {

// A paragraph ends after a line break; CR LF is one break.
bool EndsParagraph(const TextStorage &text, std::size_t at)
{
    return IsLineBreak(text.At(at)) &&
           !(text.At(at) == u'\r' && at + 1 < text.Size() && text.At(at + 1) == u'\n');
}

std::size_t NextParagraph(const TextStorage &text, std::size_t position)
{
    for (std::size_t at = position; at < text.Size(); ++at)
        if (EndsParagraph(text, at))
            return at + 1;
    return text.Size();
}

std::size_t PreviousParagraph(const TextStorage &text, std::size_t position)
{
    // Tests the unit at at - 2 so that the start returned, at - 1, lies strictly before position.
    // In "ab\ncd", position 4 gives 3, but position 3 gives 0. Stopping at 2 keeps the index from
    // wrapping.
    for (std::size_t at = std::min(position, text.Size()); at >= 2; --at)
        if (EndsParagraph(text, at - 2))
            return at - 1;
    return 0;
}

std::pair<std::size_t, std::size_t> LineAround(TextBoxModel &model, std::size_t position)
{
    WrapLayout &layout = model.Layout();
    const std::size_t line = layout.LineOf(position);
    return {layout.LineStartOf(line), layout.LineLimit(line)};
}

} // namespace

std::size_t NextUnitStart(TextBoxModel &model, TextUnit unit, std::size_t position)
{
    const std::size_t size = model.Size();
    if (position >= size)
        return size;
    switch (unit) {
    case TextUnit::Character:
        return model.NextBoundary(position);
    case TextUnit::Word:
        return model.NextWordStart(position);
    case TextUnit::Line:
        // The result must pass position even if the line's limit does not, or a caller stepping
        // forward would stay in place.
        return std::max(LineAround(model, position).second, position + 1);
    case TextUnit::Paragraph:
        return NextParagraph(model.Storage(), position);
    case TextUnit::Document:
        break;
    }
    return size;
}

std::size_t PreviousUnitStart(TextBoxModel &model, TextUnit unit, std::size_t position)
{
    position = std::min(position, model.Size());
    if (position == 0)
        return 0;
    switch (unit) {
    case TextUnit::Character:
        return model.PreviousBoundary(position);
    case TextUnit::Word:
        return model.PreviousWordStart(position);
    case TextUnit::Line:
        // Looking up position - 1 makes the start of a line lead to the line before it.
        return LineAround(model, position - 1).first;
    case TextUnit::Paragraph:
        return PreviousParagraph(model.Storage(), position);
    case TextUnit::Document:
        break;
    }
    return 0;
}

std::pair<std::size_t, std::size_t> EnclosingUnit(TextBoxModel &model, TextUnit unit,
                                                  std::size_t position)
{
    const std::size_t size = model.Size();
    position = std::min(position, size);
    if (unit == TextUnit::Document)
        return {0, size};
    if (unit == TextUnit::Line)
        return LineAround(model, position);
    if (position < size) {
        // Searching back from position + 1 lets a unit that starts exactly at position be found.
        // In "ab\ncd", position 2 gives the paragraph [0, 3), so a break belongs to the paragraph
        // it ends.
        const std::size_t start = PreviousUnitStart(model, unit, position + 1);
        return {start, NextUnitStart(model, unit, start)};
    }
    // At the end: the last word or paragraph, unless a line break ends the text.
    const bool empty = size == 0 || unit == TextUnit::Character ||
                       (unit == TextUnit::Paragraph && EndsParagraph(model.Storage(), size - 1));
    // For paragraphs, "ab" gives [0, 2) at its end, while "ab\n" gives the empty range at 3.
    return {empty ? size : PreviousUnitStart(model, unit, size), size};
}

} // namespace varnelo::textbox
