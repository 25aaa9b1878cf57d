/*
 * Passes selected child messages from a container to the top-level window and returns that
 * window's answer. Tab pages do it in their own window procedure, existing controls through a
 * subclass; both share IsChildNotification and Forward, and leave other messages to the default
 * handling.
 */
#include "winui/ControlParent.h"

#include "winui/WindowClass.h"

#include <commctrl.h>

namespace varnelo::win {
namespace {

constexpr wchar_t kTabSheetClass[] = L"TTabSheet";

bool IsChildNotification(UINT message)
{
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        return true;
    default:
        return false;
    }
}

// Sent, not posted, because the answer counts: the WM_CTLCOLOR messages return a brush. The
// container must be a child window; a top-level one is its own root and would send to itself
// without end.
LRESULT Forward(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
}

LRESULT CALLBACK TabSheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsChildNotification(message))
        return Forward(window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK ForwardingSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR, DWORD_PTR)
{
    if (IsChildNotification(message))
        return Forward(window, message, wParam, lParam);
    if (message == WM_ERASEBKGND) {
        // A frame paints only its outline; what lies inside it is the button face.
        RECT client{};
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

const wchar_t *TabSheetClassName(HINSTANCE instance)
{
    return RegisterClassIfMissing(instance, kTabSheetClass, [](WNDCLASSEXW &sheet) {
        sheet.lpfnWndProc = TabSheetProc;
        sheet.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        sheet.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    });
}

void ForwardNotifications(HWND container)
{
    // The same procedure and id on a second call update the subclass instead of adding another.
    SetWindowSubclass(container, ForwardingSubclass, 1, 0);
}

} // namespace varnelo::win
