// The values a UI Automation provider hands out, made from the box's: text
// as a BSTR, ranges and rectangles as SAFEARRAYs.
#pragma once

#include "winui/UiaInterfaces.h"

#include <string_view>
#include <vector>

namespace varnelo::win::uia {

// The UTF-16 units exactly, lone surrogates and noncharacters included.
BSTR ToBstr(std::u16string_view text);
// A VT_UNKNOWN array holding a reference to each range; null if out of memory.
SAFEARRAY *RangeArray(const std::vector<ITextRangeProvider *> &ranges);
// Left, top, width and height of each rectangle, as UI Automation reads them.
SAFEARRAY *RectArray(const std::vector<RECT> &rects);

} // namespace varnelo::win::uia
