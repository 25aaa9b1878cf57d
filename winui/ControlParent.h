// Containers of the Win32 window (tab pages, frames, the page control): the
// notifications of the controls inside them go on to the main window, as the
// window designer's containers do, so that one window procedure handles them.
#pragma once

#include <windows.h>

namespace varnelo::win {

// Registers the tab page's window class once; returns its name.
const wchar_t *TabSheetClassName(HINSTANCE instance);

// Makes an existing container (a group box, the tab control) pass its
// children's notifications to its top-level window.
void ForwardNotifications(HWND container);

} // namespace varnelo::win
