#include "winui/UiaTextUnits.h"

#include "interleave/GraphemeBreak.h"
#include "interleave/Utf16.h"
#include "textbox/WordClass.h"
#include "textbox/WrapLayout.h"

#include <algorithm>

namespace varnelo::win::uia {
namespace {

// Format has no runs of its own here and Page no pages: each counts as the
// next larger unit, as UI Automation asks of a provider without them.
TextUnit Supported(TextUnit unit)
{
    if (unit == TextUnit_Format)
        return TextUnit_Word;
    if (unit == TextUnit_Page)
        return TextUnit_Document;
    return unit;
}

// Calls found(start) for each cluster start after from (itself one) up to the
// end of the text, until found returns false.
template <typename Found> void WalkClusters(std::u16string_view text, std::size_t from, Found found)
{
    if (from < text.size() && !found(from))
        return;
    varnelo::detail::GraphemeCursor clusters; // breaks before none at its start
    for (std::size_t at = from; at < text.size();) {
        std::size_t length = 0;
        const char32_t code = CodePointAt(text, at, length);
        if (clusters.Advance(varnelo::detail::PropertiesOf(code)) && !found(at))
            return;
        at += length;
    }
    found(text.size());
}

std::size_t NextCluster(AccessibleTextSource &source, std::size_t position)
{
    const std::u16string_view text = source.Text();
    if (position >= text.size())
        return text.size();
    std::size_t next = text.size();
    WalkClusters(text, source.LineAt(position).first, [&](std::size_t start) {
        if (start <= position)
            return true;
        next = start;
        return false;
    });
    return next;
}

std::size_t PreviousCluster(AccessibleTextSource &source, std::size_t position)
{
    const std::u16string_view text = source.Text();
    position = std::min(position, text.size());
    if (position == 0)
        return 0;
    std::size_t previous = source.LineAt(position - 1).first;
    WalkClusters(text, previous, [&](std::size_t start) {
        if (start >= position)
            return false;
        previous = start;
        return true;
    });
    return previous;
}

textbox::WordClass ClassAt(std::u16string_view text, std::size_t position)
{
    std::size_t length = 0;
    return textbox::ClassOf(CodePointAt(text, position, length));
}

// A word starts at the start of the text and where a run of letters or of
// punctuation begins; spaces belong to the word before them.
bool StartsWord(std::u16string_view text, std::size_t previousCluster, std::size_t position)
{
    if (position == 0)
        return true;
    if (position >= text.size())
        return false;
    const textbox::WordClass word = ClassAt(text, position);
    return word != textbox::WordClass::Space && word != ClassAt(text, previousCluster);
}

std::size_t NextWord(AccessibleTextSource &source, std::size_t position)
{
    const std::u16string_view text = source.Text();
    if (position >= text.size())
        return text.size();
    const std::size_t from = source.LineAt(position).first;
    std::size_t previous = PreviousCluster(source, from);
    std::size_t next = text.size();
    WalkClusters(text, from, [&](std::size_t start) {
        if (start > position && StartsWord(text, previous, start)) {
            next = start;
            return false;
        }
        previous = start;
        return true;
    });
    return next;
}

std::size_t PreviousWord(AccessibleTextSource &source, std::size_t position)
{
    const std::u16string_view text = source.Text();
    position = std::min(position, text.size());
    if (position == 0)
        return 0;
    // Line by line backwards, each time from a line start (a cluster start).
    for (std::size_t from = source.LineAt(position - 1).first;;
         from = source.LineAt(from - 1).first) {
        std::size_t previous = PreviousCluster(source, from);
        std::size_t last = position;
        WalkClusters(text, from, [&](std::size_t start) {
            if (start >= position)
                return false;
            if (StartsWord(text, previous, start))
                last = start;
            previous = start;
            return true;
        });
        if (last != position || from == 0)
            return last != position ? last : 0;
    }
}

// A paragraph ends after a line break; CR LF is one break.
bool EndsParagraph(std::u16string_view text, std::size_t at)
{
    return textbox::IsLineBreakUnit(text[at]) &&
           !(text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n');
}

std::size_t NextParagraph(std::u16string_view text, std::size_t position)
{
    for (std::size_t at = position; at < text.size(); ++at) {
        if (EndsParagraph(text, at))
            return at + 1;
    }
    return text.size();
}

std::size_t PreviousParagraph(std::u16string_view text, std::size_t position)
{
    position = std::min(position, text.size());
    for (std::size_t at = position; at >= 2; --at) {
        if (EndsParagraph(text, at - 2))
            return at - 1;
    }
    return 0;
}

} // namespace

std::size_t NextUnitStart(AccessibleTextSource &source, TextUnit unit, std::size_t position)
{
    const std::size_t size = source.Text().size();
    if (position >= size)
        return size;
    switch (Supported(unit)) {
    case TextUnit_Character:
        return NextCluster(source, position);
    case TextUnit_Word:
        return NextWord(source, position);
    case TextUnit_Line:
        return std::max(source.LineAt(position).second, position + 1);
    case TextUnit_Paragraph:
        return NextParagraph(source.Text(), position);
    default:
        return size;
    }
}

std::size_t PreviousUnitStart(AccessibleTextSource &source, TextUnit unit, std::size_t position)
{
    position = std::min(position, source.Text().size());
    if (position == 0)
        return 0;
    switch (Supported(unit)) {
    case TextUnit_Character:
        return PreviousCluster(source, position);
    case TextUnit_Word:
        return PreviousWord(source, position);
    case TextUnit_Line:
        return source.LineAt(position - 1).first;
    case TextUnit_Paragraph:
        return PreviousParagraph(source.Text(), position);
    default:
        return 0;
    }
}

std::pair<std::size_t, std::size_t> EnclosingUnit(AccessibleTextSource &source, TextUnit unit,
                                                  std::size_t position)
{
    const std::u16string_view text = source.Text();
    unit = Supported(unit);
    if (unit == TextUnit_Document)
        return {0, text.size()};
    if (unit == TextUnit_Line)
        return source.LineAt(std::min(position, text.size()));
    if (position < text.size()) {
        const std::size_t start = PreviousUnitStart(source, unit, position + 1);
        return {start, NextUnitStart(source, unit, start)};
    }
    // At the end: the last word or paragraph, unless a line break ends the text.
    const bool empty = text.empty() || unit == TextUnit_Character ||
                       (unit == TextUnit_Paragraph && EndsParagraph(text, text.size() - 1));
    return {empty ? text.size() : PreviousUnitStart(source, unit, text.size()), text.size()};
}

} // namespace varnelo::win::uia
