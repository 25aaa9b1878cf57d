// UI Automation's text units, answered with the box engine's own: the units
// a screen reader moves by are the ones the caret moves by.
#pragma once

#include "winui/AccessibleTextSource.h"
#include "winui/UiaInterfaces.h"

#include <cstddef>
#include <utility>

namespace varnelo::win::uia {

// The first start of a unit after position (the end of the text if none).
std::size_t NextUnitStart(AccessibleTextSource &source, TextUnit unit, std::size_t position);
// The last start of a unit before position (0 if none).
std::size_t PreviousUnitStart(AccessibleTextSource &source, TextUnit unit, std::size_t position);
// The unit holding position; at the end of the text the last unit, or an
// empty range there when the text ends with that unit's end (a line break).
std::pair<std::size_t, std::size_t> EnclosingUnit(AccessibleTextSource &source, TextUnit unit,
                                                  std::size_t position);

} // namespace varnelo::win::uia
