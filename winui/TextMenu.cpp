/*
 * Runs a popup menu whose entries the owner window measures and draws itself. TrackTextMenu stores
 * each caption's pointer as the item's data, and the other functions read it back from there while
 * the menu is up. The menu holds no copy, so the captions must stay alive and zero-terminated
 * until TrackTextMenu returns. Measuring and drawing need the same font, or the text will not fit
 * its item.
 */
#include "winui/TextMenu.h"

#include <algorithm>

namespace varnelo::win {
namespace {

// Room on the left where a menu keeps its check marks, as the system's do.
int LeftMargin()
{
    return GetSystemMetrics(SM_CXMENUCHECK) + 6;
}

} // namespace

UINT TrackTextMenu(HWND owner, std::span<const MenuEntry> entries, int x, int y)
{
    const HMENU menu = CreatePopupMenu();
    for (const MenuEntry &entry : entries) {
        if (entry.command == 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        AppendMenuW(menu, MF_OWNERDRAW | (entry.enabled ? MF_ENABLED : MF_GRAYED), entry.command,
                    reinterpret_cast<const wchar_t *>(entry.caption));
    }
    // TPM_RETURNCMD makes the call return the chosen command, or 0 when the menu is dismissed.
    // That is why 0 can mark separators but no real entry.
    const auto command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, x, y,
                       0, owner, nullptr));
    DestroyMenu(menu);
    return command;
}

void MeasureMenuEntry(HWND owner, HFONT font, MEASUREITEMSTRUCT &item)
{
    const auto *caption = reinterpret_cast<const wchar_t *>(item.itemData);
    const HDC dc = GetDC(owner);
    // The old font goes back before the DC is released.
    const HGDIOBJ previous = SelectObject(dc, font);
    RECT text{};
    DrawTextW(dc, caption, -1, &text, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, previous);
    ReleaseDC(owner, dc);
    // With a margin of 21, a text 100 by 16 makes an item 137 wide and 22 high.
    item.itemWidth = static_cast<UINT>(LeftMargin() + text.right + 16);
    item.itemHeight = static_cast<UINT>(std::max<LONG>(text.bottom + 6, 0));
}

void DrawMenuEntry(HFONT font, const DRAWITEMSTRUCT &item)
{
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const bool grayed = (item.itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    SetBkMode(item.hDC, TRANSPARENT);
    // Gray wins over selected, so a disabled entry under the highlight keeps its gray text.
    SetTextColor(item.hDC, GetSysColor(grayed     ? COLOR_GRAYTEXT
                                       : selected ? COLOR_HIGHLIGHTTEXT
                                                  : COLOR_MENUTEXT));
    const HGDIOBJ previous = SelectObject(item.hDC, font);
    RECT text = item.rcItem;
    text.left += LeftMargin();
    UINT format = DT_SINGLELINE | DT_VCENTER;
    // Hides only the underline; the & itself is still not drawn.
    if (item.itemState & ODS_NOACCEL)
        format |= DT_HIDEPREFIX;
    DrawTextW(item.hDC, reinterpret_cast<const wchar_t *>(item.itemData), -1, &text, format);
    SelectObject(item.hDC, previous);
}

// Owner-drawn items give the system no caption to search for a mnemonic, so this looks for the
// letter after an & itself. The first enabled match wins: 'c' with "&Copy" at position 2 returns 2
// with MNC_EXECUTE. Separators are skipped but still counted, since the result is a position and
// not a command.
LRESULT MenuEntryForLetter(HMENU menu, wchar_t letter)
{
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_DATA | MIIM_FTYPE | MIIM_STATE;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info) ||
            (info.fType & MFT_OWNERDRAW) == 0 || (info.fState & MFS_DISABLED) != 0)
            continue;
        const auto *caption = reinterpret_cast<const wchar_t *>(info.dwItemData);
        for (const wchar_t *at = caption; at && at[0] && at[1]; ++at) {
            // CharUpperW takes a single character in place of a pointer and returns it in upper
            // case, so the case of the letter does not matter.
            if (at[0] == L'&' && CharUpperW(reinterpret_cast<wchar_t *>(at[1])) ==
                                     CharUpperW(reinterpret_cast<wchar_t *>(letter)))
                return MAKELRESULT(position, MNC_EXECUTE);
        }
    }
    return MAKELRESULT(0, MNC_IGNORE);
}

} // namespace varnelo::win
