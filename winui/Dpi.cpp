/*
 * Converts layout lengths to the window's resolution and works out outer window sizes. The
 * per-monitor functions are looked up at run time, so the program still starts where user32 lacks
 * them, and older calls take their place.
 */
#include "winui/Dpi.h"

namespace varnelo::win {
namespace {

// A function of user32 that older systems lack; null there.
template <typename Function> Function UserFunction(const char *name)
{
    const HMODULE user = GetModuleHandleW(L"user32.dll");
    return user ? reinterpret_cast<Function>(
                      reinterpret_cast<void (*)()>(GetProcAddress(user, name)))
                : nullptr;
}

} // namespace

// MulDiv multiplies in 64 bits and rounds: 25 at 144 dpi is 37.5 and gives 38.
int Scale(int value, UINT dpi)
{
    return MulDiv(value, static_cast<int>(dpi), static_cast<int>(kLayoutDpi));
}

form::Bounds Scale(const form::Bounds &bounds, UINT dpi)
{
    return {Scale(bounds.left, dpi), Scale(bounds.top, dpi), Scale(bounds.width, dpi),
            Scale(bounds.height, dpi)};
}

UINT WindowDpi(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI *)(HWND);
    // Looked up on the first call only; a null result is kept as well.
    static const auto getDpiForWindow = UserFunction<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow) {
        if (const UINT dpi = getDpiForWindow(window))
            return dpi;
    }
    const HDC dc = GetDC(window);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (dc)
        ReleaseDC(window, dc);
    return dpi > 0 ? static_cast<UINT>(dpi) : kLayoutDpi;
}

SIZE FrameSize(SIZE client, DWORD style, DWORD exStyle, UINT dpi)
{
    using AdjustForDpiFunction = BOOL(WINAPI *)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = UserFunction<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, client.cx, client.cy};
    // Without the per-monitor call the system's own resolution is the window's.
    if (!adjustForDpi || !adjustForDpi(&frame, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    // The frame grows outwards from the client area, so left and top may be negative and only the
    // differences give the size.
    return {frame.right - frame.left, frame.bottom - frame.top};
}

} // namespace varnelo::win
