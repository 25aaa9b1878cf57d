// A window's text; the conversions to and from UTF-8 come with it.
#pragma once

#include "wintext/WideText.h"

#include <string>

namespace varnelo::win {

// The whole text of a window (a control's content or caption).
std::wstring WindowText(void *window);

} // namespace varnelo::win
