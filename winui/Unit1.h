// The Windows edition's main window: plain Win32 and the common controls,
// built from the shared description of the window. Its handlers wire the
// controls to the core and the links, as the Qt window's do.
#pragma once

#include "interleave/RandomSources.h"

#include <windows.h>

#include <string>
#include <string_view>

class TForm1 {
public:
    // Creates the window and every control, then runs FormCreate. Hidden until Show.
    explicit TForm1(HINSTANCE instance);
    ~TForm1();
    TForm1(const TForm1 &) = delete;
    TForm1 &operator=(const TForm1 &) = delete;

    // Shows the window centred on the work area, with the first page in front.
    void Show(int showCommand = SW_SHOWNORMAL);

    // Keyboard navigation between the controls; true when the message was used.
    bool TranslateAccelerator(MSG &message);

    HWND Handle = nullptr;

    HWND StatusBar1 = nullptr;
    HWND Button1 = nullptr;
    HWND Edit_SoftVer = nullptr;
    HWND Button2 = nullptr;
    HWND PageControl1 = nullptr;
    HWND TabSheet1 = nullptr;
    HWND TabSheet2 = nullptr;
    HWND Label1 = nullptr;
    HWND GroupBox1 = nullptr;
    HWND GroupBox2 = nullptr;
    HWND GroupBox3 = nullptr;
    HWND Memo1 = nullptr;
    HWND Memo2 = nullptr;
    HWND RadioButton1 = nullptr;
    HWND RadioButton2 = nullptr;
    HWND Button5 = nullptr;
    HWND RadioButton3 = nullptr;
    HWND RadioButton4 = nullptr;
    HWND Image1 = nullptr;
    HWND Button3 = nullptr;

    // The control of that name in the shared layout; the window itself otherwise.
    HWND ControlNamed(std::string_view name) const;

    // The filler kind of the checked option button.
    varnelo::TSuffixKind CheckedFillerKind() const;

    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button5Click();
    void Button3Click();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    // Places every control and sets the fonts for the window's resolution.
    void ScaleTo(UINT dpi);
    // The outer size whose client area is the layout's at the window's resolution.
    SIZE FrameSize() const;
    HWND TForm1::*MemberFor(std::string_view name) const;
    void ShowPage(int index);
    void OnCommand(HWND control, UINT notification);
    void MoveTabStopToCheckedOption();

    HINSTANCE instance_;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    HFONT windowFont_ = nullptr;
    HFONT labelFont_ = nullptr;
};

// The one main window of the process, while it exists.
extern TForm1 *Form1;
// The product's display name and tag, filled by FormCreate.
extern std::wstring SoftName;
extern std::wstring SoftCode;
