#include "winui/UiaTextUnits.h"

namespace varnelo::win::uia {
namespace {

// Format has no runs of its own here and Page no pages: each counts as the
// next larger unit, as UI Automation asks of a provider without them.
textbox::TextUnit EngineUnit(TextUnit unit)
{
    switch (unit) {
    case TextUnit_Character:
        return textbox::TextUnit::Character;
    case TextUnit_Format:
    case TextUnit_Word:
        return textbox::TextUnit::Word;
    case TextUnit_Line:
        return textbox::TextUnit::Line;
    case TextUnit_Paragraph:
        return textbox::TextUnit::Paragraph;
    default:
        return textbox::TextUnit::Document;
    }
}

} // namespace

std::size_t NextUnitStart(AccessibleTextSource &source, TextUnit unit, std::size_t position)
{
    return source.NextUnitStart(EngineUnit(unit), position);
}

std::size_t PreviousUnitStart(AccessibleTextSource &source, TextUnit unit, std::size_t position)
{
    return source.PreviousUnitStart(EngineUnit(unit), position);
}

std::pair<std::size_t, std::size_t> EnclosingUnit(AccessibleTextSource &source, TextUnit unit,
                                                  std::size_t position)
{
    return source.EnclosingUnit(EngineUnit(unit), position);
}

} // namespace varnelo::win::uia
