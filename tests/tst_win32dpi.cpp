// The Windows edition's window on scaled displays: laid out from the table at
// the display's resolution, with fonts to match and no caption cut. Wine reads
// the resolution once, when a process starts, so each one is tried in a child
// process started after the setting is written. This program carries the
// window's manifest, and with it the same awareness of the resolution.
#include "form/FormLayout.h"
#include "tests/TabCaption.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DoctestSkip.h"
#include "tests/support/ThisProgram.h"
#include "winui/Unit1.h"
#include "winui/WideText.h"

#include <commctrl.h>
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace varnelo;

namespace {

constexpr char kChildCase[] = "the window in a child process at the resolution it was started at";
constexpr char kDpiVariable[] = "VARNELO_EXPECTED_DPI";
constexpr char kWindowMade[] = "window made";

// The oracle: a length at 96 pixels per inch, at dpi, to the nearest pixel.
int Scaled(int value, UINT dpi)
{
    return static_cast<int>(std::lround(value * static_cast<double>(dpi) / 96.0));
}

bool Near(int actual, int expected)
{
    return std::abs(actual - expected) <= 1;
}

form::Bounds BoundsInParent(HWND control)
{
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT *>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

HFONT FontOf(HWND control)
{
    return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
}

int FontHeight(HFONT font)
{
    LOGFONTW description{};
    GetObjectW(font, sizeof(description), &description);
    return -description.lfHeight;
}

SIZE TextExtent(HWND control, const std::wstring &text)
{
    const HDC dc = GetDC(control);
    const HGDIOBJ previous = SelectObject(dc, FontOf(control));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return extent;
}

using test::TabCaption;

// Everything that the resolution decides, checked against the table scaled.
void CheckLaidOutAt(const TForm1 &form, UINT dpi)
{
    CAPTURE(dpi);
    RECT client{};
    GetClientRect(form.Handle, &client);
    CHECK(Near(client.right, Scaled(form::kClientWidth, dpi)));
    CHECK(Near(client.bottom, Scaled(form::kClientHeight, dpi)));
    for (const form::ControlRow &entry : form::Controls()) {
        CAPTURE(entry.name);
        const HWND control = form.ControlNamed(entry.name);
        REQUIRE(control != form.Handle);
        if (entry.kind == form::ControlKind::TabSheet)
            continue; // a page fills what its tab control leaves
        const form::Bounds actual = BoundsInParent(control);
        const std::wstring caption = win::WindowText(control);
        const SIZE extent = TextExtent(control, caption);
        CHECK(Near(actual.left, Scaled(entry.bounds.left, dpi)));
        CHECK(Near(actual.top, Scaled(entry.bounds.top, dpi)));
        const int mark = entry.kind == form::ControlKind::RadioButton ? Scaled(13 + 3, dpi) : 0;
        if (entry.kind == form::ControlKind::Label ||
            entry.kind == form::ControlKind::RadioButton) {
            // These grow to their caption where the face runs larger than its size.
            CHECK(Near(actual.width,
                       std::max<int>(Scaled(entry.bounds.width, dpi), mark + extent.cx)));
            CHECK(Near(actual.height, std::max<int>(Scaled(entry.bounds.height, dpi), extent.cy)));
        } else {
            CHECK(Near(actual.width, Scaled(entry.bounds.width, dpi)));
            CHECK(Near(actual.height, Scaled(entry.bounds.height, dpi)));
        }
        const int pixels =
            entry.name == "Label1" ? form::kLabelFontPixels : form::kWindowFontPixels;
        CHECK(FontHeight(FontOf(control)) == Scaled(pixels, dpi));

        // No caption is cut: its extent in the control's own font fits the
        // control; an option's caption comes after its round mark and a gap.
        if (caption.empty() || !entry.visible || entry.kind == form::ControlKind::Memo)
            continue;
        CHECK(extent.cx + mark <= actual.width);
        CHECK(extent.cy <= actual.height);
    }
    const HWND tabs = form.PageControl1;
    for (int index = 0; index < TabCtrl_GetItemCount(tabs); ++index) {
        CAPTURE(index);
        RECT item{};
        TabCtrl_GetItemRect(tabs, index, &item);
        const SIZE extent = TextExtent(tabs, TabCaption(tabs, index));
        CHECK(extent.cx <= item.right - item.left);
        CHECK(extent.cy <= item.bottom - item.top);
    }
}

// Writes the per-user resolution and puts back what was there before.
class LogPixelsSetting {
public:
    explicit LogPixelsSetting(DWORD dpi)
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr);
        DWORD value = 0;
        DWORD size = sizeof(value);
        DWORD type = 0;
        if (RegQueryValueExW(key_, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE *>(&value),
                             &size) == ERROR_SUCCESS &&
            type == REG_DWORD)
            previous_ = value;
        RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dpi),
                       sizeof(dpi));
    }
    ~LogPixelsSetting() { Restore(); }
    LogPixelsSetting(const LogPixelsSetting &) = delete;
    LogPixelsSetting &operator=(const LogPixelsSetting &) = delete;

    void Restore()
    {
        if (!key_)
            return;
        if (previous_)
            RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD,
                           reinterpret_cast<const BYTE *>(&*previous_), sizeof(DWORD));
        else
            RegDeleteValueW(key_, L"LogPixels");
        RegCloseKey(key_);
        key_ = nullptr;
    }

private:
    HKEY key_ = nullptr;
    std::optional<DWORD> previous_;
};

} // namespace

TEST_CASE(kChildCase *doctest::skip())
{
    const char *expected = std::getenv(kDpiVariable);
    REQUIRE(expected != nullptr);
    const UINT dpi = static_cast<UINT>(std::atoi(expected));
    TForm1 form(GetModuleHandleW(nullptr));
    form.Show(SW_SHOWNOACTIVATE);
    std::puts(kWindowMade); // the setting has been read: the parent may put it back
    std::fflush(stdout);
    if (GetDpiForWindow(form.Handle) != dpi) {
        test::Skip("this system does not take the resolution from LogPixels");
        return;
    }
    CheckLaidOutAt(form, dpi);
}

TEST_CASE("at 96, 144 and 192 pixels per inch the window is the table scaled, nothing cut")
{
    for (const DWORD dpi : {96U, 144U, 192U}) {
        CAPTURE(dpi);
        std::optional<test::ProcessResult> result;
        {
            LogPixelsSetting setting(dpi);
            test::ChildProcess child(test::PathToUtf8(test::ThisProgram()),
                                     {"--no-skip", std::string("--test-case=") + kChildCase},
                                     {{kDpiVariable, std::to_string(dpi)}, {"LC_ALL", "C.UTF-8"}});
            REQUIRE(child.Started());
            std::optional<std::string> line;
            do
                line = child.ReadLine(60000);
            while (line && *line != kWindowMade);
            setting.Restore(); // as soon as possible: other tests may start meanwhile
            result = child.Wait(60000);
            INFO(result->out);
            CHECK(line.has_value()); // the child did run the window's case
        }
        INFO(result->out);
        CHECK_FALSE(result->timedOut);
        if (result->exitCode == test::kSkipReturnCode) {
            test::Skip("the window could not be started at another resolution here");
            return;
        }
        CHECK(result->exitCode == 0);
    }
}

TEST_CASE("a change of resolution lays the window out again, in the frame it is given")
{
    TForm1 form(GetModuleHandleW(nullptr));
    form.Show(SW_SHOWNOACTIVATE);
    for (const UINT dpi : {144U, 192U, 120U, 96U}) {
        // The frame the system proposes: the client area scaled, in the frame
        // and caption the window has (a message sent by hand changes neither).
        RECT outer{};
        RECT client{};
        GetWindowRect(form.Handle, &outer);
        GetClientRect(form.Handle, &client);
        const RECT frame{
            40, 30,
            40 + Scaled(form::kClientWidth, dpi) + (outer.right - outer.left) - client.right,
            30 + Scaled(form::kClientHeight, dpi) + (outer.bottom - outer.top) - client.bottom};
        SendMessageW(form.Handle, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&frame));
        RECT moved{};
        GetWindowRect(form.Handle, &moved);
        CHECK(EqualRect(&moved, &frame));
        CheckLaidOutAt(form, dpi);
    }
}
