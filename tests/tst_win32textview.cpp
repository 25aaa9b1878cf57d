// The Windows edition's text box: its wrapping against Uniscribe's break
// opportunities and GDI's own measurement of the lines, its edits against a
// fresh layout, and the box in the real window driven by messages: the text
// read back and copied, selection by keys and mouse, editing, scrolling.
#include "interleave/Interleave.h"
#include "interleave/RandomSources.h"
#include "winui/Clipboard.h"
#include "winui/LineBreaks.h"
#include "winui/LineLayout.h"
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
#include <vector>

using namespace varnelo;

namespace {

// A screen DC with the window's font, for measuring as GDI does.
struct FontDc {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = win::CreateWindowFont(12);
    FontDc() { SelectObject(dc, font); }
    ~FontDc()
    {
        DeleteDC(dc);
        DeleteObject(font);
    }
    int Width(std::u16string_view text) const
    {
        SIZE size{};
        GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t *>(text.data()),
                              static_cast<int>(text.size()), &size);
        return size.cx;
    }
};

// A layout of text at width, finished.
struct Laid {
    FontDc fonts;
    win::AdvanceCache advances{[this](std::u16string_view c) { return fonts.Width(c); }};
    win::LineLayout layout{win::FindLineBreaks, advances};
    Laid(std::u16string text, int width)
    {
        layout.SetWidth(width, 48);
        layout.SetText(std::move(text));
        layout.WaitUntilDone();
    }
    std::vector<std::size_t> Starts() const
    {
        std::vector<std::size_t> starts;
        for (std::size_t line = 0; line < layout.LineCount(); ++line)
            starts.push_back(layout.LineStart(line));
        return starts;
    }
};

// ScriptBreak over a whole paragraph: where a line may end.
std::vector<bool> SoftBreaks(std::u16string_view paragraph)
{
    std::vector<bool> breaks(paragraph.size() + 1, false);
    if (paragraph.empty())
        return breaks;
    std::vector<SCRIPT_LOGATTR> attributes(paragraph.size());
    SCRIPT_ANALYSIS analysis{};
    REQUIRE(
        SUCCEEDED(ScriptBreak(reinterpret_cast<const WCHAR *>(paragraph.data()),
                              static_cast<int>(paragraph.size()), &analysis, attributes.data())));
    for (std::size_t at = 0; at < paragraph.size(); ++at)
        breaks[at] = attributes[at].fSoftBreak != 0;
    breaks[paragraph.size()] = true;
    return breaks;
}

bool IsSpace(char16_t unit)
{
    return unit == u' ';
}

std::size_t InkEnd(std::u16string_view text, std::size_t from, std::size_t to)
{
    while (to > from && IsSpace(text[to - 1]))
        --to;
    return to;
}

// Mixed CJK and ASCII with spaces, as people paste it.
std::u16string MixedText(std::size_t units, std::uint32_t seed)
{
    const std::u16string han = u"你好世界生成随机数字字母文本工具中文测试，。";
    std::mt19937 random(seed);
    std::u16string text;
    while (text.size() < units) {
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

// Checks every line of a paragraph-free text against the rules, measuring each
// line with GetTextExtentPoint32W: a line ends where Uniscribe allows a break
// and the next word would not fit, or, inside a word wider than the box, where
// the next character would not fit.
void CheckLinesAreFull(const std::u16string &text, int width)
{
    Laid laid(text, width);
    const std::vector<bool> breaks = SoftBreaks(text);
    const std::vector<std::size_t> starts = laid.Starts();
    REQUIRE(!starts.empty());
    CHECK(starts.front() == 0);
    for (std::size_t line = 0; line < starts.size(); ++line) {
        CAPTURE(line);
        const std::size_t start = starts[line];
        const std::size_t end = line + 1 < starts.size() ? starts[line + 1] : text.size();
        REQUIRE(end > start);
        const std::size_t ink = InkEnd(text, start, end);
        const int inkWidth = laid.fonts.Width(std::u16string_view(text).substr(start, ink - start));
        const bool single = laid.layout.NextStop(start) >= ink;
        CHECK((inkWidth <= width || single));
        if (end == text.size())
            break;
        if (breaks[end]) {
            // The next word, without its trailing spaces, would not have fitted.
            std::size_t next = end + 1;
            while (next < text.size() && !breaks[next])
                ++next;
            const std::size_t nextInk = InkEnd(text, end, next);
            const int withNext =
                laid.fonts.Width(std::u16string_view(text).substr(start, nextInk - start));
            CHECK(withNext > width);
        } else {
            // Cut inside a word: nothing before the cut on this line allowed a
            // break, and one more character would not have fitted.
            for (std::size_t at = start + 1; at < end; ++at)
                CHECK_FALSE(breaks[at]);
            const std::size_t more = laid.layout.NextStop(end);
            CHECK(laid.fonts.Width(std::u16string_view(text).substr(start, more - start)) > width);
        }
    }
}

} // namespace

TEST_CASE("lines end at Uniscribe's break opportunities and are full, as GDI measures them")
{
    struct Row {
        const char *name;
        std::u16string text;
    };
    const Row rows[] = {
        {"Chinese only",
         u"生成随机数字字母小写大写退出软件更新在线文本工具关于扫描微信二维码订制高级需求"
         u"你好你好你好世界世界世界"},
        {"English words", u"The quick brown fox jumps over the lazy dog and keeps on running "
                          u"through the field until the sun goes down behind the hills"},
        {"one long token",
         u"averyveryveryverylongtokenwithoutanybreakopportunityatallthatgoesonandonandonand"
         u"onandonforeverandeverxyz"},
        {"mixed, as generated", u"你7好3，9你1好0，2a8b5 6c4d9生2成0随1机7数4字8"
                                u"你7好3，9你1好0，2a8b5 6c4d9生2成0随1机7数4字8"},
        {"emoji between words", u"smile \U0001F600 grin \U0001F601\U0001F602 wink \U0001F609"
                                u" laugh \U0001F606 cry \U0001F622 and \U0001F44D ok"},
        {"runs of spaces", u"a          b                    c     d                         "
                           u"                      e f          g                   h"},
        {"punctuation and brackets", u"（你好）「世界」“引号”《书名》——破折号……省略号；分号：冒号！"
                                     u"问号？(a) [b] {c} \"d\" 'e' 1,234.56 $7 8% 9-10"},
        {"random mix", MixedText(3000, 7)},
    };
    for (const Row &row : rows) {
        for (const int width : {37, 100, 251, 474}) {
            CAPTURE(row.name);
            CAPTURE(width);
            CheckLinesAreFull(row.text, width);
        }
    }
}

TEST_CASE("a long text laid out on two threads gives every line of the rules")
{
    // Large enough for the background threads, and mixed with one word wider
    // than the box and a run of spaces crossing block boundaries.
    std::u16string text = MixedText(150000, 11);
    text.replace(70000, 300, std::u16string(300, u'x'));
    text.replace(90000, 600, std::u16string(600, u' '));
    CheckLinesAreFull(text, 474);
}

TEST_CASE("line breaks in the text start new lines, and the lines between them wrap")
{
    struct Row {
        const char *name;
        std::u16string text;
        std::vector<std::size_t> lineBreakEnds; // where a line must start
    };
    const Row rows[] = {
        {"CRLF", u"ab\r\ncd", {4}},
        {"LF and CR alone", u"ab\ncd\ref", {3, 6}},
        {"empty lines", u"\r\n\r\nx", {2, 4}},
        {"ends with a line break", u"abc\r\n", {5}},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        Laid laid(row.text, 474);
        const std::vector<std::size_t> starts = laid.Starts();
        std::vector<std::size_t> expected{0};
        expected.insert(expected.end(), row.lineBreakEnds.begin(), row.lineBreakEnds.end());
        CHECK(starts == expected);
        for (std::size_t line = 0; line + 1 < starts.size(); ++line) {
            const std::size_t end = laid.layout.LineEnd(line);
            CHECK((row.text[end] == u'\r' || row.text[end] == u'\n'));
        }
    }
}

TEST_CASE("after edits the lines are those of a fresh layout of the same text")
{
    struct Row {
        const char *name;
        std::size_t size;
        std::uint32_t seed;
    };
    const Row rows[] = {{"short text", 2000, 3}, {"text for the threads", 200000, 5}};
    for (const Row &row : rows) {
        CAPTURE(row.name);
        std::mt19937 random(row.seed);
        Laid edited(MixedText(row.size, row.seed), 251);
        std::u16string text = edited.layout.Text();
        const std::u16string pieces[] = {u"",     u"x",          u"你好",           u" ",
                                         u"\r\n", u"\U0001F600", MixedText(5000, 9)};
        for (int step = 0; step < 24; ++step) {
            CAPTURE(step);
            const std::size_t from = random() % (text.size() + 1);
            const std::size_t to = std::min(text.size(), from + random() % 40);
            const std::u16string &with = pieces[random() % std::size(pieces)];
            text.replace(from, to - from, with);
            edited.layout.Replace(from, to, with);
            edited.layout.WaitUntilDone();
            REQUIRE(edited.layout.Text() == text);
            const Laid fresh(text, 251);
            CHECK(edited.Starts() == fresh.Starts());
        }
    }
}

namespace {

struct Window {
    TForm1 form{GetModuleHandleW(nullptr)};
    Window() { form.Show(SW_SHOWNOACTIVATE); }
};

void Click(HWND button)
{
    SendMessageW(button, BM_CLICK, 0, 0);
}

std::u16string ReadBack(HWND box)
{
    const std::wstring text = win::WindowText(box);
    return {reinterpret_cast<const char16_t *>(text.data()), text.size()};
}

std::pair<DWORD, DWORD> Selection(HWND box)
{
    DWORD start = 0, end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// A key pressed with the given modifiers held.
void Press(HWND box, WORD key, bool shift = false, bool control = false)
{
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = control ? 0x80 : 0;
    SetKeyboardState(state);
    SendMessageW(box, WM_KEYDOWN, key, 1);
    state[VK_SHIFT] = 0;
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
}

void Type(HWND box, std::u16string_view text)
{
    for (const char16_t unit : text)
        SendMessageW(box, WM_CHAR, unit, 1);
}

POINT PointOf(HWND box, std::size_t position)
{
    const auto packed = static_cast<DWORD>(SendMessageW(box, EM_POSFROMCHAR, position, 0));
    return {static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))};
}

void Mouse(HWND box, UINT message, POINT at, WPARAM keys = 0)
{
    SendMessageW(box, message, keys, MAKELPARAM(at.x, at.y));
}

std::size_t LineIndex(HWND box, std::size_t line)
{
    return static_cast<std::size_t>(SendMessageW(box, EM_LINEINDEX, line, 0));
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
        SeedRandom(99);
        Click(window.form.Button5);
        SeedRandom(99);
        const std::u16string expected =
            InterleaveText(DropLineBreaks(row.input), TSuffixKind::skDigit);
        CHECK(ReadBack(window.form.Memo2) == expected);
        CHECK(win::TextViewText(window.form.Memo2) == expected);
        Press(window.form.Memo2, 'A', false, true);
        CHECK(Selection(window.form.Memo2) ==
              std::pair<DWORD, DWORD>(0, static_cast<DWORD>(expected.size())));
        Press(window.form.Memo2, 'C', false, true);
        CHECK(win::ClipboardText(window.form.Memo2) == expected);
        CHECK(SendMessageW(window.form.Memo2, win::TVM_WAITLAYOUT, 0, 0) > 0);
    }
}

TEST_CASE("keys move the caret and, with Shift, extend the selection")
{
    Window window;
    const HWND box = window.form.Memo2;
    // Three paragraphs; the last wraps over several lines of the box.
    const std::u16string text = u"abc def\r\n你好世界\r\n" + MixedText(800, 2);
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
        {"Ctrl+A", 'A', false, true, 0, size},
    };
    SendMessageW(box, EM_SETSEL, 0, 0);
    for (const Step &step : steps) {
        CAPTURE(step.name);
        Press(box, step.key, step.shift, step.control);
        const auto [start, end] = Selection(box);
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
        Mouse(box, row.message, PointOf(box, row.press), MK_LBUTTON | row.keys);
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
        {"delete after Home",
         [](HWND b) {
             Press(b, VK_HOME);
             Press(b, VK_DELETE);
         },
         u"ello 世", 0},
        {"typing over a selection",
         [](HWND b) {
             SendMessageW(b, EM_SETSEL, 0, 4);
             Type(b, u"ABC");
         },
         u"ABC 世", 3},
        {"cut and paste",
         [](HWND b) {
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
             Type(b, u"\U0001F600");
             SendMessageW(b, WM_CHAR, L'\b', 1);
         },
         u" 世", 2},
    };
    for (const Step &step : steps) {
        CAPTURE(step.name);
        step.act(box);
        CHECK(ReadBack(box) == step.text);
        CHECK(Selection(box).second == step.caret);
    }
    SetWindowTextW(window.form.Memo1, L"xy");
    Click(window.form.Button5);
    const std::u16string output = ReadBack(box);
    REQUIRE(output.size() == 4);
    CHECK(output[0] == u'x');
    CHECK(output[2] == u'y');
}

TEST_CASE("the input box takes a paste of a long text and gives the old text back on undo")
{
    Window window;
    const HWND box = window.form.Memo1;
    const std::u16string before = ReadBack(box);
    const std::u16string pasted = MixedText(200000, 4);
    REQUIRE(win::CopyToClipboard(box, pasted));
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
    SendMessageW(box, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    CHECK(first() == 3);
    SendMessageW(box, WM_VSCROLL, SB_PAGEDOWN, 0);
    const int page = first() - 3;
    CHECK(page > 3);
    SendMessageW(box, WM_VSCROLL, SB_BOTTOM, 0);
    CHECK(first() == lines - page);
    Press(box, VK_HOME, false, true);
    CHECK(first() == 0);
    Press(box, VK_END, false, true);
    CHECK(first() == lines - page);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(box, SB_VERT, &info);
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
        win::SetTextViewText(box, MixedText(row.size, 13));
        SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(larger), TRUE);
        CHECK(SendMessageW(box, EM_GETLINECOUNT, 0, 0) > lines);
        SendMessageW(box, WM_SETFONT, windowFont, TRUE);
        CHECK(SendMessageW(box, EM_GETLINECOUNT, 0, 0) == lines);
    }
    DeleteObject(larger);
}

TEST_CASE("a character typed as two halves of a pair takes its own width")
{
    Window window;
    const HWND box = window.form.Memo2;
    const FontDc fonts;
    struct Row {
        const char *name;
        std::u16string typed;
    };
    const Row rows[] = {{"emoji", u"\U0001F600"}, {"rare ideograph", u"\U00020000"}};
    for (const Row &row : rows) {
        CAPTURE(row.name);
        SetWindowTextW(box, L"ab");
        SendMessageW(box, EM_SETSEL, 1, 1);
        Type(box, row.typed);
        CHECK(PointOf(box, 3).x - PointOf(box, 1).x == fonts.Width(row.typed));
        CHECK(fonts.Width(row.typed) > 0);
    }
}

TEST_CASE("an input method composes over the caret, in the box's font")
{
    Window window;
    const HWND box = window.form.Memo1;
    SetWindowTextW(box, L"你好，世界 abc");
    SetFocus(box);
    REQUIRE(GetFocus() == box);
    const HIMC context = ImmGetContext(box);
    if (!context) {
        // Wine's null display driver has no input methods; its X11 driver has.
        MESSAGE("no input context on this display: nothing to compose");
        return;
    }
    for (const std::size_t position : {std::size_t{3}, std::size_t{8}}) {
        CAPTURE(position);
        SendMessageW(box, EM_SETSEL, position, position);
        SendMessageW(box, WM_IME_STARTCOMPOSITION, 0, 0);
        COMPOSITIONFORM form{};
        REQUIRE(ImmGetCompositionWindow(context, &form));
        CHECK(form.dwStyle == CFS_POINT);
        CHECK(form.ptCurrentPos.x == PointOf(box, position).x);
        CHECK(form.ptCurrentPos.y == PointOf(box, position).y);
        SendMessageW(box, WM_IME_ENDCOMPOSITION, 0, 0);
    }
    LOGFONTW composed{}, shown{};
    REQUIRE(ImmGetCompositionFontW(context, &composed));
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)), sizeof shown, &shown);
    CHECK(composed.lfHeight == shown.lfHeight);
    CHECK(std::wstring(composed.lfFaceName) == std::wstring(shown.lfFaceName));
    ImmReleaseContext(box, context);
}

TEST_CASE("a letter typed in the context menu chooses the entry it marks")
{
    struct Row {
        wchar_t letter;
        int position; // -1: none
    };
    const Row rows[] = {{L'c', 3}, {L'C', 3}, {L'a', 7}, {L'p', -1}, {L'x', -1}, {L'u', 0}};
    const HMENU menu = CreatePopupMenu();
    const win::MenuEntry entries[] = {
        {1, L"撤消(&U)", true}, {0, nullptr, false},     {2, L"剪切(&T)", true},
        {3, L"复制(&C)", true}, {4, L"粘贴(&P)", false}, {5, L"删除(&D)", true},
        {0, nullptr, false},    {6, L"全选(&A)", true},
    };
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
            CHECK(HIWORD(chosen) == MNC_IGNORE);
        } else {
            CHECK(HIWORD(chosen) == MNC_EXECUTE);
            CHECK(LOWORD(chosen) == row.position);
        }
    }
    DestroyMenu(menu);
}
