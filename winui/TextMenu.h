// The text box's context menu, drawn in the box's own font: the system's menu
// font need not have Chinese glyphs (Wine's has none), the window font does.
#pragma once

#include <windows.h>

#include <span>

namespace varnelo::win {

struct MenuEntry {
    UINT command; // 0 for a separator
    const wchar_t *caption;
    bool enabled;
};

// Shows the menu at a screen point and returns the chosen command, 0 for none.
// The owner passes its WM_MEASUREITEM and WM_DRAWITEM on to the two below.
UINT TrackTextMenu(HWND owner, std::span<const MenuEntry> entries, int x, int y);

void MeasureMenuEntry(HWND owner, HFONT font, MEASUREITEMSTRUCT &item);
void DrawMenuEntry(HFONT font, const DRAWITEMSTRUCT &item);
// WM_MENUCHAR: the entry whose caption marks that letter with '&' is chosen.
LRESULT MenuEntryForLetter(HMENU menu, wchar_t letter);

} // namespace varnelo::win
