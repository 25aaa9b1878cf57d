// The caption of a tab of a Win32 tab control, for the window's tests.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

namespace varnelo::test {

inline std::wstring TabCaption(HWND pageControl, int index)
{
    wchar_t text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    TabCtrl_GetItem(pageControl, index, &item);
    return text;
}

} // namespace varnelo::test
