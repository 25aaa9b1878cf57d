// UTF-8 and UTF-16 as the Win32 API wants them.
#pragma once

#include <string>
#include <string_view>

namespace varnelo::win {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The whole text of a window (a control's content or caption).
std::wstring WindowText(void *window);

} // namespace varnelo::win
