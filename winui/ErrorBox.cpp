#include "winui/ErrorBox.h"

#include "form/FormLayout.h"
#include "winui/WindowFont.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace varnelo::win {
namespace {

constexpr int kIconId = 101;
constexpr int kMargin = 12;        // pixels around and between the parts
constexpr int kTextWidthMax = 360; // longer texts wrap
constexpr int kButtonWidth = 75;   // the window's own buttons' size
constexpr int kButtonHeight = 25;

// An in-memory dialog template (DLGTEMPLATE, its items after it, each on a
// DWORD boundary). Sizes are left to WM_INITDIALOG, which measures the text.
class DialogTemplate {
public:
    DialogTemplate(const std::wstring &caption, const std::wstring &face, int points)
    {
        Add<DWORD>(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
        Add<DWORD>(0); // no extended style
        countAt_ = words_.size();
        Add<WORD>(0); // items, counted as they come
        AddBounds();
        Add<WORD>(0); // no menu
        Add<WORD>(0); // the dialog class
        AddText(caption);
        Add<WORD>(static_cast<WORD>(points)); // DS_SETFONT: size, then face
        AddText(face);
    }

    // A control of a predefined class (0x0080 button, 0x0082 static).
    void AddItem(WORD classAtom, DWORD style, int id, const std::wstring &text)
    {
        if (words_.size() % 2 != 0)
            words_.push_back(0);
        Add<DWORD>(style | WS_CHILD | WS_VISIBLE);
        Add<DWORD>(0);
        AddBounds();
        Add<WORD>(static_cast<WORD>(id));
        Add<WORD>(0xFFFF); // a class atom follows
        Add<WORD>(classAtom);
        AddText(text);
        Add<WORD>(0); // no creation data
        ++words_[countAt_];
    }

    const DLGTEMPLATE *Get() const { return reinterpret_cast<const DLGTEMPLATE *>(words_.data()); }

private:
    template <typename T> void Add(T value)
    {
        static_assert(sizeof(T) % sizeof(WORD) == 0);
        const auto *units = reinterpret_cast<const WORD *>(&value);
        words_.insert(words_.end(), units, units + sizeof(T) / sizeof(WORD));
    }
    // Position and size, in dialog units; WM_INITDIALOG sets them in pixels.
    void AddBounds()
    {
        constexpr short kBounds[] = {0, 0, 10, 10};
        for (const short value : kBounds)
            Add<short>(value);
    }
    void AddText(const std::wstring &text)
    {
        for (const wchar_t unit : text)
            words_.push_back(static_cast<WORD>(unit));
        words_.push_back(0);
    }

    std::vector<WORD> words_; // WORDs keep the whole on a DWORD boundary from the start
    std::size_t countAt_ = 0;
};

// Lays the icon, the text and the button out around the measured text.
void Layout(HWND box)
{
    const HWND icon = GetDlgItem(box, kIconId);
    const HWND text = GetDlgItem(box, kErrorBoxTextId);
    const HWND button = GetDlgItem(box, IDOK);
    const int iconSize = GetSystemMetrics(SM_CXICON);

    const HDC dc = GetDC(text);
    const HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
    const int length = GetWindowTextLengthW(text);
    std::wstring content(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(text, content.data(), length + 1);
    RECT measured{0, 0, kTextWidthMax, 0};
    DrawTextW(dc, content.c_str(), length, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(text, dc);

    const int textWidth = measured.right;
    const int textHeight = measured.bottom;
    const int contentHeight = std::max(iconSize, textHeight);
    const int clientWidth =
        std::max(kMargin + iconSize + kMargin + textWidth + kMargin, kButtonWidth + 2 * kMargin);
    const int clientHeight = kMargin + contentHeight + kMargin + kButtonHeight + kMargin;
    SetWindowPos(icon, nullptr, kMargin, kMargin, iconSize, iconSize, SWP_NOZORDER);
    SetWindowPos(text, nullptr, kMargin + iconSize + kMargin,
                 kMargin + (contentHeight - textHeight) / 2, textWidth, textHeight, SWP_NOZORDER);
    SetWindowPos(button, nullptr, clientWidth - kMargin - kButtonWidth,
                 clientHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight, SWP_NOZORDER);

    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(box, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER);
}

INT_PTR CALLBACK BoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessageW(box, kIconId, STM_SETICON,
                            reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_ERROR)), 0);
        Layout(box);
        return TRUE; // the focus to the button
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(box, IDOK);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

void ShowErrorBox(const std::wstring &caption, const std::wstring &text, HWND owner)
{
    // Points at 96 pixels per inch, as the window's font is given in pixels.
    DialogTemplate dialog(caption, WindowFontFace(), form::kWindowFontPixels * 72 / 96);
    dialog.AddItem(0x0082, SS_ICON, kIconId, L"");
    dialog.AddItem(0x0082, SS_LEFT | SS_NOPREFIX, kErrorBoxTextId, text);
    dialog.AddItem(0x0080, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, L"确定");
    MessageBeep(MB_ICONERROR);
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), owner, BoxProcedure, 0);
}

} // namespace varnelo::win
