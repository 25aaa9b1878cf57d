#include "winui/Unit1.h"

#include "form/FormLayout.h"
#include "interleave/GenerateText.h"
#include "links/WebLinks.h"
#include "winui/AboutPicture.h"
#include "winui/ControlParent.h"
#include "winui/Dpi.h"
#include "winui/TextView.h"
#include "winui/WideText.h"
#include "winui/WindowClass.h"
#include "winui/WindowFont.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

TForm1 *Form1 = nullptr;
std::wstring SoftName;
std::wstring SoftCode;

namespace {

using varnelo::form::ControlKind;
using varnelo::form::ControlRow;

constexpr wchar_t kFormClass[] = L"TForm1";
// A fixed single border: caption, system menu and minimise, no maximise, no resizing.
constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;
// An option's round mark and the gap before its caption, at 96 pixels per inch.
constexpr int kOptionMarkPixels = 16;

struct WindowClass {
    const wchar_t *name;
    DWORD style;
    DWORD exStyle;
};

WindowClass ClassOf(ControlKind kind)
{
    switch (kind) {
    case ControlKind::StatusBar:
        // Placed where the layout says, not where the status bar would dock itself.
        return {STATUSCLASSNAMEW, CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0};
    case ControlKind::PushButton:
        return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case ControlKind::LineEdit:
        return {L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::PageControl:
        // The captions are drawn by the window (WM_DRAWITEM), in the window's
        // text colour: a themed button tab draws them grey, as if disabled.
        return {WC_TABCONTROLW, TCS_BUTTONS | TCS_OWNERDRAWFIXED | WS_CLIPCHILDREN,
                WS_EX_CONTROLPARENT};
    case ControlKind::TabSheet:
        return {nullptr, 0, WS_EX_CONTROLPARENT};
    case ControlKind::GroupBox:
        return {L"BUTTON", BS_GROUPBOX, WS_EX_CONTROLPARENT};
    case ControlKind::Memo:
        // The box of our own that lays out only what is in view (the class name
        // comes with the instance); the edit control's style bits, which it
        // reads as the edit control does. No ES_AUTOHSCROLL: lines wrap.
        return {nullptr, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP,
                WS_EX_CLIENTEDGE};
    case ControlKind::RadioButton:
        return {L"BUTTON", BS_AUTORADIOBUTTON, 0};
    case ControlKind::Label:
        return {L"STATIC", SS_LEFT, 0};
    case ControlKind::Image:
        return {L"STATIC", SS_OWNERDRAW, 0};
    }
    return {L"STATIC", 0, 0};
}

void RegisterFormClass(HINSTANCE instance, WNDPROC procedure)
{
    varnelo::win::RegisterClassIfMissing(instance, kFormClass, [&](WNDCLASSEXW &form) {
        form.lpfnWndProc = procedure;
        form.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        form.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXSMICON),
                                                     GetSystemMetrics(SM_CYSMICON), 0));
        form.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    });
}

// The page area of the tab control, in its own client coordinates.
RECT PageArea(HWND pageControl)
{
    RECT area{};
    GetClientRect(pageControl, &area);
    TabCtrl_AdjustRect(pageControl, FALSE, &area);
    return area;
}

void SetTabCaption(HWND pageControl, int index, const std::wstring &caption)
{
    std::wstring text = caption;
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    TabCtrl_SetItem(pageControl, index, &item);
}

// A tab's caption, centred in its button in the window's text colour on the
// button face (not on the checked button's dither, which reads as disabled).
void DrawTabCaption(const DRAWITEMSTRUCT &item)
{
    wchar_t caption[64] = {};
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = caption;
    tab.cchTextMax = 64;
    TabCtrl_GetItem(item.hwndItem, static_cast<int>(item.itemID), &tab);
    const HGDIOBJ previousFont = SelectObject(
        item.hDC, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
    const int previousMode = SetBkMode(item.hDC, TRANSPARENT);
    const COLORREF previousColour = SetTextColor(item.hDC, GetSysColor(COLOR_WINDOWTEXT));
    RECT area = item.rcItem;
    FillRect(item.hDC, &area, GetSysColorBrush(COLOR_BTNFACE));
    DrawTextW(item.hDC, caption, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(item.hDC, previousColour);
    SetBkMode(item.hDC, previousMode);
    SelectObject(item.hDC, previousFont);
}

// The status bar has no panels: one plain strip of the button face. Drawn by
// the control, its one part gets a pane's border, whose right edge shows as a
// divider at the bar's end.
LRESULT CALLBACK PlainStatusBar(HWND bar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR)
{
    if (message == WM_ERASEBKGND)
        return 1;
    if (message != WM_PAINT && message != WM_PRINTCLIENT)
        return DefSubclassProc(bar, message, wParam, lParam);
    PAINTSTRUCT paint{};
    const HDC dc = message == WM_PAINT ? BeginPaint(bar, &paint) : reinterpret_cast<HDC>(wParam);
    RECT client{};
    GetClientRect(bar, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    if (message == WM_PAINT)
        EndPaint(bar, &paint);
    return 0;
}

// The size a caption takes in the control's font.
SIZE CaptionExtent(HWND control)
{
    const std::wstring caption = varnelo::win::WindowText(control);
    const HDC dc = GetDC(control);
    const HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return extent;
}

bool IsPushButton(HWND window)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    const LONG_PTR type = GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
    return lstrcmpiW(className, L"BUTTON") == 0 &&
           (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

bool IsEditBox(HWND window)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    return lstrcmpiW(className, L"EDIT") == 0;
}

std::unique_ptr<varnelo::win::AboutPicture> aboutPicture;

} // namespace

TForm1::TForm1(HINSTANCE instance) : instance_(instance)
{
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);
    RegisterFormClass(instance, WindowProc);

    // Created at the layout's size, then sized for the resolution it was given.
    CreateWindowExW(kFormExStyle, kFormClass, L"", kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    varnelo::form::kClientWidth, varnelo::form::kClientHeight, nullptr, nullptr,
                    instance, this);
    if (!aboutPicture)
        aboutPicture = std::make_unique<varnelo::win::AboutPicture>(instance);
    CreateControls();
    ScaleTo(varnelo::win::WindowDpi(Handle));
    const SIZE frame = FrameSize();
    SetWindowPos(Handle, nullptr, 0, 0, frame.cx, frame.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Form1 = this;
    FormCreate();
}

TForm1::~TForm1()
{
    if (Handle) {
        SetWindowLongPtrW(Handle, GWLP_USERDATA, 0);
        DestroyWindow(Handle);
    }
    DeleteObject(windowFont_);
    DeleteObject(labelFont_);
    if (Form1 == this)
        Form1 = nullptr;
}

HWND TForm1::*TForm1::MemberFor(std::string_view name) const
{
    struct Member {
        std::string_view name;
        HWND TForm1::*handle;
    };
    static constexpr Member members[] = {
        {"StatusBar1", &TForm1::StatusBar1},
        {"Button1", &TForm1::Button1},
        {"Edit_SoftVer", &TForm1::Edit_SoftVer},
        {"Button2", &TForm1::Button2},
        {"PageControl1", &TForm1::PageControl1},
        {"TabSheet1", &TForm1::TabSheet1},
        {"TabSheet2", &TForm1::TabSheet2},
        {"Label1", &TForm1::Label1},
        {"GroupBox1", &TForm1::GroupBox1},
        {"GroupBox2", &TForm1::GroupBox2},
        {"GroupBox3", &TForm1::GroupBox3},
        {"Memo1", &TForm1::Memo1},
        {"Memo2", &TForm1::Memo2},
        {"RadioButton1", &TForm1::RadioButton1},
        {"RadioButton2", &TForm1::RadioButton2},
        {"Button5", &TForm1::Button5},
        {"RadioButton3", &TForm1::RadioButton3},
        {"RadioButton4", &TForm1::RadioButton4},
        {"Image1", &TForm1::Image1},
        {"Button3", &TForm1::Button3},
    };
    for (const Member &member : members) {
        if (member.name == name)
            return member.handle;
    }
    return &TForm1::Handle; // the window itself
}

HWND TForm1::ControlNamed(std::string_view name) const
{
    return this->*MemberFor(name);
}

void TForm1::CreateControls()
{
    for (const ControlRow &entry : varnelo::form::Controls()) {
        const HWND parent = ControlNamed(entry.parent);
        WindowClass windowClass = ClassOf(entry.kind);
        if (entry.kind == ControlKind::TabSheet) {
            windowClass.name = varnelo::win::TabSheetClassName(instance_);
            const std::wstring caption = varnelo::win::Widen(entry.text);
            const int index = TabCtrl_GetItemCount(parent);
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<wchar_t *>(caption.c_str());
            TabCtrl_InsertItem(parent, index, &item);
        }
        if (entry.kind == ControlKind::Memo)
            windowClass.name = varnelo::win::TextViewClassName(instance_);
        const bool visible = entry.visible && (entry.kind != ControlKind::TabSheet ||
                                               TabCtrl_GetItemCount(parent) == 1);
        const std::wstring text =
            entry.kind == ControlKind::TabSheet ? L"" : varnelo::win::Widen(entry.text);
        // Placed and given its font by ScaleTo, once the window's resolution is known.
        const HWND control =
            CreateWindowExW(windowClass.exStyle, windowClass.name, text.c_str(),
                            windowClass.style | WS_CHILD | (visible ? WS_VISIBLE : 0), 0, 0, 0, 0,
                            parent, nullptr, instance_, nullptr);
        this->*MemberFor(entry.name) = control;
        if (entry.kind == ControlKind::GroupBox || entry.kind == ControlKind::PageControl)
            varnelo::win::ForwardNotifications(control);
        if (entry.kind == ControlKind::Memo)
            SendMessageW(control, EM_SETLIMITTEXT, 0, 0); // as much as memory allows
        if (entry.kind == ControlKind::StatusBar)
            SetWindowSubclass(control, PlainStatusBar, 0, 0);
        if (entry.checked)
            SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
    }
    // The options form one group of the dialog manager: exclusive, reached with
    // one Tab stop (the checked one) and moved between with the arrow keys. The
    // generate button comes after them, so that the group is contiguous.
    for (const HWND option : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        SetWindowPos(option, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(Button5, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowLongPtrW(RadioButton1, GWL_STYLE,
                      GetWindowLongPtrW(RadioButton1, GWL_STYLE) | WS_GROUP);
    MoveTabStopToCheckedOption();
    SetWindowLongPtrW(Button5, GWL_STYLE,
                      GetWindowLongPtrW(Button5, GWL_STYLE) | WS_GROUP | WS_TABSTOP);
    TabCtrl_SetCurSel(PageControl1, 0);
}

SIZE TForm1::FrameSize() const
{
    return varnelo::win::FrameSize({varnelo::win::Scale(varnelo::form::kClientWidth, dpi_),
                                    varnelo::win::Scale(varnelo::form::kClientHeight, dpi_)},
                                   kFormStyle, kFormExStyle, dpi_);
}

void TForm1::ScaleTo(UINT dpi)
{
    dpi_ = dpi;
    const HFONT previousWindowFont = windowFont_;
    const HFONT previousLabelFont = labelFont_;
    windowFont_ =
        varnelo::win::CreateWindowFont(varnelo::win::Scale(varnelo::form::kWindowFontPixels, dpi));
    labelFont_ =
        varnelo::win::CreateWindowFont(varnelo::win::Scale(varnelo::form::kLabelFontPixels, dpi));
    SendMessageW(Handle, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont_), FALSE);
    // Parents come before their children in the table, so the tab control has
    // its new font, and with it its new row of tabs, before its pages are placed.
    for (const ControlRow &entry : varnelo::form::Controls()) {
        const HWND control = ControlNamed(entry.name);
        SendMessageW(control, WM_SETFONT,
                     reinterpret_cast<WPARAM>(entry.name == "Label1" ? labelFont_ : windowFont_),
                     TRUE);
        varnelo::form::Bounds bounds = varnelo::win::Scale(entry.bounds, dpi);
        if (entry.kind == ControlKind::TabSheet) {
            // A page fills what the tab control leaves below its row of tabs.
            const RECT area = PageArea(GetParent(control));
            bounds = {area.left, area.top, area.right - area.left, area.bottom - area.top};
        }
        if (entry.kind == ControlKind::Label || entry.kind == ControlKind::RadioButton) {
            // A caption is never cut: where the face runs wider or taller than
            // its size in pixels (a bitmap strike of the next size, a tall
            // line), the label or option grows to hold it.
            const SIZE extent = CaptionExtent(control);
            const int mark = entry.kind == ControlKind::RadioButton
                                 ? varnelo::win::Scale(kOptionMarkPixels, dpi)
                                 : 0;
            bounds.width = std::max<int>(bounds.width, mark + extent.cx);
            bounds.height = std::max<int>(bounds.height, extent.cy);
        }
        SetWindowPos(control, nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    DeleteObject(previousWindowFont);
    DeleteObject(previousLabelFont);
    InvalidateRect(Handle, nullptr, TRUE);
}

void TForm1::FormCreate()
{
    SoftCode = varnelo::win::Widen(varnelo::form::kSoftCode);
    SoftName = varnelo::win::Widen(varnelo::form::kSoftName);
    SetWindowTextW(Handle, (SoftName + varnelo::win::WindowText(Edit_SoftVer)).c_str());
    SetTabCaption(PageControl1, 0, SoftName);
}

void TForm1::Show(int showCommand)
{
    RECT frame{};
    GetWindowRect(Handle, &frame);
    RECT workArea{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(Handle, nullptr, workArea.left + (workArea.right - workArea.left - width) / 2,
                 workArea.top + (workArea.bottom - workArea.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(Handle, showCommand);
    UpdateWindow(Handle);
}

varnelo::TSuffixKind TForm1::CheckedFillerKind() const
{
    if (SendMessageW(RadioButton2, BM_GETCHECK, 0, 0) == BST_CHECKED)
        return varnelo::TSuffixKind::skLowerLetter;
    if (SendMessageW(RadioButton3, BM_GETCHECK, 0, 0) == BST_CHECKED)
        return varnelo::TSuffixKind::skUpperLetter;
    if (SendMessageW(RadioButton4, BM_GETCHECK, 0, 0) == BST_CHECKED)
        return varnelo::TSuffixKind::skDigitOrLetter;
    return varnelo::TSuffixKind::skDigit;
}

void TForm1::Button1Click()
{
    PostMessageW(Handle, WM_CLOSE, 0, 0);
}

void TForm1::Button2Click()
{
    varnelo::OpenWebPage(varnelo::UpdateSiteUrl, varnelo::win::Narrow(SoftCode),
                         varnelo::win::Narrow(varnelo::win::WindowText(Edit_SoftVer)), Handle);
}

void TForm1::Button3Click()
{
    varnelo::OpenWebPage(varnelo::TextToolSiteUrl, varnelo::win::Narrow(SoftCode),
                         varnelo::win::Narrow(varnelo::win::WindowText(Edit_SoftVer)), Handle);
}

void TForm1::Button5Click()
{
    const varnelo::TSuffixKind kind = CheckedFillerKind();
    // Written straight into the output box's buffer: a huge result is never
    // copied. The earlier output goes once the new one is whole, so that it
    // stays should memory run out.
    const std::u16string_view input = varnelo::win::TextViewText(Memo1);
    varnelo::win::SetTextViewTextWith(Memo2, [&](const varnelo::textbox::TextRoom &room) {
        return varnelo::GenerateTextInto(input, kind, room);
    });
}

void TForm1::ShowPage(int index)
{
    ShowWindow(TabSheet1, index == 0 ? SW_SHOW : SW_HIDE);
    ShowWindow(TabSheet2, index == 1 ? SW_SHOW : SW_HIDE);
}

void TForm1::OnCommand(HWND control, UINT notification)
{
    if (notification != BN_CLICKED)
        return;
    if (control == Button1)
        Button1Click();
    else if (control == Button2)
        Button2Click();
    else if (control == Button3)
        Button3Click();
    else if (control == Button5)
        Button5Click();
    else
        MoveTabStopToCheckedOption();
}

void TForm1::MoveTabStopToCheckedOption()
{
    // Tab enters the options at the checked one, as in the system's dialogs.
    for (const HWND option : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
        const LONG_PTR style = GetWindowLongPtrW(option, GWL_STYLE);
        const bool checked = SendMessageW(option, BM_GETCHECK, 0, 0) == BST_CHECKED;
        SetWindowLongPtrW(option, GWL_STYLE, checked ? style | WS_TABSTOP : style & ~WS_TABSTOP);
    }
}

bool TForm1::TranslateAccelerator(MSG &message)
{
    if (message.message == WM_KEYDOWN &&
        (message.hwnd == Handle || IsChild(Handle, message.hwnd))) {
        const bool control = GetKeyState(VK_CONTROL) < 0;
        if (control && message.wParam == VK_TAB) {
            // Ctrl+Tab and Ctrl+Shift+Tab turn the pages, as in the system's dialogs.
            const int count = TabCtrl_GetItemCount(PageControl1);
            const int step = GetKeyState(VK_SHIFT) < 0 ? count - 1 : 1;
            const int page = (TabCtrl_GetCurSel(PageControl1) + step) % count;
            TabCtrl_SetCurSel(PageControl1, page);
            ShowPage(page);
            return true;
        }
        if (control && message.wParam == 'A' && IsEditBox(message.hwnd)) {
            SendMessageW(message.hwnd, EM_SETSEL, 0, -1);
            return true;
        }
        if (message.wParam == VK_RETURN && IsPushButton(message.hwnd)) {
            SendMessageW(message.hwnd, BM_CLICK, 0, 0);
            return true;
        }
    }
    return IsDialogMessageW(Handle, &message) != FALSE;
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto *form =
            static_cast<TForm1 *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        form->Handle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto *form = reinterpret_cast<TForm1 *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);
    return form->HandleMessage(window, message, wParam, lParam);
}

LRESULT TForm1::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        OnCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY: {
        const auto *header = reinterpret_cast<const NMHDR *>(lParam);
        if (header->hwndFrom == PageControl1 && header->code == TCN_SELCHANGE)
            ShowPage(TabCtrl_GetCurSel(PageControl1));
        return 0;
    }
    case WM_DRAWITEM: {
        const auto *item = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
        if (item->hwndItem == Image1 && aboutPicture) {
            aboutPicture->Draw(item->hDC, item->rcItem);
            return TRUE;
        }
        if (item->hwndItem == PageControl1) {
            DrawTabCaption(*item);
            return TRUE;
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // Captions and options on the button face, whichever container holds them.
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_DPICHANGED: {
        // Moved to another monitor, or the display's scale changed: lay out and
        // draw at the new resolution, in the frame the system proposes.
        ScaleTo(LOWORD(wParam));
        const RECT &suggested = *reinterpret_cast<const RECT *>(lParam);
        SetWindowPos(window, nullptr, suggested.left, suggested.top,
                     suggested.right - suggested.left, suggested.bottom - suggested.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_GETMINMAXINFO: {
        // A fixed layout: the window keeps its size at its resolution even on
        // a smaller screen, rather than losing the bottom of its controls.
        auto &limits = *reinterpret_cast<MINMAXINFO *>(lParam);
        const SIZE frame = FrameSize();
        limits.ptMaxTrackSize.x = std::max<LONG>(limits.ptMaxTrackSize.x, frame.cx);
        limits.ptMaxTrackSize.y = std::max<LONG>(limits.ptMaxTrackSize.y, frame.cy);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        Handle = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
