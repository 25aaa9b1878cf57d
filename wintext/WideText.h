// UTF-8 and UTF-16 as the Win32 API wants them, for every part of the Windows
// edition: the window, the links, the command line and the tests' helpers.
// Invalid input becomes U+FFFD, as the system's own conversion gives it.
#pragma once

#include <string>
#include <string_view>

namespace varnelo::win {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

} // namespace varnelo::win
