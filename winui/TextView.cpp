/*
 * Connects a window to the shared text-box controller: messages become controller calls, and the
 * controller's requests come back as scroll bar, timer, caret, clipboard and notification work.
 * TextViewProc creates one TextView per window at WM_NCCREATE, keeps it in the window's user data
 * and deletes it at WM_NCDESTROY; in between, Handle takes the messages. The controller owns text,
 * wrapping and selection, while the view supplies font, line height, tab distance and client size
 * as one geometry. Painting asks the controller for a plan of lines and shapes each from the
 * layout's text. UI Automation reads the same state through a nested adapter.
 */
#include "winui/TextView.h"

#include "textbox/TextBoxController.h"
#include "textbox/TextUnits.h"
#include "winui/Clipboard.h"
#include "winui/EditFrame.h"
#include "winui/ErrorBox.h"
#include "winui/InputMethod.h"
#include "winui/ShapedLine.h"
#include "winui/TextMenu.h"
#include "winui/UiaTextBox.h"
#include "winui/UniscribeMeasurer.h"
#include "winui/WideText.h"
#include "winui/WindowClass.h"
#include "winui/WindowFont.h"

#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace varnelo::win {
namespace {

using textbox::Key;

constexpr wchar_t kClassName[] = L"VarneloTextView";
// Where the edit control puts its text: a pixel of margin inside a pixel of gap.
constexpr int kLeftInset = 2;
constexpr int kTopInset = 1;
constexpr int kRightInset = 2;

// A null pointer gives an empty view, so a message without text counts as empty text. The cast
// rests on wchar_t being 16 bits on Windows; the view borrows the sender's buffer and must not
// outlive the message.
std::u16string_view Units(const wchar_t *text)
{
    return text ? std::u16string_view(reinterpret_cast<const char16_t *>(text)) : u"";
}

// Keys outside the table give nullopt, and WM_KEYDOWN then does nothing with them. A letter's
// virtual-key code is its capital ASCII code. Typing one of the listed letters reaches the
// controller twice, as a key from here and as text from WM_CHAR.
std::optional<Key> NeutralKey(WPARAM key)
{
    static constexpr std::pair<WPARAM, Key> kKeys[] = {
        {VK_LEFT, Key::Left},
        {VK_RIGHT, Key::Right},
        {VK_UP, Key::Up},
        {VK_DOWN, Key::Down},
        {VK_PRIOR, Key::PageUp},
        {VK_NEXT, Key::PageDown},
        {VK_HOME, Key::Home},
        {VK_END, Key::End},
        {VK_DELETE, Key::Delete},
        {VK_INSERT, Key::Insert},
        {VK_TAB, Key::Tab},
        {'A', Key::A},
        {'C', Key::C},
        {'V', Key::V},
        {'X', Key::X},
        {'Y', Key::Y},
        {'Z', Key::Z},
    };
    for (const auto &[virtualKey, neutral] : kKeys)
        if (virtualKey == key)
            return neutral;
    return std::nullopt;
}

// GetKeyState goes negative while the key is down, and it answers as of the message being handled,
// so a modifier released since then still counts.
textbox::KeyModifiers HeldModifiers()
{
    return {GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0};
}

textbox::BoxConventions Conventions()
{
    textbox::BoxConventions conventions;
    conventions.newLine = u"\r\n";
    conventions.selectionWithoutFocus = false; // as in the edit control
    conventions.doubleClickTime = GetDoubleClickTime();
    // The metric is the full width of a rectangle centred on the first click, so the reach to
    // either side is half of it: 4 gives 2.0.
    conventions.doubleClickDistance = GetSystemMetrics(SM_CXDOUBLECLK) / 2.0;
    return conventions;
}

// The ids must differ and be nonzero. WM_TIMER tests only for the layout id and takes any other
// for the drag-scroll timer, so a third timer would need a test of its own there.
UINT_PTR TimerId(textbox::BoxTimer timer)
{
    return timer == textbox::BoxTimer::Layout ? 1 : 2;
}

// The signed macros matter: while the mouse is captured it can be left of or above the client
// area, and -5 read with LOWORD would come out as 65531.
textbox::BoxPoint BoxPointOf(LPARAM lParam)
{
    return {static_cast<double>(GET_X_LPARAM(lParam)), static_cast<double>(GET_Y_LPARAM(lParam))};
}

// Rounds to whole pixels and keeps each coordinate in the signed 16-bit range: 12.5 becomes 13 and
// -40000 becomes -32768. EM_POSFROMCHAR packs the result into two words and depends on that range.
POINT ClientPoint(textbox::BoxPoint point)
{
    return {static_cast<LONG>(std::clamp(std::lround(point.x), -32768L, 32767L)),
            static_cast<LONG>(std::clamp(std::lround(point.y), -32768L, 32767L))};
}

class TextView final : private textbox::TextBoxHost {
public:
    explicit TextView(HWND window)
        : window_(window), frame_(window), controller_(*this, measurer_, Conventions()),
          accessible_(*this), uia_(std::make_unique<UiaTextBox>(accessible_))
    {
        // Done in the body, when every member exists, because the controller may call back into
        // this host while it takes the new font, and the callbacks use uia_ and layingOut_.
        SetFont(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    }
    // The controller and the accessibility adapter refer back to this very object, so a copy would
    // still be wired to the original.
    TextView(const TextView &) = delete;
    TextView &operator=(const TextView &) = delete;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void SetText(std::u16string_view text) { controller_.SetText(text); }
    void SetTextWith(const textbox::TextWriter &write) { controller_.SetTextWith(write); }
    std::u16string_view Text() { return Model().ContiguousText(); }

private:
    textbox::TextBoxModel &Model() { return controller_.Model(); }
    textbox::WrapLayout &Layout() { return Model().Layout(); }

    // TextBoxHost
    void Invalidate() override { InvalidateRect(window_, nullptr, FALSE); }
    void SetScrollBar(std::size_t top, std::size_t lines, std::size_t page) override
    {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        // The range is inclusive, so 100 lines run from 0 to 99, and with a page of 20 the thumb
        // stops at 80. The count must be at least 1, since 0 would wrap round to the largest
        // value. SIF_DISABLENOSCROLL greys an unneeded bar instead of hiding it, which keeps the
        // client width, and with it the wrapping, from changing.
        info.nMax = static_cast<int>(std::min<std::size_t>(lines - 1, 0x7FFFFFFF));
        info.nPage = static_cast<UINT>(std::min<std::size_t>(page, 0x7FFFFFFF));
        info.nPos = static_cast<int>(std::min<std::size_t>(top, 0x7FFFFFFF));
        // Drawn with the next paint: a new text changes it twice in a row.
        SetScrollInfo(window_, SB_VERT, &info, FALSE);
        // The call above only stores the values; invalidating the frame is what gets the bar
        // drawn.
        RedrawWindow(window_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
    }
    // Starting a timer that already runs just replaces its interval, since the id is the same. The
    // interval is raised to the system's minimum, and the :: is needed because this method hides
    // the system function of the same name.
    void SetTimer(textbox::BoxTimer timer, bool running, int interval) override
    {
        if (timer == textbox::BoxTimer::Layout)
            layingOut_ = running;
        if (running)
            ::SetTimer(window_, TimerId(timer),
                       static_cast<UINT>(std::max<int>(interval, USER_TIMER_MINIMUM)), nullptr);
        else
            KillTimer(window_, TimerId(timer));
    }
    void PlaceCaret() override
    {
        // A thread's windows share one caret, so without the focus this would move the caret of
        // another window.
        if (GetFocus() != window_)
            return;
        const textbox::CaretPlace caret = controller_.Caret();
        // A caret out of view is parked far outside the client area instead of being hidden, so
        // there is no HideCaret to balance with a later ShowCaret. The input method's composition
        // window is given the same point.
        const POINT at = caret.inView ? ClientPoint({caret.x, caret.y}) : POINT{-10000, -10000};
        SetCaretPos(at.x, at.y);
        PlaceComposition(window_, at);
    }
    void SetClipboardText(std::u16string_view text) override { CopyToClipboard(window_, text); }
    std::optional<std::u16string> ClipboardText() override { return win::ClipboardText(window_); }
    bool ClipboardHasText() override { return win::ClipboardHasText(); }
    // The notification is sent, not posted: the parent's handler runs inside this callback, and
    // may read the box, before UI Automation hears of the change.
    void TextChanged(std::size_t, std::u16string_view, std::size_t) override
    {
        Notify(EN_CHANGE);
        uia_->TextChanged();
    }
    void SelectionChanged(std::size_t, std::size_t) override { uia_->SelectionChanged(); }
    // Said after the message at hand, once however often it comes meanwhile.
    void ReportOutOfMemory() override
    {
        // Two states hold back a new post: the message is still queued, which the peek finds
        // without removing it, or the error box is open, when the message has already left the
        // queue and only the flag tells.
        MSG queued{};
        if (!showingOutOfMemory_ && !PeekMessageW(&queued, window_, TVM_OUTOFMEMORY,
                                                  TVM_OUTOFMEMORY, PM_NOREMOVE | PM_NOYIELD))
            PostMessageW(window_, TVM_OUTOFMEMORY, 0, 0);
    }
    void ShowOutOfMemory()
    {
        // The top-level window gives the error box both its title and its owner.
        const HWND owner = GetAncestor(window_, GA_ROOT);
        const std::u16string_view message = textbox::kOutOfMemoryMessage;
        showingOutOfMemory_ = true;
        ShowErrorBox(WindowText(owner), std::wstring(message.begin(), message.end()), owner);
        showingOutOfMemory_ = false;
    }

    // A timer comes at most every 10 ms, and a long text would wait that long
    // between each slice of its layout: while no other message waits, the
    // next slices follow at once, for up to 50 ms before painting.
    void LayOutWhileIdle()
    {
        // The first slice runs whatever is waiting, so the layout advances even under a steady
        // stream of messages. After that the loop ends when the controller stops the layout timer,
        // a message waits or the time is up.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        do
            controller_.OnTimer(textbox::BoxTimer::Layout);
        // The high word tells what is in the queue now; the low word would tell only what is new
        // since the last look. Paint and timer messages are not asked for, so they do not end the
        // loop.
        while (layingOut_ &&
               HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE)) == 0 &&
               std::chrono::steady_clock::now() < until);
    }

    // The order counts: Geometry reads the line height and the measurer's tab distance, so both
    // are set before the controller is told. The floors of 1 keep a font with zero metrics from
    // giving empty lines or tab stops; an average width of 7 gives a stop every 56 pixels.
    void SetFont(HFONT font)
    {
        font_ = font;
        measurer_.SetFont(font);
        const TEXTMETRICW metrics = FontMetrics(font);
        lineHeight_ = std::max<int>(1, metrics.tmHeight);
        // Tab stops every eight average characters, as the edit control's.
        measurer_.SetTabDistance(std::max<int>(1, 8 * metrics.tmAveCharWidth));
        controller_.FontChanged(Geometry());
    }

    textbox::BoxGeometry Geometry() const
    {
        RECT client{};
        GetClientRect(window_, &client);
        // A client width of 100 leaves 96 for text. A window that is empty or narrower than its
        // insets still reports 1 by 1, never zero or a negative size.
        const double width = std::max<LONG>(1, client.right - kRightInset - kLeftInset);
        const double height = std::max<LONG>(1, client.bottom - kTopInset);
        return {kLeftInset,
                kTopInset,
                width,
                height,
                static_cast<double>(lineHeight_),
                static_cast<double>(measurer_.TabDistance())};
    }

    // Same form as the edit control's notifications, so the parent can handle both alike. Id and
    // code share wParam, which leaves the id its low 16 bits.
    void Notify(WORD code)
    {
        const HWND parent = GetParent(window_);
        if (parent)
            SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window_) & 0xFFFF, code),
                         reinterpret_cast<LPARAM>(window_));
    }

    void OnContextMenu(int x, int y)
    {
        // Taking the focus comes first because WM_SETFOCUS creates and places the caret, whose
        // position is read below.
        SetFocus(window_);
        // Both coordinates are -1 when the menu was asked for from the keyboard; it then opens one
        // line below the top of the caret, so as not to cover it.
        if (x == -1 && y == -1) {
            POINT caret{};
            GetCaretPos(&caret);
            caret.y += lineHeight_;
            ClientToScreen(window_, &caret);
            x = caret.x;
            y = caret.y;
        }
        const std::vector<textbox::MenuItem> items = controller_.ContextMenu();
        std::vector<std::wstring> captions;
        std::vector<MenuEntry> entries;
        // All captions are stored before any c_str() is taken. A vector that grows moves its
        // strings, and a short string's characters move with it, so pointers taken in this loop
        // could be left dangling.
        for (const textbox::MenuItem &item : items)
            captions.emplace_back(item.caption.begin(), item.caption.end());
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].separatorBefore)
                entries.push_back({0, nullptr, false});
            // Commands are shifted by one because 0 already means a separator or no choice:
            // command 0 goes out as 1 and is turned back below.
            entries.push_back(
                {static_cast<UINT>(items[i].command) + 1, captions[i].c_str(), items[i].enabled});
        }
        if (const UINT chosen = TrackTextMenu(window_, entries, x, y))
            controller_.Run(static_cast<textbox::Command>(chosen - 1));
    }

    void OnVScroll(WORD request)
    {
        // Signed, because page up negates it; an unsigned count would wrap to a huge step down.
        const auto page = static_cast<long long>(controller_.VisibleLines());
        switch (request) {
        case SB_LINEUP:
            return controller_.ScrollBy(-1);
        case SB_LINEDOWN:
            return controller_.ScrollBy(1);
        case SB_PAGEUP:
            return controller_.ScrollBy(-page);
        case SB_PAGEDOWN:
            return controller_.ScrollBy(page);
        case SB_TOP:
            return controller_.ScrollTo(0);
        case SB_BOTTOM:
            // The largest value stands for the end of the text; the controller has to bring it
            // back to a line that exists.
            return controller_.ScrollTo(static_cast<std::size_t>(-1));
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_TRACKPOS;
            GetScrollInfo(window_, SB_VERT, &info);
            return controller_.ScrollTo(static_cast<std::size_t>(std::max(0, info.nTrackPos)));
        }
        default:
            break;
        }
    }

    // Characters arrive as WM_CHAR; the keys that type control characters
    // are the controller's keys.
    void OnChar(wchar_t character)
    {
        const textbox::KeyModifiers held = HeldModifiers();
        // Windows sends 0x7F for Ctrl+Backspace and a line feed for Ctrl+Enter. Here the character
        // itself decides about Ctrl, not the key state. Other characters below the space, such as
        // 3 from Ctrl+C, match no branch, since their keys were taken at WM_KEYDOWN. A character
        // beyond the 16-bit range arrives as two surrogates, one call each.
        if (character == L'\b' || character == 0x7F)
            controller_.KeyDown(Key::Backspace, {held.shift, character == 0x7F});
        else if (character == L'\r' || character == L'\n')
            controller_.KeyDown(Key::Return, held);
        else if (character >= L' ')
            controller_.TypeText(
                std::u16string_view(reinterpret_cast<const char16_t *>(&character), 1));
    }

    void Paint();
    // The text as the box shows it, into dc over the client area.
    void DrawLines(HDC dc);

    // What a screen reader gets of the box, for its UI Automation provider.
    class Accessible final : public AccessibleTextSource {
    public:
        explicit Accessible(TextView &view) : view_(view) {}
        std::u16string_view Text() override { return view_.Text(); }
        std::pair<std::size_t, std::size_t> Selection() override
        {
            // Anchor first, then caret, in no sorted order: after a selection made backwards the
            // first is the larger. EM_GETSEL below reports a sorted range instead.
            return {view_.Model().Anchor(), view_.Model().Caret()};
        }
        void Select(std::size_t anchor, std::size_t caret) override
        {
            view_.controller_.Select(anchor, caret);
            view_.controller_.ScrollCaretIntoView();
        }
        void Replace(std::size_t from, std::size_t to, std::u16string_view text) override
        {
            view_.controller_.Replace(from, to, text);
        }
        std::size_t NextUnitStart(textbox::TextUnit unit, std::size_t position) override
        {
            return textbox::NextUnitStart(view_.Model(), unit, position);
        }
        std::size_t PreviousUnitStart(textbox::TextUnit unit, std::size_t position) override
        {
            return textbox::PreviousUnitStart(view_.Model(), unit, position);
        }
        std::pair<std::size_t, std::size_t> EnclosingUnit(textbox::TextUnit unit,
                                                          std::size_t position) override
        {
            return textbox::EnclosingUnit(view_.Model(), unit, position);
        }
        std::pair<std::size_t, std::size_t> VisibleRange() override
        {
            return view_.controller_.VisibleRange();
        }
        std::vector<RECT> Bounds(std::size_t from, std::size_t to) override
        {
            std::vector<RECT> rects;
            // UI Automation wants screen coordinates, so both corners are converted from client
            // ones. PositionAt goes the opposite way.
            for (const textbox::BoxRect &box : view_.controller_.Bounds(from, to)) {
                POINT left = ClientPoint({box.left, box.top});
                POINT right = ClientPoint({box.right, box.bottom});
                ClientToScreen(view_.window_, &left);
                ClientToScreen(view_.window_, &right);
                rects.push_back({left.x, left.y, right.x, right.y});
            }
            return rects;
        }
        std::size_t PositionAt(POINT screen) override
        {
            ScreenToClient(view_.window_, &screen);
            return view_.controller_.PositionAt(
                {static_cast<double>(screen.x), static_cast<double>(screen.y)});
        }
        void ScrollTo(std::size_t position) override
        {
            view_.controller_.ScrollToPosition(position);
        }
        HWND Window() override { return view_.window_; }
        // The boxes have no caption of their own.
        std::wstring Name() override { return {}; }

    private:
        TextView &view_;
    };

    HWND window_;
    EditFrame frame_;
    UniscribeMeasurer measurer_;
    // Takes *this and measurer_ in the constructor, so measurer_ has to stay declared before it.
    textbox::TextBoxController controller_;
    // Borrowed: the view never deletes it, so a font sent with WM_SETFONT has to live until
    // another replaces it or the box is gone.
    HFONT font_ = nullptr;
    int lineHeight_ = 16;
    bool showingOutOfMemory_ = false;
    // Follows the controller's layout timer; LayOutWhileIdle reads it after each slice to learn
    // whether text is left to lay out.
    bool layingOut_ = false;
    Accessible accessible_;
    // Declared last, so that it is cut off before anything it reads goes.
    std::unique_ptr<UiaTextBox> uia_;
};

void TextView::Paint()
{
    PAINTSTRUCT paint{};
    const HDC target = BeginPaint(window_, &paint);
    RECT client{};
    GetClientRect(window_, &client);
    // Drawn off screen first: the box is small, and nothing flickers.
    const HDC dc = CreateCompatibleDC(target);
    // Made compatible with the window's DC, not the memory DC: a new memory DC holds a one-bit
    // bitmap, and a match for that would be black and white. The floor of 1 covers an empty client
    // area.
    const HBITMAP bitmap = CreateCompatibleBitmap(target, std::max<LONG>(1, client.right),
                                                  std::max<LONG>(1, client.bottom));
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    DrawLines(dc);
    // The whole client area was drawn, but only the part that needs painting is copied to the
    // screen.
    BitBlt(target, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
           paint.rcPaint.bottom - paint.rcPaint.top, dc, paint.rcPaint.left, paint.rcPaint.top,
           SRCCOPY);
    // The bitmap has to leave the DC first, as a selected bitmap cannot be deleted.
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EndPaint(window_, &paint);
}

// Serves both WM_PAINT and WM_PRINTCLIENT. In the second case the DC belongs to the sender, so its
// state is saved and restored. The fill covers all of the client area because WM_ERASEBKGND leaves
// the background alone.
void TextView::DrawLines(HDC dc)
{
    RECT client{};
    GetClientRect(window_, &client);
    const int saved = SaveDC(dc);
    SelectObject(dc, font_);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    // The system draws the caret: the plan's is not drawn here.
    for (const textbox::PaintedLine &line : controller_.PaintPlan(GetFocus() == window_)) {
        // The font must already be selected into dc here, and the tab distance must be the one the
        // layout was measured with, or the drawn text would not meet the caret and selection
        // positions.
        const ShapedLine shaped(dc, Layout().LineText(line.line), measurer_.TabDistance());
        const POINT at = ClientPoint({line.x, line.y});
        shaped.Draw(at.x, at.y, client, line.selectionFrom, line.selectionTo);
    }
    RestoreDC(dc, saved);
}

// A case that returns has dealt with the message alone; one that breaks lets DefWindowProcW act
// too. The composition message relies on this, since the default handling opens the system's
// composition window.
LRESULT TextView::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETOBJECT: {
        LRESULT result = 0;
        if (uia_->AnswerGetObject(wParam, lParam, result))
            return result;
        break;
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_PRINTCLIENT:
        DrawLines(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is erased, as DrawLines fills it; erasing here as well would
        // flicker.
        return 1;
    case WM_NCPAINT:
        return frame_.Paint(wParam);
    case WM_THEMECHANGED:
        frame_.Reopen();
        frame_.Refresh();
        return 0;
    case WM_SIZE:
        controller_.SetGeometry(Geometry());
        return 0;
    case WM_SETFONT:
        SetFont(wParam ? reinterpret_cast<HFONT>(wParam)
                       : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
        // A caret keeps the height it was created with, so a new font needs a new caret. Without
        // the focus there is none to replace.
        if (GetFocus() == window_) {
            DestroyCaret();
            CreateCaret(window_, nullptr, 1, lineHeight_);
            PlaceCaret();
            ShowCaret(window_);
        }
        if (LOWORD(lParam))
            InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case TVM_WAITLAYOUT:
        controller_.FinishLayout();
        return static_cast<LRESULT>(Layout().LineCount());
    case TVM_LAYOUTDONE:
        return Layout().Done() ? 1 : 0;

    // The edit control's messages that the window and its tests send.
    case WM_SETTEXT:
        SetText(Units(reinterpret_cast<const wchar_t *>(lParam)));
        return TRUE;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(Model().Size());
    case WM_GETTEXT: {
        // Also guards the subtraction below, where a size of 0 would wrap to a huge count.
        if (wParam == 0 || lParam == 0)
            return 0;
        const std::u16string_view text = Text();
        // The size includes the closing null: room for 5 copies at most 4 units. The result leaves
        // the null out.
        const std::size_t count = std::min<std::size_t>(text.size(), wParam - 1);
        auto *to = reinterpret_cast<wchar_t *>(lParam);
        std::copy_n(text.data(), count, reinterpret_cast<char16_t *>(to));
        to[count] = L'\0';
        return static_cast<LRESULT>(count);
    }
    case EM_GETSEL: {
        const auto [from, to] = Model().Selection();
        const auto start = static_cast<DWORD>(from);
        const auto end = static_cast<DWORD>(to);
        if (wParam)
            *reinterpret_cast<DWORD *>(wParam) = start;
        if (lParam)
            *reinterpret_cast<DWORD *>(lParam) = end;
        // The return value has 16 bits for each end, so it is -1 once either passes 65535; the two
        // pointers still receive the full values.
        return start > 0xFFFF || end > 0xFFFF ? -1 : static_cast<LRESULT>(MAKELONG(start, end));
    }
    case EM_SETSEL: {
        // Going through int makes -1 negative whether the sender extended it to 64 bits or passed
        // 0xFFFFFFFF.
        const auto start = static_cast<long long>(static_cast<int>(wParam));
        const auto end = static_cast<long long>(static_cast<int>(lParam));
        // A negative start drops the selection and leaves the caret where it is; a negative end
        // means the end of the text, so 0 and -1 select everything.
        if (start < 0)
            controller_.Select(Model().Caret(), Model().Caret());
        else
            controller_.Select(static_cast<std::size_t>(start),
                               end < 0 ? Model().Size() : static_cast<std::size_t>(end));
        return 0;
    }
    case EM_REPLACESEL:
        controller_.ReplaceSelection(Units(reinterpret_cast<const wchar_t *>(lParam)));
        return 0;
    case EM_SCROLLCARET:
        controller_.ScrollCaretIntoView();
        return 0;
    case EM_GETLINECOUNT:
        // The layout runs in slices, so the count is final only when it is finished; on a long
        // text this message blocks until then.
        controller_.FinishLayout();
        return static_cast<LRESULT>(Layout().LineCount());
    case EM_GETFIRSTVISIBLELINE:
        return static_cast<LRESULT>(controller_.Top());
    case EM_LINEFROMCHAR:
        // A negative index, -1 by convention, asks for the caret's line; EM_LINEINDEX does the
        // same.
        return static_cast<LRESULT>(static_cast<int>(wParam) < 0 ? Model().CaretLine()
                                                                 : Layout().LineOf(wParam));
    case EM_LINEINDEX:
        return static_cast<LRESULT>(Layout().LineStartOf(
            static_cast<int>(wParam) < 0 ? Model().CaretLine() : static_cast<std::size_t>(wParam)));
    case EM_POSFROMCHAR: {
        // Where the character's cell starts in the client area, as the edit control says.
        const std::size_t position = std::min<std::size_t>(wParam, Model().Size());
        // A position past the end was brought back to the end above. ClientPoint keeps both values
        // within 16 bits, so the casts lose nothing, but the caller must read the halves as
        // signed.
        const POINT at = ClientPoint(controller_.PointOf(position, Layout().LineOf(position)));
        return MAKELONG(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
    }
    case EM_SETLIMITTEXT:
        return 0; // as much as memory allows, always
    case EM_UNDO:
        controller_.Run(textbox::Command::Undo);
        return TRUE;
    case WM_CUT:
        controller_.Run(textbox::Command::Cut);
        return 0;
    case WM_PASTE:
        controller_.Run(textbox::Command::Paste);
        return 0;

    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // The keys the box binds are its own: Enter starts a new line and Tab
        // is typed, as in the Linux box; Shift+Tab still leaves it.
        const auto *pending = reinterpret_cast<const MSG *>(lParam);
        // lParam is null when the dialog asks in general and points to a message when it asks
        // about that one; DLGC_WANTMESSAGE claims only the latter, before the dialog can use Enter
        // or Tab itself.
        if (pending && pending->message == WM_KEYDOWN &&
            (pending->wParam == VK_RETURN ||
             (pending->wParam == VK_TAB && textbox::BindingOf(Key::Tab, HeldModifiers()))))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETFOCUS:
        // The system's caret: it blinks without drawing the text again.
        CreateCaret(window_, nullptr, 1, lineHeight_);
        PlaceCaret();
        ShowCaret(window_);
        // The selection shows only with the focus, so gaining or losing it changes the drawn text.
        InvalidateRect(window_, nullptr, FALSE);
        frame_.Refresh();
        Notify(EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        DestroyCaret();
        InvalidateRect(window_, nullptr, FALSE);
        frame_.Refresh();
        Notify(EN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN:
        // Tab, Enter and Backspace come as WM_CHAR too; they are taken there.
        if (wParam != VK_TAB)
            if (const std::optional<Key> key = NeutralKey(wParam))
                controller_.KeyDown(*key, HeldModifiers());
        return 0;
    case WM_CHAR:
        if (wParam == L'\t')
            controller_.KeyDown(Key::Tab, HeldModifiers());
        else
            OnChar(static_cast<wchar_t>(wParam));
        return 0;
    case WM_IME_STARTCOMPOSITION:
        // The system's composition window, over the caret in the box's font;
        // what is composed then arrives as WM_CHAR.
        SetCompositionFont(window_, font_);
        PlaceCaret();
        break;

    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(window_);
        // The message's own time is passed, not the present one, so a slow program does not
        // stretch the gap between two clicks.
        controller_.MouseDown(BoxPointOf(lParam), GetMessageTime(), message == WM_LBUTTONDBLCLK,
                              (wParam & MK_SHIFT) != 0, false);
        // With the capture, moves and the release still arrive when the pointer leaves the box
        // during a drag.
        SetCapture(window_);
        return 0;
    case WM_MOUSEMOVE:
        if (wParam & MK_LBUTTON)
            controller_.MouseMove(BoxPointOf(lParam));
        return 0;
    case WM_LBUTTONUP:
        // Comes before the release: ReleaseCapture sends WM_CAPTURECHANGED, which cancels the
        // mouse action, and by then the drag must have ended properly.
        controller_.MouseUp(BoxPointOf(lParam));
        if (GetCapture() == window_)
            ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
        controller_.CancelMouse();
        return 0;
    case TVM_OUTOFMEMORY:
        ShowOutOfMemory();
        return 0;
    case WM_TIMER:
        if (wParam == TimerId(textbox::BoxTimer::Layout))
            LayOutWhileIdle();
        else
            controller_.OnTimer(textbox::BoxTimer::DragScroll);
        return 0;
    case WM_MOUSEWHEEL: {
        UINT lines = 3;
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        // Turning the wheel away from the user is positive but scrolls up, hence the minus: a
        // delta of -240 is -2 notches and, at 3 lines each, scrolls 6 lines down. The 3 stays if
        // the setting cannot be read.
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        controller_.ScrollBy(-static_cast<long long>(notches) * static_cast<long long>(lines));
        return 0;
    }
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam));
        return 0;
    case WM_MEASUREITEM:
        // The box owns its menu, so the menu's measure and draw requests come here; both must use
        // the same font or captions would not fit their rows.
        MeasureMenuEntry(window_, font_, *reinterpret_cast<MEASUREITEMSTRUCT *>(lParam));
        return TRUE;
    case WM_DRAWITEM:
        DrawMenuEntry(font_, *reinterpret_cast<const DRAWITEMSTRUCT *>(lParam));
        return TRUE;
    case WM_MENUCHAR:
        return MenuEntryForLetter(reinterpret_cast<HMENU>(lParam), LOWORD(wParam));
    case WM_CONTEXTMENU:
        OnContextMenu(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// Null before WM_NCCREATE and after WM_NCDESTROY. The user data is taken for a TextView unchecked,
// so the window must be of this class.
TextView *ViewOf(HWND window)
{
    return reinterpret_cast<TextView *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK TextViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto *view = new TextView(window);
        // Stored before the text is set, since setting it can notify the parent, and a message the
        // parent sends back must find the view.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        view->SetText(Units(create->lpszName));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    TextView *view = ViewOf(window);
    if (message == WM_NCDESTROY) {
        // Cleared before the delete, so that a message arriving while the view is being destroyed
        // goes to DefWindowProcW.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete view;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (!view)
        return DefWindowProcW(window, message, wParam, lParam);
    return view->Handle(message, wParam, lParam);
}

} // namespace

const wchar_t *TextViewClassName(HINSTANCE instance)
{
    return RegisterClassIfMissing(instance, kClassName, [](WNDCLASSEXW &view) {
        // Without this style a second quick click would come as a plain WM_LBUTTONDOWN and
        // WM_LBUTTONDBLCLK would never arrive.
        view.style = CS_DBLCLKS;
        view.lpfnWndProc = TextViewProc;
        view.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32513)); // IDC_IBEAM
    });
}

// Calls the view directly, without a message, so it belongs on the window's own thread. Unlike
// WM_SETTEXT it takes a length, so the text needs no closing null. A window without a view is left
// alone.
void SetTextViewText(HWND view, std::u16string_view text)
{
    if (TextView *state = ViewOf(view))
        state->SetText(text);
}

void SetTextViewTextWith(HWND view, const textbox::TextWriter &write)
{
    if (TextView *state = ViewOf(view))
        state->SetTextWith(write);
}

std::u16string_view TextViewText(HWND view)
{
    if (TextView *state = ViewOf(view))
        return state->Text();
    return {};
}

} // namespace varnelo::win
