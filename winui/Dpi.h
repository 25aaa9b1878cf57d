// Pixels at the window's resolution. The layout table and the font sizes are
// given at 96 pixels per inch; every size the window uses goes through Scale.
#pragma once

#include "form/FormLayout.h"

#include <windows.h>

namespace varnelo::win {

// The resolution the layout table's pixels are given at.
inline constexpr UINT kLayoutDpi = USER_DEFAULT_SCREEN_DPI;

// A length given at 96 pixels per inch, at dpi, rounded to the nearest pixel.
int Scale(int value, UINT dpi);
form::Bounds Scale(const form::Bounds &bounds, UINT dpi);

// The resolution the window is drawn at: its monitor's where the system tells
// (Windows 10 1607 and later), the system's otherwise.
UINT WindowDpi(HWND window);

// The outer size of a window of that style whose client area is client, with
// the frame and caption the system draws at dpi.
SIZE FrameSize(SIZE client, DWORD style, DWORD exStyle, UINT dpi);

} // namespace varnelo::win
