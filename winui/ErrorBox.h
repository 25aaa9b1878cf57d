// A message box for an error, before the window exists or while it runs, in
// the window's own font: the system's message font may have no glyphs for its
// Chinese text (as under Wine), the window's font has them by its choice.
#pragma once

#include <windows.h>

#include <string>

namespace varnelo::win {

// The child id of the box's text, for whoever reads it back.
inline constexpr int kErrorBoxTextId = 100;

// Shows text under caption with the error icon and an OK button, sounds the
// error sound, and returns once the user closes the box; owner, if any, is
// disabled meanwhile.
void ShowErrorBox(const std::wstring &caption, const std::wstring &text, HWND owner = nullptr);

} // namespace varnelo::win
