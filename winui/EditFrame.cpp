/*
 * Paints a themed edit border around a window and leaves the rest of the non-client area to the
 * default procedure. The theme handle lives from Reopen to the next Reopen or the destructor;
 * while it is null, painting is wholly the system's.
 */
#include "winui/EditFrame.h"

#include <uxtheme.h>
#include <vssym32.h>

namespace varnelo::win {

EditFrame::EditFrame(HWND window) : window_(window)
{
    Reopen();
}

EditFrame::~EditFrame()
{
    if (theme_)
        CloseThemeData(static_cast<HTHEME>(theme_));
}

void EditFrame::Reopen()
{
    if (theme_)
        CloseThemeData(static_cast<HTHEME>(theme_));
    theme_ = OpenThemeData(window_, L"Edit");
}

LRESULT EditFrame::Paint(WPARAM region)
{
    const auto theme = static_cast<HTHEME>(theme_);
    const auto given = reinterpret_cast<HRGN>(region);
    if (!theme || (GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) == 0)
        return DefWindowProcW(window_, WM_NCPAINT, region, 0);

    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    // The first match wins: a disabled box looks disabled even if it is read-only, and a read-only
    // one doesn't show the focus.
    int state = ETS_NORMAL;
    if (style & WS_DISABLED)
        state = ETS_DISABLED;
    else if (style & ES_READONLY)
        state = ETS_READONLY;
    else if (GetFocus() == window_)
        state = ETS_FOCUSED;

    RECT frame{};
    GetWindowRect(window_, &frame);
    const int edgeX = GetSystemMetrics(SM_CXEDGE);
    const int edgeY = GetSystemMetrics(SM_CYEDGE);
    // The default handling paints the rest (the scroll bar) but not the border.
    HRGN inside = CreateRectRgn(frame.left + edgeX, frame.top + edgeY, frame.right - edgeX,
                                frame.bottom - edgeY);
    // A region of 1 stands for the whole window and is no handle, so it can't be combined.
    if (region != 1)
        CombineRgn(inside, inside, given, RGN_AND);
    // The region above needed screen coordinates; the window's DC counts from the window's own
    // corner.
    OffsetRect(&frame, -frame.left, -frame.top);
    const HDC dc = GetWindowDC(window_);
    if (IsThemeBackgroundPartiallyTransparent(theme, EP_EDITTEXT, state))
        DrawThemeParentBackground(window_, dc, &frame);
    DrawThemeBackground(theme, dc, EP_EDITTEXT, state, &frame, nullptr);
    ReleaseDC(window_, dc);
    const LRESULT result = DefWindowProcW(window_, WM_NCPAINT, reinterpret_cast<WPARAM>(inside), 0);
    DeleteObject(inside);
    return result;
}

void EditFrame::Refresh()
{
    if (theme_)
        RedrawWindow(window_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

} // namespace varnelo::win
