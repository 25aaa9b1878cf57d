// The Windows edition's window, driven in-process through its real controls:
// the layout read back against the shared table, the texts, the options, and
// generation through the generate button.
#include "form/FormLayout.h"
#include "interleave/RandomSources.h"
#include "links/SiteUrls.h"
#include "tests/FillerPattern.h"
#include "tests/GenerateCases.h"
#include "tests/TabCaption.h"
#include "version/Version.h"
#include "winui/ErrorBox.h"
#include "winui/Unit1.h"
#include "winui/WideText.h"
#include "winui/WindowFont.h"

#include <commctrl.h>
#include <doctest/doctest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace varnelo;

namespace {

form::Bounds BoundsInParent(HWND control)
{
    RECT rect{};
    GetWindowRect(control, &rect);
    // A RECT is laid out as two POINTs, so both corners are converted in one call, from the screen
    // to the client area of the parent, which is where the layout table measures from.
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT *>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

using test::TabCaption;

void Click(HWND button)
{
    // Sent, not posted: the button's handler has run by the time this returns, so callers can read
    // its effects at once.
    SendMessageW(button, BM_CLICK, 0, 0);
}

bool IsChecked(HWND option)
{
    return SendMessageW(option, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// True when output is pattern with every '#' replaced by one filler of kind.
bool MatchesPattern(std::wstring_view output, std::u16string_view pattern, TSuffixKind kind)
{
    // On Windows wchar_t is a UTF-16 unit, so copying unit by unit changes nothing in the text.
    return test::MatchesFillerPattern(std::u16string(output.begin(), output.end()),
                                      std::u16string(pattern),
                                      std::u16string(FillerAlphabet(kind)));
}

// What a control draws of itself, pixel by pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels; // row by row, from the top

    // Makes no range check: x must be below width and y below height. In a picture 100 wide, x 5
    // in row 2 is pixel 205.
    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Has the control draw itself into a bitmap in memory, so the picture doesn't depend on what
// covers the window on the screen.
Picture Render(HWND control)
{
    RECT client{};
    GetClientRect(control, &client);
    Picture picture;
    // A client rectangle starts at 0, 0, so its right and bottom edges are the size.
    picture.width = client.right;
    picture.height = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height; // top down
    info.bmiHeader.biPlanes = 1;
    // Four bytes a pixel leave no padding at the end of a row, which is why the loop below can run
    // through the rows as one array.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
                 PRF_CLIENT | PRF_ERASEBKGND);
    // GDI may hold drawing calls back in a batch; they must be carried out before the bitmap's
    // memory is read directly.
    GdiFlush();
    const auto *bgr = static_cast<const std::uint8_t *>(bits);
    // The bytes of a pixel are stored blue, green, red and one unused, while RGB takes red first.
    for (int i = 0; i < picture.width * picture.height; ++i)
        picture.pixels.push_back(RGB(bgr[4 * i + 2], bgr[4 * i + 1], bgr[4 * i]));
    // A bitmap can't be deleted while it is selected into a device context, so the earlier one
    // goes back in first.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
}

int Brightness(COLORREF colour)
{
    // The plain sum of the three channels, 0 for black and 765 for white; good enough to order
    // pixels from dark to light.
    return GetRValue(colour) + GetGValue(colour) + GetBValue(colour);
}

// The darkest pixel of text drawn in that font in the window-text colour on the
// button face: what a caption looks like drawn as normal text.
COLORREF DarkestOfText(const std::wstring &text, HFONT font)
{
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    // Made to match the screen: a bitmap compatible with the fresh memory context would be black
    // and white.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 40);
    const HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
    const HGDIOBJ previousFont = SelectObject(dc, font);
    RECT area{0, 0, 200, 40};
    // The face has to be laid down first, because smoothed letter edges are mixed with the colour
    // beneath them.
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(dc, text.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // Starts at white, so the first pixel darker than that takes its place.
    COLORREF darkest = RGB(255, 255, 255);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) {
            const COLORREF pixel = GetPixel(dc, x, y);
            if (Brightness(pixel) < Brightness(darkest))
                darkest = pixel;
        }
    }
    SelectObject(dc, previousFont);
    SelectObject(dc, previousBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return darkest;
}

struct Window {
    TForm1 form{GetModuleHandleW(nullptr)};
    // Shown without being activated, so the tests don't take the focus from whatever the user is
    // working in.
    Window() { form.Show(SW_SHOWNOACTIVATE); }
};

} // namespace

TEST_CASE("the window has the client size and frame of a fixed dialog")
{
    Window window;
    RECT client{};
    GetClientRect(window.form.Handle, &client);
    CHECK(client.right == form::kClientWidth);
    CHECK(client.bottom == form::kClientHeight);
    const LONG_PTR style = GetWindowLongPtrW(window.form.Handle, GWL_STYLE);
    CHECK((style & WS_MINIMIZEBOX) != 0);
    CHECK((style & WS_SYSMENU) != 0);
    CHECK((style & WS_MAXIMIZEBOX) == 0);
    CHECK((style & WS_THICKFRAME) == 0);
    // The global must point to the form that is alive now, since each test makes a new one.
    CHECK(Form1 == &window.form);
}

TEST_CASE("every control stands where the layout table puts it, with its text")
{
    Window window;
    for (const form::ControlRow &entry : form::Controls()) {
        CAPTURE(entry.name);
        const HWND control = window.form.ControlNamed(entry.name);
        // Both checks stop the test, because what follows would otherwise measure the form itself
        // or no window at all.
        REQUIRE(control != window.form.Handle);
        REQUIRE(control != nullptr);
        if (entry.kind == form::ControlKind::TabSheet)
            continue; // a page fills what its tab control leaves
        CHECK(BoundsInParent(control) == entry.bounds);
        // Reads the control's own style bit. IsWindowVisible would also be false for a control on
        // the page that isn't showing, whatever the table says of it.
        CHECK(((GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0) == entry.visible);
        // The kinds left out aren't compared with the table's text.
        if (entry.kind != form::ControlKind::Image && entry.kind != form::ControlKind::StatusBar &&
            entry.kind != form::ControlKind::PageControl)
            CHECK(win::Narrow(win::WindowText(control)) == entry.text);
        if (entry.kind == form::ControlKind::RadioButton)
            CHECK(IsChecked(control) == entry.checked);
    }
}

TEST_CASE("FormCreate names the window and its first page")
{
    Window window;
    CHECK(win::WindowText(window.form.Handle) == L"Varnelo" + win::Widen(kShortVersion));
    CHECK(SoftName == L"Varnelo");
    CHECK(SoftCode == L"varnelokit");
    CHECK(TabCaption(window.form.PageControl1, 0) == L"Varnelo");
    CHECK(TabCaption(window.form.PageControl1, 1) == L"关于");
    CHECK(TabCtrl_GetCurSel(window.form.PageControl1) == 0);
    CHECK((GetWindowLongPtrW(window.form.PageControl1, GWL_STYLE) & TCS_BUTTONS) != 0);
    // Here the real visibility is wanted, parents included: the first page shows and the second
    // doesn't.
    CHECK(IsWindowVisible(window.form.TabSheet1));
    CHECK_FALSE(IsWindowVisible(window.form.TabSheet2));
    // The low word of the answer is the text's length and the high word how it is drawn, so 0
    // means an empty text in the default style.
    CHECK(SendMessageW(window.form.StatusBar1, SB_GETTEXTLENGTHW, 0, 0) == 0);
}

TEST_CASE("exactly one option is checked, and choosing one changes nothing else")
{
    Window window;
    const HWND options[] = {window.form.RadioButton1, window.form.RadioButton2,
                            window.form.RadioButton3, window.form.RadioButton4};
    // A marker in the output box: choosing an option must not generate anything or clear it.
    SetWindowTextW(window.form.Memo2, L"kept");
    // Visits all four options, in jumps both ways, and comes back to the last one from a different
    // neighbour.
    for (const int chosen : {2, 0, 3, 1, 3}) {
        CAPTURE(chosen);
        Click(options[chosen]);
        for (int i = 0; i < 4; ++i)
            CHECK(IsChecked(options[i]) == (i == chosen));
        // kFillerKinds has to stand in the same order as the buttons, since the one index is used
        // for both.
        CHECK(window.form.CheckedFillerKind() == kFillerKinds[static_cast<std::size_t>(chosen)]);
    }
    CHECK(win::WindowText(window.form.Memo2) == L"kept");
}

TEST_CASE("generate puts one filler of the checked kind after every character")
{
    // Pointers to members, not handles, so the table can be written before there is a window.
    const std::pair<HWND TForm1::*, TSuffixKind> options[] = {
        {&TForm1::RadioButton1, TSuffixKind::skDigit},
        {&TForm1::RadioButton2, TSuffixKind::skLowerLetter},
        {&TForm1::RadioButton3, TSuffixKind::skUpperLetter},
        {&TForm1::RadioButton4, TSuffixKind::skDigitOrLetter},
    };
    Window window;
    for (const test::GenerateCase &row : test::kGenerateCases) {
        for (const auto &[option, kind] : options) {
            CAPTURE(row.name);
            CAPTURE(static_cast<int>(kind));
            Click(window.form.*option);
            const std::wstring input(row.input.begin(), row.input.end());
            SetWindowTextW(window.form.Memo1, input.c_str());
            // Would still be there, in whole or in part, if generating appended to the box or did
            // nothing.
            SetWindowTextW(window.form.Memo2, L"earlier output that must go");
            Click(window.form.Button5);
            const std::wstring output = win::WindowText(window.form.Memo2);
            // The fillers are random, so the output is held against a pattern and not a fixed
            // string: "ab" with digits may give "a7b0", which fits "a#b#".
            CHECK(MatchesPattern(output, row.pattern, kind));
        }
    }
}

TEST_CASE("both boxes take typing, and the next generate replaces what was typed")
{
    Window window;
    for (const HWND memo : {window.form.Memo1, window.form.Memo2}) {
        CHECK((GetWindowLongPtrW(memo, GWL_STYLE) & ES_READONLY) == 0);
        CHECK((GetWindowLongPtrW(memo, GWL_STYLE) & ES_MULTILINE) != 0);
        CHECK((GetWindowLongPtrW(memo, GWL_STYLE) & ES_AUTOHSCROLL) == 0); // lines wrap
        CHECK((GetWindowLongPtrW(memo, GWL_STYLE) & WS_VSCROLL) != 0);
    }
    SetWindowTextW(window.form.Memo1, L"ab");
    // Inserts at the caret as typing does, unlike SetWindowTextW, which replaces everything. TRUE
    // lets the edit be undone.
    SendMessageW(window.form.Memo2, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"typed"));
    CHECK(win::WindowText(window.form.Memo2) == L"typed");
    Click(window.form.Button5);
    // No option was clicked, so digits are expected: the first option is the one checked at the
    // start.
    CHECK(MatchesPattern(win::WindowText(window.form.Memo2), u"a#b#", TSuffixKind::skDigit));
}

TEST_CASE("Tab visits the controls in the layout's order")
{
    Window window;
    // One radio button stands for all four, because Tab enters a group at its checked option.
    const HWND expected[] = {window.form.Button1,      window.form.Button2, window.form.Memo1,
                             window.form.RadioButton1, window.form.Button5, window.form.Memo2,
                             window.form.Button3};
    HWND at = expected[0];
    // Takes seven steps for seven controls: the last has i = 7, and 7 % 7 = 0 expects Button1
    // again, so the order must close into a ring.
    for (std::size_t i = 1; i <= std::size(expected); ++i) {
        CAPTURE(i);
        at = GetNextDlgTabItem(window.form.Handle, at, FALSE);
        CHECK(at == expected[i % std::size(expected)]);
    }
    // Once another option is checked, Tab enters the group there.
    Click(window.form.RadioButton3);
    CHECK(GetNextDlgTabItem(window.form.Handle, window.form.Memo1, FALSE) ==
          window.form.RadioButton3);
    // Going on from inside the group leaves it, without stopping at the fourth option.
    CHECK(GetNextDlgTabItem(window.form.Handle, window.form.RadioButton3, FALSE) ==
          window.form.Button5);
}

TEST_CASE("the about page shows the label in its larger font")
{
    Window window;
    const auto labelFont =
        reinterpret_cast<HFONT>(SendMessageW(window.form.Label1, WM_GETFONT, 0, 0));
    const auto windowFont =
        reinterpret_cast<HFONT>(SendMessageW(window.form.Button5, WM_GETFONT, 0, 0));
    LOGFONTW label{};
    LOGFONTW other{};
    GetObjectW(labelFont, sizeof(label), &label);
    GetObjectW(windowFont, sizeof(other), &other);
    // A negative height asks for characters of that many pixels; a positive one would mean the
    // whole cell, with the space above the letters.
    CHECK(label.lfHeight == -form::kLabelFontPixels);
    CHECK(other.lfHeight == -form::kWindowFontPixels);
    // Made into strings because comparing the two arrays would compare their addresses.
    CHECK(std::wstring(label.lfFaceName) == std::wstring(other.lfFaceName));
}

namespace {

// The addresses the stand-in opener recorded. It writes to a Unix path, which
// a program under Wine reaches through drive Z:.
std::vector<std::string> OpenedAddresses(std::size_t expected)
{
    const char *log = std::getenv("VARNELO_OPENED_LOG");
    REQUIRE(log != nullptr);
    std::string windowsPath = std::string("Z:") + log;
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    std::vector<std::string> lines;
    // The shell starts the opener in a process of its own: wait for its lines.
    for (int attempt = 0; attempt < 200 && lines.size() < expected; ++attempt) {
        // With 200 attempts this waits up to ten seconds. After that the lines found so far are
        // returned, so the caller has to check their number.
        Sleep(50);
        // The file is read from its beginning on each attempt, so lines kept from the last one
        // would count twice. A file that isn't there yet simply gives none.
        lines.clear();
        std::ifstream file(windowsPath);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST_CASE("the link buttons hand their addresses to the desktop, again on every click")
{
    const char *log = std::getenv("VARNELO_OPENED_LOG");
    REQUIRE(log != nullptr);
    std::string windowsPath = std::string("Z:") + log;
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    // Lines left by an earlier run would be counted as clicks of this one. That the file may not
    // exist is no matter.
    DeleteFileA(windowsPath.c_str());

    Window window;
    Click(window.form.Button2);
    Click(window.form.Button3);
    // The same button a second time, to show that an address already opened is handed over again.
    Click(window.form.Button2);
    const std::vector<std::string> opened = OpenedAddresses(3);
    REQUIRE(opened.size() == 3);
    const std::string update = std::string(UpdateSiteUrl) + "varnelokit1.0";
    const std::string tools = std::string(TextToolSiteUrl) + "varnelokit1.0";
    // Each click starts its own opener, so the order of the lines is not fixed.
    CHECK(std::count(opened.begin(), opened.end(), update) == 2);
    CHECK(std::count(opened.begin(), opened.end(), tools) == 1);
    CHECK(IsWindowVisible(window.form.Handle));
    CHECK(win::WindowText(window.form.Handle) == L"Varnelo" + win::Widen(kShortVersion));
}

TEST_CASE("the tab captions are drawn as normal text on the button face")
{
    Window window;
    const HWND tabs = window.form.PageControl1;
    const auto font = reinterpret_cast<HFONT>(SendMessageW(tabs, WM_GETFONT, 0, 0));
    const Picture picture = Render(tabs);
    for (int index = 0; index < TabCtrl_GetItemCount(tabs); ++index) {
        CAPTURE(index);
        RECT item{};
        // The rectangle is in the tab control's client coordinates, which are also those of the
        // picture.
        TabCtrl_GetItemRect(tabs, index, &item);
        // Inside the button's frame: the caption on the plain face.
        InflateRect(&item, -3, -3);
        COLORREF darkest = RGB(255, 255, 255);
        int brighter = 0;
        for (int y = item.top; y < item.bottom; ++y) {
            for (int x = item.left; x < item.right; ++x) {
                const COLORREF pixel = picture.At(x, y);
                if (Brightness(pixel) < Brightness(darkest))
                    darkest = pixel;
                // Counts pixels lighter than the face. Text drawn as disabled, with a light edge
                // behind it, would leave some, while normal dark text leaves none.
                brighter += Brightness(pixel) > Brightness(GetSysColor(COLOR_BTNFACE)) ? 1 : 0;
            }
        }
        CHECK(brighter == 0);
        // As dark as the same caption drawn as the window's other texts are.
        CHECK(darkest == DarkestOfText(TabCaption(tabs, index), font));
    }
}

TEST_CASE("the status bar is one plain strip, with no divider at its end")
{
    Window window;
    const Picture picture = Render(window.form.StatusBar1);
    // Also makes sure there is a picture at all before its middle pixel is taken.
    REQUIRE(picture.width == form::kClientWidth);
    // The middle of the strip serves as the reference; a divider or a grip at the end would differ
    // from it in at least some pixels.
    const COLORREF background = picture.At(picture.width / 2, picture.height / 2);
    int others = 0;
    for (const COLORREF pixel : picture.pixels)
        others += pixel != background ? 1 : 0;
    CHECK(others == 0);
}

namespace {

// What the error box showed, read by a timer while it is open.
struct ErrorBoxSeen {
    bool found = false;
    std::wstring face;
    std::wstring text;
    bool everyGlyph = false;
    bool fits = false;
};
// Global because a timer procedure is given no pointer of the caller's own to write its findings
// through.
ErrorBoxSeen errorBoxSeen;
// Used both to open the box and to find it, so that the timer doesn't take another dialog for it.
constexpr wchar_t kErrorBoxCaption[] = L"xxxxxxxxxxx";

void CALLBACK ReadErrorBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    // #32770 is the window class the system gives its dialogs.
    const HWND box = FindWindowW(L"#32770", kErrorBoxCaption);
    // The box isn't up yet: the timer stays on and looks again at its next tick.
    if (!box || !IsWindowVisible(box))
        return;
    // Stopped before anything is read, so a later tick can't read the box a second time or press
    // OK twice.
    KillTimer(nullptr, timer);
    ErrorBoxSeen &seen = errorBoxSeen;
    seen.found = true;
    const HWND text = GetDlgItem(box, win::kErrorBoxTextId);
    seen.text = win::WindowText(text);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0));
    LOGFONTW description{};
    GetObjectW(font, sizeof(description), &description);
    seen.face = description.lfFaceName;

    const HDC dc = GetDC(text);
    const HGDIOBJ previous = SelectObject(dc, font);
    std::vector<WORD> glyphs(seen.text.size());
    GetGlyphIndicesW(dc, seen.text.c_str(), static_cast<int>(seen.text.size()), glyphs.data(),
                     GGI_MARK_NONEXISTING_GLYPHS);
    // With the flag above, a character the font has no glyph for is marked 0xFFFF.
    seen.everyGlyph = std::find(glyphs.begin(), glyphs.end(), 0xFFFF) == glyphs.end();
    RECT client{};
    GetClientRect(text, &client);
    // Goes in with the real width, at which the text is wrapped, and comes back with the height it
    // needs. A single word wider than the control widens it instead, so both edges are compared.
    RECT needed = client;
    DrawTextW(dc, seen.text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    seen.fits = needed.right <= client.right && needed.bottom <= client.bottom;
    SelectObject(dc, previous);
    ReleaseDC(text, dc);
    // Posted, so that this procedure finishes with the box still open and the box's own message
    // loop then closes it.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

} // namespace

TEST_CASE("the error box shows its whole text in the window's font, which has its glyphs")
{
    const std::wstring message = L"无法建立单实例锁：拒绝访问。Access denied, and a longer "
                                 L"explanation that has to wrap onto a second line or a third.";
    // Cleared so that nothing found earlier can pass for what this box shows.
    errorBoxSeen = {};
    // The next call doesn't return while the box is open, so the timer must be running before it.
    // It belongs to no window, and the box's message loop is what calls its procedure.
    SetTimer(nullptr, 0, 100, ReadErrorBox);
    win::ShowErrorBox(kErrorBoxCaption, message); // returns once the timer pressed OK
    // If the box was never found, the other fields hold nothing worth checking.
    REQUIRE(errorBoxSeen.found);
    CHECK(errorBoxSeen.text == message);
    CHECK(errorBoxSeen.face == win::WindowFontFace());
    CHECK(errorBoxSeen.everyGlyph);
    CHECK(errorBoxSeen.fits);
}
