// The Windows edition's text box in the real window, driven by messages: the
// text read back and copied, selection by keys and mouse, editing, undo and
// redo, scrolling, another font, input methods. Its wrapping is the engine's,
// tested in tst_textbox and tst_linebreak.
#include "interleave/Interleave.h"
#include "interleave/RandomSources.h"
#include "tests/support/DoctestSkip.h"
#include "winui/Clipboard.h"
#include "winui/TextMenu.h"
#include "winui/TextView.h"
#include "winui/Unit1.h"
#include "winui/WideText.h"
#include "winui/WindowFont.h"

#include <doctest/doctest.h>
#include <windows.h>

#include <imm.h>
#include <usp10.h>

#include <cstdint>
#include <random>
#include <string>

using namespace varnelo;

namespace {

// Mixed CJK and ASCII with spaces, as people paste it.
std::u16string MixedText(std::size_t units, std::uint32_t seed)
{
    // These are all single UTF-16 units, so picking one by index cannot cut a surrogate pair in
    // two.
    const std::u16string han = u"你好世界生成随机数字字母文本工具中文测试，。";
    // std::mt19937 gives a fixed sequence for a seed, so the same units and seed give the same
    // text again. The font test builds its text twice and relies on this.
    std::mt19937 random(seed);
    std::u16string text;
    while (text.size() < units) {
        // Rolls 0 to 39 give a Han character, 40 to 49 a space, and the rest printable ASCII, '!'
        // plus 0 to 93, so up to '~'. Each turn adds one unit, so the text ends at exactly the
        // asked length, and it holds no line break.
        const unsigned roll = random() % 100;
        if (roll < 40)
            text += han[random() % han.size()];
        else if (roll < 50)
            text += u' ';
        else
            text += static_cast<char16_t>(u'!' + random() % 94);
    }
    return text;
}

struct Window {
    TForm1 form{GetModuleHandleW(nullptr)};
    Window() { form.Show(SW_SHOWNOACTIVATE); }
};

// SendMessageW calls the window procedure directly for a window of the same thread, so the helpers
// here need no message loop, and the effect can be checked as soon as they return.
void Click(HWND button)
{
    SendMessageW(button, BM_CLICK, 0, 0);
}

// wchar_t has 16 bits on Windows, so the units can be taken over as they are. The length is passed
// along instead of searching for a terminating null.
std::u16string ReadBack(HWND box)
{
    const std::wstring text = win::WindowText(box);
    return {reinterpret_cast<const char16_t *>(text.data()), text.size()};
}

// The two ends come back through pointers, because the packed return value of EM_GETSEL has only
// 16 bits for each and the long texts here go far beyond 65535. The smaller position comes first,
// so the result does not tell at which end the caret is.
std::pair<DWORD, DWORD> Selection(HWND box)
{
    DWORD start = 0, end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// A key pressed with the given modifiers held.
void Press(HWND box, WORD key, bool shift = false, bool control = false)
{
    // WM_KEYDOWN does not carry Shift or Ctrl, so they are set in the thread's key table, where
    // 0x80 marks a key as down. The message is sent straight to the box and never translated, so
    // no WM_CHAR follows from it.
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = control ? 0x80 : 0;
    SetKeyboardState(state);
    SendMessageW(box, WM_KEYDOWN, key, 1);
    // Without this, the modifiers would stay down for the mouse and typing messages that come
    // after.
    state[VK_SHIFT] = 0;
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
}

// Sends one WM_CHAR for each UTF-16 unit, so U+1F600 arrives as two messages, D83D and then DE00.
// Enter is typed as '\r'.
void Type(HWND box, std::u16string_view text)
{
    for (const char16_t unit : text)
        SendMessageW(box, WM_CHAR, unit, 1);
}

// The answer packs x and y into two words. The casts to short keep the sign for a point scrolled
// out at the top or left: 0xFFFE must become -2, not 65534.
POINT PointOf(HWND box, std::size_t position)
{
    const auto packed = static_cast<DWORD>(SendMessageW(box, EM_POSFROMCHAR, position, 0));
    return {static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))};
}

void Mouse(HWND box, UINT message, POINT at, WPARAM keys = 0)
{
    SendMessageW(box, message, keys, MAKELPARAM(at.x, at.y));
}

// Counts lines as the box wraps them, not paragraphs. The callers ask only for lines that exist.
std::size_t LineIndex(HWND box, std::size_t line)
{
    return static_cast<std::size_t>(SendMessageW(box, EM_LINEINDEX, line, 0));
}

// The width Uniscribe gives text shaped as one run in font, with fallback.
int ShapedWidth(HFONT font, std::u16string_view text)
{
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    SCRIPT_STRING_ANALYSIS analysis = nullptr;
    const auto length = static_cast<int>(text.size());
    // Stays -1 if the analysis fails, which a caller must rule out before it trusts a comparison.
    int width = -1;
    // The glyph buffer is sized at one and a half times the text plus 16, so 19 for a surrogate
    // pair. The -1 after it says that the text is Unicode.
    if (SUCCEEDED(ScriptStringAnalyse(dc, text.data(), length, length * 3 / 2 + 16, -1,
                                      SSA_GLYPHS | SSA_FALLBACK | SSA_LINK, 0, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, &analysis))) {
        // The size belongs to the analysis, so it is read before the analysis is freed.
        width = ScriptString_pSize(analysis)->cx;
        ScriptStringFree(&analysis);
    }
    // The font is the caller's and stays alive; it is taken out of the DC before the DC goes.
    SelectObject(dc, old);
    DeleteDC(dc);
    return width;
}

} // namespace

TEST_CASE("the output read back and copied is exactly the generated text")
{
    struct Row {
        const char *name;
        std::u16string input;
    };
    const Row rows[] = {
        {"the default text", u"你好，你好，你好"},
        {"lines, tabs and an emoji", u"a\tb\r\nc d\n\U0001F600 e"},
        {"a long mixed text", MixedText(300000, 21)},
    };
    Window window;
    for (const Row &row : rows) {
        CAPTURE(row.name);
        win::SetTextViewText(window.form.Memo1, row.input);
        // The same seed is set before the click and again before the expected text is computed, so
        // both draw the same random values. Without the second call the expected text would
        // continue the sequence and differ.
        SeedRandom(99);
        Click(window.form.Button5);
        SeedRandom(99);
        const std::u16string expected =
            InterleaveText(DropLineBreaks(row.input), TSuffixKind::skDigit);
        CHECK(ReadBack(window.form.Memo2) == expected);
        CHECK(win::TextViewText(window.form.Memo2) == expected);
        // Ctrl+A must come before Ctrl+C below, which copies what is selected.
        Press(window.form.Memo2, 'A', false, true);
        CHECK(Selection(window.form.Memo2) ==
              std::pair<DWORD, DWORD>(0, static_cast<DWORD>(expected.size())));
        Press(window.form.Memo2, 'C', false, true);
        CHECK(win::ClipboardText(window.form.Memo2) == expected);
        // Sent last, so that the text is read and copied above without this message having gone
        // before.
        CHECK(SendMessageW(window.form.Memo2, win::TVM_WAITLAYOUT, 0, 0) > 0);
    }
}

TEST_CASE("keys move the caret and, with Shift, extend the selection")
{
    Window window;
    const HWND box = window.form.Memo2;
    // Three paragraphs; the last wraps over several lines of the box.
    const std::u16string text = u"abc def\r\n你好世界\r\n" + MixedText(800, 2);
    // The first paragraph takes positions 0 to 6 and its line break 7 and 8. The second starts at
    // 9 and the third at 15, so the whole text has 815 units.
    SetWindowTextW(box, reinterpret_cast<const wchar_t *>(text.c_str()));
    const std::size_t size = text.size();
    REQUIRE(SendMessageW(box, EM_GETLINECOUNT, 0, 0) > 12);
    struct Step {
        const char *name;
        WORD key;
        bool shift, control;
        std::size_t start, end;
    };
    const std::size_t line1 = LineIndex(box, 1), line2 = LineIndex(box, 2);
    const std::size_t line3 = LineIndex(box, 3);
    // Each step starts from the selection the one before left, so their order matters. After
    // Shift+End has selected 1 to 7, Left goes to 1, not to 6; and Right at 7 goes to 9, over both
    // units of the line break at once.
    const Step steps[] = {
        {"Right", VK_RIGHT, false, false, 1, 1},
        {"Shift+Right", VK_RIGHT, true, false, 1, 2},
        {"Shift+End", VK_END, true, false, 1, 7},
        {"Left collapses to the start", VK_LEFT, false, false, 1, 1},
        {"End", VK_END, false, false, 7, 7},
        {"Right passes the line break", VK_RIGHT, false, false, line1, line1},
        {"Shift+Down", VK_DOWN, true, false, line1, line2},
        {"Down", VK_DOWN, false, false, line3, line3},
        {"Home", VK_HOME, false, false, line3, line3},
        {"Shift+Up", VK_UP, true, false, line2, line3},
        {"Ctrl+Shift+Home", VK_HOME, true, true, 0, line3},
        {"Ctrl+End", VK_END, false, true, size, size},
        {"Shift+Left", VK_LEFT, true, false, size - 1, size},
        {"Ctrl+Home", VK_HOME, false, true, 0, 0},
        {"Shift+PgDn", VK_NEXT, true, false, 0, 0},
        {"Ctrl+Home again", VK_HOME, false, true, 0, 0},
        // A word move takes a run of letters (or punctuation) and the spaces
        // or line breaks after it.
        {"Ctrl+Right", VK_RIGHT, false, true, 4, 4},
        {"Ctrl+Right over the line break", VK_RIGHT, false, true, line1, line1},
        {"Ctrl+Shift+Left", VK_LEFT, true, true, 4, line1},
        {"Ctrl+A", 'A', false, true, 0, size},
    };
    SendMessageW(box, EM_SETSEL, 0, 0);
    for (const Step &step : steps) {
        CAPTURE(step.name);
        Press(box, step.key, step.shift, step.control);
        const auto [start, end] = Selection(box);
        // How far a page goes depends on the height of the box, so the zeros in the table are not
        // used for this key and the exact checks are skipped.
        if (step.key == VK_NEXT) {
            // A page down: the caret lands as many lines down as the box shows.
            CHECK(start == 0);
            CHECK(SendMessageW(box, EM_LINEFROMCHAR, end, 0) >= 5);
            continue;
        }
        CHECK(start == step.start);
        CHECK(end == step.end);
    }
}

TEST_CASE("the mouse places the caret, drags a selection, extends it and picks a word")
{
    Window window;
    const HWND box = window.form.Memo2;
    const std::u16string text = u"alpha beta gamma\r\n你好世界 delta";
    SetWindowTextW(box, reinterpret_cast<const wchar_t *>(text.c_str()));
    struct Row {
        const char *name;
        std::size_t press, release;
        WPARAM keys;
        UINT message;
        std::size_t start, end;
    };
    // The rows build on each other: the backward drag leaves its anchor at 20, so the Shift+click
    // at 13 selects 13 to 20. In the text "beta" takes 6 to 9, so the double-click at 7 selects 6
    // to 10, without the space after the word.
    const Row rows[] = {
        {"click", 6, 6, 0, WM_LBUTTONDOWN, 6, 6},
        {"drag forward over the line break", 2, 20, 0, WM_LBUTTONDOWN, 2, 20},
        {"drag backward", 20, 8, 0, WM_LBUTTONDOWN, 8, 20},
        {"shift+click extends from the anchor", 13, 13, MK_SHIFT, WM_LBUTTONDOWN, 13, 20},
        {"double-click picks the word", 7, 7, 0, WM_LBUTTONDBLCLK, 6, 10},
    };
    SendMessageW(box, EM_SETSEL, 0, 0);
    for (const Row &row : rows) {
        CAPTURE(row.name);
        // Shift is passed in the message's key flags here, not through the key table as in Press.
        Mouse(box, row.message, PointOf(box, row.press), MK_LBUTTON | row.keys);
        // For a click this move ends where the press was, so it also shows that a move over no
        // distance leaves the selection as it is.
        Mouse(box, WM_MOUSEMOVE, PointOf(box, row.release), MK_LBUTTON);
        Mouse(box, WM_LBUTTONUP, PointOf(box, row.release));
        const auto [start, end] = Selection(box);
        CHECK(start == row.start);
        CHECK(end == row.end);
    }
}

TEST_CASE("typing, deleting, pasting and undo edit the box; generate replaces it all")
{
    Window window;
    const HWND box = window.form.Memo2;
    SetWindowTextW(box, L"hello");
    struct Step {
        const char *name;
        void (*act)(HWND);
        std::u16string text;
        std::size_t caret;
    };
    // Each step edits what the one before left, and undo and redo walk through that same history,
    // so steps cannot be reordered or taken out alone.
    const Step steps[] = {
        {"typing at the end",
         [](HWND b) {
             SendMessageW(b, EM_SETSEL, 5, 5);
             Type(b, u" 世界");
         },
         u"hello 世界", 8},
        {"backspace", [](HWND b) { SendMessageW(b, WM_CHAR, L'\b', 1); }, u"hello 世", 7},
        {"Enter types a line break", [](HWND b) { Type(b, u"\r"); }, u"hello 世\r\n", 9},
        {"Ctrl+Z takes the typing back", [](HWND b) { Press(b, 'Z', false, true); }, u"hello 世",
         7},
        {"Ctrl+Y types it again", [](HWND b) { Press(b, 'Y', false, true); }, u"hello 世\r\n", 9},
        {"Ctrl+Z twice takes the backspace back too",
         [](HWND b) {
             // The first undo removes the line break that was typed again, the second brings back
             // the character the backspace took, which puts the caret back from 7 to 8.
             Press(b, 'Z', false, true);
             Press(b, 'Z', false, true);
         },
         u"hello 世界", 8},
        {"Ctrl+Y deletes again", [](HWND b) { Press(b, 'Y', false, true); }, u"hello 世", 7},
        {"delete after Home",
         [](HWND b) {
             Press(b, VK_HOME);
             Press(b, VK_DELETE);
         },
         u"ello 世", 0},
        {"typing over a selection",
         [](HWND b) {
             // The first letter replaces the selected "ello", and the other two go in behind it.
             SendMessageW(b, EM_SETSEL, 0, 4);
             Type(b, u"ABC");
         },
         u"ABC 世", 3},
        {"cut and paste",
         [](HWND b) {
             // The cut leaves a space and one ideograph, so 2 is the end of the text and the paste
             // lands there, with the caret at 2 + 3 = 5.
             SendMessageW(b, EM_SETSEL, 0, 3);
             SendMessageW(b, WM_CUT, 0, 0);
             SendMessageW(b, EM_SETSEL, 2, 2);
             SendMessageW(b, WM_PASTE, 0, 0);
         },
         u" 世ABC", 5},
        {"undo restores the text before the paste", [](HWND b) { SendMessageW(b, EM_UNDO, 0, 0); },
         u" 世", 2},
        {"a surrogate pair is one character for backspace",
         [](HWND b) {
             // The emoji arrives as two messages but must go with one backspace; otherwise a lone
             // half would stay in the text.
             Type(b, u"\U0001F600");
             SendMessageW(b, WM_CHAR, L'\b', 1);
         },
         u" 世", 2},
    };
    for (const Step &step : steps) {
        CAPTURE(step.name);
        step.act(box);
        CHECK(ReadBack(box) == step.text);
        // Only the end of the selection is compared, which is the caret as long as nothing is
        // selected.
        CHECK(Selection(box).second == step.caret);
    }
    SetWindowTextW(window.form.Memo1, L"xy");
    Click(window.form.Button5);
    const std::u16string output = ReadBack(box);
    // Each of the two letters is followed by one generated character. Those are random, so only
    // positions 0 and 2 are checked, and the length is required first because the checks index
    // into the text.
    REQUIRE(output.size() == 4);
    CHECK(output[0] == u'x');
    CHECK(output[2] == u'y');
}

TEST_CASE("the input box takes a paste of a long text and gives the old text back on undo")
{
    Window window;
    const HWND box = window.form.Memo1;
    // Whatever text the form starts with is taken as it is, so the test does not depend on it.
    const std::u16string before = ReadBack(box);
    const std::u16string pasted = MixedText(200000, 4);
    // Required, because otherwise Ctrl+V would paste whatever the clipboard held before.
    REQUIRE(win::CopyToClipboard(box, pasted));
    // With everything selected, the paste both removes the old text and inserts the new one; the
    // single Ctrl+Z below must take back both together.
    Press(box, 'A', false, true);
    Press(box, 'V', false, true);
    CHECK(ReadBack(box) == pasted);
    Press(box, 'Z', false, true);
    CHECK(ReadBack(box) == before);
}

TEST_CASE("the box scrolls by keys, wheel and scroll bar, and keeps the caret in view")
{
    Window window;
    const HWND box = window.form.Memo2;
    win::SetTextViewText(box, MixedText(100000, 8));
    const auto lines = static_cast<int>(SendMessageW(box, EM_GETLINECOUNT, 0, 0));
    REQUIRE(lines > 100);
    auto first = [box] {
        return static_cast<int>(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0));
    };
    CHECK(first() == 0);
    // The wheel distance is the signed high word: -120 goes in as 0xFF88, one notch towards the
    // user. Three lines a notch is the Windows default.
    SendMessageW(box, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    CHECK(first() == 3);
    SendMessageW(box, WM_VSCROLL, SB_PAGEDOWN, 0);
    const int page = first() - 3;
    CHECK(page > 3);
    SendMessageW(box, WM_VSCROLL, SB_BOTTOM, 0);
    // At the bottom the last page is filled: with 1000 lines and a page of 20, the first visible
    // line would be 980.
    CHECK(first() == lines - page);
    Press(box, VK_HOME, false, true);
    CHECK(first() == 0);
    Press(box, VK_END, false, true);
    CHECK(first() == lines - page);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(box, SB_VERT, &info);
    // The range of a scroll bar includes its last value, and lines count from 0, hence one less
    // than the number of lines.
    CHECK(info.nMax == lines - 1);
    CHECK(info.nPos == first());
}

TEST_CASE("another font is measured again, also while a long text is being laid out")
{
    Window window;
    const HWND box = window.form.Memo2;
    const auto windowFont = static_cast<WPARAM>(SendMessageW(box, WM_GETFONT, 0, 0));
    const HFONT larger = win::CreateWindowFont(16);
    struct Row {
        const char *name;
        std::size_t size;
    };
    const Row rows[] = {{"short text", 3000}, {"long text", 400000}};
    for (const Row &row : rows) {
        CAPTURE(row.name);
        win::SetTextViewText(box, MixedText(row.size, 13));
        const LRESULT lines = SendMessageW(box, EM_GETLINECOUNT, 0, 0);
        // The same text is set anew so that the font change comes right after it, with no question
        // about the line count in between. The count taken above stays valid because the seed is
        // the same.
        win::SetTextViewText(box, MixedText(row.size, 13));
        SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(larger), TRUE);
        CHECK(SendMessageW(box, EM_GETLINECOUNT, 0, 0) > lines);
        // Going back must give exactly the old count. It also leaves the box with its own font for
        // the next row, and before the larger one is deleted.
        SendMessageW(box, WM_SETFONT, windowFont, TRUE);
        CHECK(SendMessageW(box, EM_GETLINECOUNT, 0, 0) == lines);
    }
    // WM_SETFONT does not hand over ownership of a font, so it is deleted here, once the box no
    // longer uses it.
    DeleteObject(larger);
}

TEST_CASE("a character typed as two halves of a pair takes its width as Uniscribe shapes it")
{
    Window window;
    const HWND box = window.form.Memo2;
    const auto font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
    struct Row {
        const char *name;
        std::u16string typed;
    };
    const Row rows[] = {{"emoji", u"\U0001F600"}, {"rare ideograph", u"\U00020000"}};
    for (const Row &row : rows) {
        CAPTURE(row.name);
        SetWindowTextW(box, L"ab");
        // The caret goes between a and b, so the typed pair takes positions 1 and 2 and b moves to
        // 3. The distance from 1 to 3 is then the width of the pair, which must not be the sum of
        // two halves measured alone.
        SendMessageW(box, EM_SETSEL, 1, 1);
        Type(box, row.typed);
        CHECK(PointOf(box, 3).x - PointOf(box, 1).x == ShapedWidth(font, row.typed));
        // Rules out a failed analysis, which gives -1, and a width of zero, with which the check
        // above would say little.
        CHECK(ShapedWidth(font, row.typed) > 0);
    }
}

TEST_CASE("the caret moves over whole grapheme clusters")
{
    Window window;
    const HWND box = window.form.Memo1;
    // e with a combining acute, a thumb with a skin tone, a flag, an x.
    const std::u16string text = u"e\u0301\U0001F44D\U0001F3FB\U0001F1E8\U0001F1F3x";
    SetWindowTextW(box, reinterpret_cast<const wchar_t *>(text.c_str()));
    SendMessageW(box, EM_SETSEL, 0, 0);
    // The clusters have 2, 4, 4 and 1 units: the e with its accent, two surrogate pairs for the
    // thumb, two for the flag, and the x. Their ends are therefore 2, 6, 10 and 11.
    for (const DWORD stop : {2u, 6u, 10u, 11u}) {
        Press(box, VK_RIGHT);
        CHECK(Selection(box).second == stop);
    }
    for (const DWORD stop : {10u, 6u, 2u, 0u}) {
        Press(box, VK_LEFT);
        CHECK(Selection(box).second == stop);
    }
    // A selection set inside a cluster, here between the halves of a pair,
    // starts and ends at the starts of the clusters.
    SendMessageW(box, EM_SETSEL, 3, 9);
    // Position 3 lies in the thumb's cluster, 2 to 6, and 9 in the flag's, 6 to 10, so each goes
    // back to the start of its own.
    CHECK(Selection(box) == std::pair<DWORD, DWORD>(2, 6));
}

TEST_CASE("a tab reaches the next stop, eight average characters apart")
{
    Window window;
    const HWND box = window.form.Memo1;
    const auto font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
    const LONG stop = 8 * win::FontMetrics(font).tmAveCharWidth;
    REQUIRE(stop > 0);
    // The second tab follows "x ab", which is narrower than one stop, so the x at position 6 must
    // stand at the second stop. With an average width of 6 pixels the stops would be at 48 and 96.
    SetWindowTextW(box, L"\tx ab\tx");
    // Distances are taken from the first character, because the text is inset from the edge of the
    // box.
    const LONG left = PointOf(box, 0).x;
    CHECK(PointOf(box, 1).x - left == stop);
    CHECK(PointOf(box, 6).x - left == stop * 2);
}

namespace {

// A bitmap of the box's client size in 32-bit colour, with a DC drawing into it.
struct Picture {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    void *bits = nullptr;
    std::size_t size = 0;
    HGDIOBJ old = nullptr;
    Picture(int width, int height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // A negative height stores the rows from top to bottom.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // At four bytes a pixel the rows need no padding, so the size is exact: 100 by 20 pixels
        // take 8000 bytes.
        size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        old = SelectObject(dc, bitmap);
    }
    ~Picture()
    {
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in
        // first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    std::string Bytes() const
    {
        // GDI may hold back drawing calls in a batch; without the flush the memory could be read
        // before they are carried out.
        GdiFlush();
        return {static_cast<const char *>(bits), size};
    }
};

} // namespace

TEST_CASE("each line is drawn as Uniscribe draws its text at the same place")
{
    Window window;
    const HWND box = window.form.Memo2;
    const auto font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
    RECT client{};
    GetClientRect(box, &client);
    struct Row {
        const char *name;
        std::u16string text;
    };
    const Row rows[] = {
        {"thumb with a skin tone", u"a\U0001F44D\U0001F3FBb"},
        {"flag", u"\U0001F1E8\U0001F1F3"},
        {"e with a combining accent", u"e\u0301 x"},
        {"Arabic", u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0628\u0628\u0628"},
        {"Hebrew among Latin", u"ab \u05E9\u05DC\u05D5\u05DD cd"},
        {"Devanagari", u"\u0928\u092E\u0938\u094D\u0924\u0947"},
        {"Thai", u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35"},
        {"CJK", u"\u4F60\u597D\u4E16\u754C"},
        {"a joined family", u"\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {"tabs and lines", u"a\tb\r\n\tc"},
    };
    const TEXTMETRICW metrics = win::FontMetrics(font);
    int tab = 8 * metrics.tmAveCharWidth;
    // A single stop is repeated at equal distances. Uniscribe multiplies stops by the scale and
    // divides by 4, so a scale of 4 leaves them in pixels. The structure only points to tab, which
    // must therefore outlive it.
    SCRIPT_TABDEF tabs{1, 4, &tab, 0};
    for (const Row &row : rows) {
        CAPTURE(row.name);
        win::SetTextViewText(box, row.text);
        Picture shown(client.right, client.bottom);
        // Has the box paint into the picture's DC instead of onto the screen.
        SendMessageW(box, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(shown.dc), PRF_CLIENT);

        // The edit control's insets: two pixels at the left, one at the top.
        Picture expected(client.right, client.bottom);
        FillRect(expected.dc, &client, GetSysColorBrush(COLOR_WINDOW));
        const HGDIOBJ old = SelectObject(expected.dc, font);
        SetTextColor(expected.dc, GetSysColor(COLOR_WINDOWTEXT));
        // An opaque background could paint over parts of neighbouring glyphs that reach outside
        // their cells.
        SetBkMode(expected.dc, TRANSPARENT);
        const auto lines = static_cast<std::size_t>(SendMessageW(box, EM_GETLINECOUNT, 0, 0));
        for (std::size_t line = 0; line < lines; ++line) {
            const std::size_t start = LineIndex(box, line);
            std::size_t end = line + 1 < lines ? LineIndex(box, line + 1) : row.text.size();
            while (end > start && (row.text[end - 1] == u'\r' || row.text[end - 1] == u'\n'))
                --end;
            // Uniscribe does not analyse an empty string, and there would be nothing to draw.
            if (end == start)
                continue;
            SCRIPT_STRING_ANALYSIS analysis = nullptr;
            const auto length = static_cast<int>(end - start);
            REQUIRE(SUCCEEDED(ScriptStringAnalyse(
                expected.dc, row.text.data() + start, length, length * 3 / 2 + 16, -1,
                SSA_GLYPHS | SSA_FALLBACK | SSA_LINK | SSA_TAB, 0, nullptr, nullptr, nullptr, &tabs,
                nullptr, &analysis)));
            ScriptStringOut(analysis, 2, 1 + static_cast<int>(line) * metrics.tmHeight, 0, nullptr,
                            0, 0, FALSE);
            ScriptStringFree(&analysis);
        }
        // The font belongs to the box, so it is taken out before the picture deletes its DC.
        SelectObject(expected.dc, old);

        Picture blank(client.right, client.bottom);
        FillRect(blank.dc, &client, GetSysColorBrush(COLOR_WINDOW));
        // Two empty pictures would be equal too, so the comparison below proves something only
        // together with this one.
        CHECK(shown.Bytes() != blank.Bytes()); // something was drawn
        CHECK(shown.Bytes() == expected.Bytes());
    }
}

// Registered on its own, so that a display without input methods skips only this.
TEST_SUITE("input method")
{
    TEST_CASE("an input method composes over the caret, in the box's font")
    {
        Window window;
        const HWND box = window.form.Memo1;
        SetWindowTextW(box, L"你好，世界 abc");
        // Input methods work on the window with the focus, and the form was shown without being
        // activated, so the focus is set and checked here.
        SetFocus(box);
        REQUIRE(GetFocus() == box);
        const HIMC context = ImmGetContext(box);
        if (!context) {
            // Wine's null display driver has no input methods; its X11 driver has.
            test::Skip("no input methods on this display (Wine's null driver has none)");
            return;
        }
        // One position stands after wide characters only, the other also after a space and Latin
        // letters, so a caret place computed from a fixed character width would miss.
        for (const std::size_t position : {std::size_t{3}, std::size_t{8}}) {
            CAPTURE(position);
            SendMessageW(box, EM_SETSEL, position, position);
            // No input method is really composing: the message alone must make the box place the
            // composition window, which is then read back from the input context.
            SendMessageW(box, WM_IME_STARTCOMPOSITION, 0, 0);
            COMPOSITIONFORM form{};
            REQUIRE(ImmGetCompositionWindow(context, &form));
            CHECK(form.dwStyle == CFS_POINT);
            CHECK(form.ptCurrentPos.x == PointOf(box, position).x);
            CHECK(form.ptCurrentPos.y == PointOf(box, position).y);
            // Ends this composition so that the next position starts a new one.
            SendMessageW(box, WM_IME_ENDCOMPOSITION, 0, 0);
        }
        LOGFONTW composed{}, shown{};
        REQUIRE(ImmGetCompositionFontW(context, &composed));
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)), sizeof shown,
                   &shown);
        // Height and face are compared as the font the input method was given against the one the
        // box reports.
        CHECK(composed.lfHeight == shown.lfHeight);
        CHECK(std::wstring(composed.lfFaceName) == std::wstring(shown.lfFaceName));
        ImmReleaseContext(box, context);
    }
}

TEST_CASE("a letter typed in the context menu chooses the entry it marks")
{
    struct Row {
        wchar_t letter;
        int position; // -1: none
    };
    // Positions count the separators too, so copy is 4 and select all is 8. The letter p gives
    // none because its entry is disabled, and x because no entry marks it.
    const Row rows[] = {{L'c', 4},  {L'C', 4}, {L'a', 8}, {L'p', -1},
                        {L'x', -1}, {L'u', 0}, {L'r', 1}, {L'R', 1}};
    const HMENU menu = CreatePopupMenu();
    const win::MenuEntry entries[] = {
        {1, L"撤消(&U)", true}, {7, L"重做(&R)", true}, {0, nullptr, false},
        {2, L"剪切(&T)", true}, {3, L"复制(&C)", true}, {4, L"粘贴(&P)", false},
        {5, L"删除(&D)", true}, {0, nullptr, false},    {6, L"全选(&A)", true},
    };
    // Command 0 stands for a separator. The others are owner-drawn, so Windows keeps their caption
    // only as a pointer and cannot match the marked letters itself; the string literals live long
    // enough for that.
    for (const win::MenuEntry &entry : entries) {
        if (entry.command == 0)
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuW(menu, MF_OWNERDRAW | (entry.enabled ? MF_ENABLED : MF_GRAYED),
                        entry.command, entry.caption);
    }
    for (const Row &row : rows) {
        CAPTURE(static_cast<int>(row.letter));
        const LRESULT chosen = win::MenuEntryForLetter(menu, row.letter);
        if (row.position < 0) {
            // The answer has the form WM_MENUCHAR expects: what to do in the high word and, for an
            // entry to execute, its position in the low word.
            CHECK(HIWORD(chosen) == MNC_IGNORE);
        } else {
            CHECK(HIWORD(chosen) == MNC_EXECUTE);
            CHECK(LOWORD(chosen) == row.position);
        }
    }
    // A menu that is not attached to a window is not freed along with one, so it is destroyed
    // here.
    DestroyMenu(menu);
}
