#include "winui/TextView.h"

#include "textbox/TextBoxModel.h"
#include "winui/Clipboard.h"
#include "winui/EditFrame.h"
#include "winui/InputMethod.h"
#include "winui/ShapedLine.h"
#include "winui/TextMenu.h"
#include "winui/UiaTextBox.h"
#include "winui/UniscribeMeasurer.h"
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

using textbox::CaretMove;
using textbox::EditKind;

constexpr wchar_t kClassName[] = L"VarneloTextView";
// Where the edit control puts its text: a pixel of margin inside a pixel of gap.
constexpr int kLeftInset = 2;
constexpr int kTopInset = 1;
constexpr int kRightInset = 2;
constexpr UINT_PTR kDragTimer = 1;
constexpr UINT_PTR kLayoutTimer = 2;
// The background layout: steps of this many units, for about this long per
// timer message, so that input and painting come in between.
constexpr std::size_t kLayoutStepUnits = 20000;
constexpr std::chrono::milliseconds kLayoutSlice{12};

enum MenuCommand : UINT {
    kUndo = 1,
    kRedo,
    kCut,
    kCopy,
    kPaste,
    kDelete,
    kSelectAll,
};

std::u16string_view Units(const wchar_t *text)
{
    return text ? std::u16string_view(reinterpret_cast<const char16_t *>(text)) : u"";
}

class TextView {
public:
    explicit TextView(HWND window)
        : window_(window), frame_(window), model_(measurer_), accessible_(*this),
          uia_(std::make_unique<UiaTextBox>(accessible_))
    {
        SetFont(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    }
    TextView(const TextView &) = delete;
    TextView &operator=(const TextView &) = delete;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void SetText(std::u16string_view text)
    {
        model_.SetText(text);
        TextReplaced();
    }
    void SetTextWith(const textbox::TextWriter &write)
    {
        model_.SetTextWith(write);
        TextReplaced();
    }
    void TextReplaced()
    {
        top_ = 0;
        ShowLines();
        uia_->TextChanged();
    }
    std::u16string_view Text() { return model_.ContiguousText(); }

private:
    textbox::WrapLayout &Layout() { return model_.Layout(); }

    void SetFont(HFONT font)
    {
        font_ = font;
        measurer_.SetFont(font);
        const TEXTMETRICW metrics = FontMetrics(font);
        lineHeight_ = std::max<int>(1, metrics.tmHeight);
        // Tab stops every eight average characters, as the edit control's.
        measurer_.SetTabDistance(std::max<int>(1, 8 * metrics.tmAveCharWidth));
        model_.Widths().Clear();
        Resize();
    }

    RECT FormatRect() const
    {
        RECT client{};
        GetClientRect(window_, &client);
        return {kLeftInset, kTopInset, std::max<LONG>(kLeftInset + 1, client.right - kRightInset),
                client.bottom};
    }
    int VisibleLines() const
    {
        const RECT format = FormatRect();
        return std::max<int>(1, (format.bottom - format.top) / lineHeight_);
    }

    void Resize()
    {
        const RECT format = FormatRect();
        Layout().SetWidth(format.right - format.left, measurer_.TabDistance());
        model_.SetPageLines(static_cast<std::size_t>(VisibleLines()));
        ShowLines();
    }

    // The lines in view are laid out before anything is drawn; the rest
    // follows in timer steps on this thread, between input and painting.
    void ShowLines()
    {
        top_ = std::min(top_, MaxTop());
        Layout().LineStartOf(top_ + static_cast<std::size_t>(VisibleLines()) + 1);
        UpdateScrollBar();
        UpdateCaret();
        InvalidateRect(window_, nullptr, FALSE);
        if (!Layout().Done())
            SetTimer(window_, kLayoutTimer, USER_TIMER_MINIMUM, nullptr);
    }
    void LayOutMore()
    {
        const auto until = std::chrono::steady_clock::now() + kLayoutSlice;
        bool done = false;
        do
            done = Layout().LayOutMore(kLayoutStepUnits);
        while (!done && std::chrono::steady_clock::now() < until);
        if (done)
            KillTimer(window_, kLayoutTimer);
        UpdateScrollBar();
    }

    bool ReadOnly() const { return (GetWindowLongPtrW(window_, GWL_STYLE) & ES_READONLY) != 0; }

    std::size_t MaxTop()
    {
        const std::size_t lines = Layout().EstimatedLines();
        const auto visible = static_cast<std::size_t>(VisibleLines());
        return lines > visible ? lines - visible : 0;
    }

    void UpdateScrollBar()
    {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        info.nMin = 0;
        info.nMax = static_cast<int>(std::min<std::size_t>(
            std::max<std::size_t>(Layout().EstimatedLines(), 1) - 1, 0x7FFFFFFF));
        info.nPage = static_cast<UINT>(VisibleLines());
        info.nPos = static_cast<int>(top_);
        if (info.nMax == shownScroll_.nMax && info.nPage == shownScroll_.nPage &&
            info.nPos == shownScroll_.nPos)
            return;
        shownScroll_ = info;
        // Drawn with the next paint: a new text changes it twice in a row.
        SetScrollInfo(window_, SB_VERT, &info, FALSE);
        RedrawWindow(window_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
    }

    void ScrollTo(std::size_t top)
    {
        top = std::min(top, MaxTop());
        if (top == top_)
            return;
        top_ = top;
        ShowLines();
    }
    void ScrollBy(long long lines)
    {
        const long long target = static_cast<long long>(top_) + lines;
        ScrollTo(target < 0 ? 0 : static_cast<std::size_t>(target));
    }

    // Where position is drawn on line, in client coordinates.
    POINT PointOf(std::size_t position, std::size_t line)
    {
        const RECT format = FormatRect();
        const long long y =
            format.top +
            (static_cast<long long>(line) - static_cast<long long>(top_)) * lineHeight_;
        const auto x = static_cast<long long>(std::lround(model_.XOf(position, line)));
        return {static_cast<LONG>(std::clamp(format.left + x, -32768LL, 32767LL)),
                static_cast<LONG>(std::clamp(y, -32768LL, 32767LL))};
    }

    void UpdateCaret()
    {
        if (GetFocus() != window_)
            return;
        const std::size_t line = model_.CaretLine();
        POINT at{-10000, -10000};
        if (line >= top_ && line <= top_ + static_cast<std::size_t>(VisibleLines()))
            at = PointOf(model_.Caret(), line);
        SetCaretPos(at.x, at.y);
        PlaceComposition(window_, at);
    }

    void ScrollCaretIntoView()
    {
        const std::size_t line = model_.CaretLine();
        const auto visible = static_cast<std::size_t>(VisibleLines());
        if (line < top_)
            ScrollTo(line);
        else if (line >= top_ + visible)
            ScrollTo(line - visible + 1);
    }

    // After the caret or the selection moved.
    void CaretMoved(bool scroll = true)
    {
        if (scroll)
            ScrollCaretIntoView();
        UpdateCaret();
        InvalidateRect(window_, nullptr, FALSE);
        uia_->SelectionChanged();
    }

    void Notify(WORD code)
    {
        const HWND parent = GetParent(window_);
        if (parent)
            SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window_) & 0xFFFF, code),
                         reinterpret_cast<LPARAM>(window_));
    }

    // After the text changed by an edit.
    void Edited()
    {
        modified_ = true;
        ScrollCaretIntoView();
        ShowLines();
        Notify(EN_CHANGE);
        uia_->TextChanged();
        uia_->SelectionChanged();
    }

    void Insert(std::u16string_view text, EditKind kind = EditKind::Other)
    {
        if (text.empty() && !model_.HasSelection())
            return;
        model_.Insert(text, kind);
        Edited();
    }

    void Undo()
    {
        if (!ReadOnly() && model_.Undo())
            Edited();
    }
    void Redo()
    {
        if (!ReadOnly() && model_.Redo())
            Edited();
    }

    void Copy()
    {
        if (model_.HasSelection())
            CopyToClipboard(window_, model_.SelectedText());
    }
    void Cut()
    {
        if (ReadOnly() || !model_.HasSelection())
            return;
        Copy();
        Insert({});
    }
    void Paste()
    {
        if (ReadOnly())
            return;
        if (const std::optional<std::u16string> text = ClipboardText(window_))
            Insert(*text);
    }
    void Clear()
    {
        if (!ReadOnly() && model_.HasSelection())
            Insert({});
    }
    void SelectAll()
    {
        model_.SelectAll();
        CaretMoved(false);
    }

    void Move(CaretMove move, bool extend)
    {
        model_.Move(move, extend);
        CaretMoved();
    }

    // The line under y (client coordinates), among those laid out.
    std::size_t LineAt(int y)
    {
        const RECT format = FormatRect();
        const long long row =
            static_cast<long long>(top_) + (y >= format.top ? (y - format.top) / lineHeight_ : -1);
        return static_cast<std::size_t>(std::max(0LL, row));
    }

    // The position under a point of the client area, and whether it ends a
    // wrapped line there (then the caret stays on that line).
    std::size_t PositionAt(int x, int y, bool &atLineEnd)
    {
        const std::size_t line = LineAt(y);
        const std::size_t position = model_.PositionAt(line, x - FormatRect().left);
        atLineEnd = position < model_.Size() && position == Layout().LineEnd(line) &&
                    position == Layout().LineLimit(line);
        return position;
    }

    void OnKeyDown(WPARAM key)
    {
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        const bool control = GetKeyState(VK_CONTROL) < 0;
        switch (key) {
        case VK_LEFT:
            return Move(control ? CaretMove::PreviousWord : CaretMove::PreviousCluster, shift);
        case VK_RIGHT:
            return Move(control ? CaretMove::NextWord : CaretMove::NextCluster, shift);
        case VK_UP:
            return Move(CaretMove::LineUp, shift);
        case VK_DOWN:
            return Move(CaretMove::LineDown, shift);
        case VK_PRIOR:
        case VK_NEXT: {
            // The text scrolls by as many lines as the caret moves.
            const std::size_t line = model_.CaretLine();
            model_.Move(key == VK_PRIOR ? CaretMove::PageUp : CaretMove::PageDown, shift);
            ScrollBy(static_cast<long long>(model_.CaretLine()) - static_cast<long long>(line));
            return CaretMoved();
        }
        case VK_HOME:
            return Move(control ? CaretMove::TextStart : CaretMove::LineStart, shift);
        case VK_END:
            return Move(control ? CaretMove::TextEnd : CaretMove::LineEnd, shift);
        case VK_DELETE:
            if (ReadOnly())
                return;
            if (shift)
                return Cut();
            model_.DeleteForward(control);
            return Edited();
        case VK_INSERT:
            if (control)
                return Copy();
            if (shift)
                return Paste();
            return;
        default:
            break;
        }
        if (!control)
            return;
        switch (key) {
        case 'A':
            return SelectAll();
        case 'C':
            return Copy();
        case 'X':
            return Cut();
        case 'V':
            return Paste();
        case 'Z':
            return shift ? Redo() : Undo();
        case 'Y':
            return Redo();
        default:
            break;
        }
    }

    void OnChar(wchar_t character)
    {
        if (ReadOnly())
            return;
        // Backspace, and Ctrl+Backspace for the word before the caret.
        if (character == L'\b' || character == 0x7F) {
            model_.DeleteBackward(character == 0x7F);
            return Edited();
        }
        if (character == L'\r')
            return Insert(u"\r\n", EditKind::Typing);
        if (character < L' ')
            return; // Ctrl+letters and other control characters type nothing
        const char16_t unit = static_cast<char16_t>(character);
        Insert(std::u16string_view(&unit, 1), EditKind::Typing);
    }

    void OnContextMenu(int x, int y)
    {
        SetFocus(window_);
        if (x == -1 && y == -1) {
            POINT caret{};
            GetCaretPos(&caret);
            caret.y += lineHeight_;
            ClientToScreen(window_, &caret);
            x = caret.x;
            y = caret.y;
        }
        const bool editable = !ReadOnly();
        const bool selected = model_.HasSelection();
        const auto [from, to] = model_.Selection();
        const MenuEntry entries[] = {
            {kUndo, L"撤消(&U)", editable && model_.CanUndo()},
            {kRedo, L"重做(&R)", editable && model_.CanRedo()},
            {0, nullptr, false},
            {kCut, L"剪切(&T)", editable && selected},
            {kCopy, L"复制(&C)", selected},
            {kPaste, L"粘贴(&P)", editable && ClipboardHasText()},
            {kDelete, L"删除(&D)", editable && selected},
            {0, nullptr, false},
            {kSelectAll, L"全选(&A)", model_.Size() > 0 && (from != 0 || to != model_.Size())},
        };
        switch (TrackTextMenu(window_, entries, x, y)) {
        case kUndo:
            return Undo();
        case kRedo:
            return Redo();
        case kCut:
            return Cut();
        case kCopy:
            return Copy();
        case kPaste:
            return Paste();
        case kDelete:
            return Clear();
        case kSelectAll:
            return SelectAll();
        default:
            break;
        }
    }

    void OnVScroll(WORD request)
    {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        GetScrollInfo(window_, SB_VERT, &info);
        switch (request) {
        case SB_LINEUP:
            return ScrollBy(-1);
        case SB_LINEDOWN:
            return ScrollBy(1);
        case SB_PAGEUP:
            return ScrollBy(-VisibleLines());
        case SB_PAGEDOWN:
            return ScrollBy(VisibleLines());
        case SB_TOP:
            return ScrollTo(0);
        case SB_BOTTOM:
            return ScrollTo(MaxTop());
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            return ScrollTo(static_cast<std::size_t>(std::max(0, info.nTrackPos)));
        default:
            break;
        }
    }

    void DragTo(int x, int y)
    {
        bool atLineEnd = false;
        const std::size_t position = PositionAt(x, y, atLineEnd);
        model_.SetCaret(position, true, atLineEnd);
        CaretMoved(false);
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
            return {view_.model_.Anchor(), view_.model_.Caret()};
        }
        void Select(std::size_t anchor, std::size_t caret) override
        {
            view_.model_.SetSelection(anchor, caret);
            view_.CaretMoved();
        }
        void Replace(std::size_t from, std::size_t to, std::u16string_view text) override
        {
            if (view_.ReadOnly())
                return;
            view_.model_.Replace(from, to, text);
            view_.Edited();
        }
        bool ReadOnly() override { return view_.ReadOnly(); }
        std::pair<std::size_t, std::size_t> LineAt(std::size_t position) override
        {
            textbox::WrapLayout &layout = view_.Layout();
            const std::size_t line = layout.LineOf(position);
            return {layout.LineStartOf(line), layout.LineLimit(line)};
        }
        std::pair<std::size_t, std::size_t> VisibleRange() override
        {
            textbox::WrapLayout &layout = view_.Layout();
            const std::size_t last = view_.top_ + static_cast<std::size_t>(view_.VisibleLines());
            return {layout.LineStartOf(view_.top_), layout.LineLimit(last)};
        }
        std::vector<RECT> Bounds(std::size_t from, std::size_t to) override
        {
            // One rectangle for each line in view that the range touches.
            textbox::WrapLayout &layout = view_.Layout();
            std::vector<RECT> rects;
            const std::size_t first = std::max(layout.LineOf(from), view_.top_);
            const std::size_t last = std::min(
                layout.LineOf(to), view_.top_ + static_cast<std::size_t>(view_.VisibleLines()));
            for (std::size_t line = first; line <= last; ++line) {
                const std::size_t start = std::max(from, layout.LineStartOf(line));
                const std::size_t end = std::min(to, layout.LineEnd(line));
                POINT left = view_.PointOf(start, line);
                POINT right = view_.PointOf(std::max(start, end), line);
                if (right.x < left.x)
                    std::swap(left.x, right.x);
                ClientToScreen(view_.window_, &left);
                ClientToScreen(view_.window_, &right);
                rects.push_back(
                    {left.x, left.y, std::max(right.x, left.x + 1), left.y + view_.lineHeight_});
            }
            return rects;
        }
        std::size_t PositionAt(POINT screen) override
        {
            ScreenToClient(view_.window_, &screen);
            bool atLineEnd = false;
            return view_.PositionAt(screen.x, screen.y, atLineEnd);
        }
        void ScrollTo(std::size_t position) override
        {
            const std::size_t line = view_.Layout().LineOf(position);
            const auto visible = static_cast<std::size_t>(view_.VisibleLines());
            if (line < view_.top_ || line >= view_.top_ + visible)
                view_.ScrollTo(line);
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
    textbox::TextBoxModel model_;
    HFONT font_ = nullptr;
    int lineHeight_ = 16;
    std::size_t top_ = 0;                           // the first line in view
    SCROLLINFO shownScroll_{0, 0, 0, -1, 0, -1, 0}; // what the scroll bar shows
    bool modified_ = false;
    bool dragging_ = false;
    POINT dragPoint_{};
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
    const HBITMAP bitmap = CreateCompatibleBitmap(target, std::max<LONG>(1, client.right),
                                                  std::max<LONG>(1, client.bottom));
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    DrawLines(dc);
    BitBlt(target, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
           paint.rcPaint.bottom - paint.rcPaint.top, dc, paint.rcPaint.left, paint.rcPaint.top,
           SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EndPaint(window_, &paint);
}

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

    // The selection shows while the box has the focus, as in the edit control.
    const bool showSelection = GetFocus() == window_ && model_.HasSelection();
    const auto [selectionStart, selectionEnd] = model_.Selection();
    const RECT format = FormatRect();
    textbox::WrapLayout &layout = Layout();
    for (std::size_t line = top_;; ++line) {
        const int y = format.top + static_cast<int>(line - top_) * lineHeight_;
        if (y >= client.bottom)
            break;
        const std::size_t start = layout.LineStartOf(line);
        if (layout.Done() && line >= layout.KnownLines())
            break;
        std::size_t from = 0;
        std::size_t to = 0;
        if (showSelection && selectionStart < layout.LineLimit(line) && selectionEnd > start) {
            from = std::max(selectionStart, start) - start;
            to = selectionEnd - start;
        }
        const ShapedLine shaped(dc, layout.LineText(line), measurer_.TabDistance());
        shaped.Draw(format.left, y, client, from, to);
    }
    RestoreDC(dc, saved);
}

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
        return 1;
    case WM_NCPAINT:
        return frame_.Paint(wParam);
    case WM_THEMECHANGED:
        frame_.Reopen();
        frame_.Refresh();
        return 0;
    case WM_SIZE:
        Resize();
        return 0;
    case WM_SETFONT:
        SetFont(wParam ? reinterpret_cast<HFONT>(wParam)
                       : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
        if (GetFocus() == window_) {
            DestroyCaret();
            CreateCaret(window_, nullptr, 1, lineHeight_);
            UpdateCaret();
            ShowCaret(window_);
        }
        if (LOWORD(lParam))
            InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case TVM_WAITLAYOUT:
        Layout().LayOutAll();
        KillTimer(window_, kLayoutTimer);
        UpdateScrollBar();
        return static_cast<LRESULT>(Layout().LineCount());
    case TVM_LAYOUTDONE:
        return Layout().Done() ? 1 : 0;

    case WM_SETTEXT:
        SetText(Units(reinterpret_cast<const wchar_t *>(lParam)));
        modified_ = false;
        Notify(EN_CHANGE);
        return TRUE;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(model_.Size());
    case WM_GETTEXT: {
        if (wParam == 0 || lParam == 0)
            return 0;
        const std::u16string_view text = Text();
        const std::size_t count = std::min<std::size_t>(text.size(), wParam - 1);
        auto *to = reinterpret_cast<wchar_t *>(lParam);
        std::copy_n(text.data(), count, reinterpret_cast<char16_t *>(to));
        to[count] = L'\0';
        return static_cast<LRESULT>(count);
    }

    case EM_GETSEL: {
        const auto [from, to] = model_.Selection();
        const auto start = static_cast<DWORD>(from);
        const auto end = static_cast<DWORD>(to);
        if (wParam)
            *reinterpret_cast<DWORD *>(wParam) = start;
        if (lParam)
            *reinterpret_cast<DWORD *>(lParam) = end;
        return start > 0xFFFF || end > 0xFFFF ? -1 : static_cast<LRESULT>(MAKELONG(start, end));
    }
    case EM_SETSEL: {
        const auto start = static_cast<long long>(static_cast<int>(wParam));
        const auto end = static_cast<long long>(static_cast<int>(lParam));
        if (start < 0)
            model_.SetCaret(model_.Caret(), false);
        else
            model_.SetSelection(static_cast<std::size_t>(start),
                                end < 0 ? model_.Size() : static_cast<std::size_t>(end));
        CaretMoved(false);
        return 0;
    }
    case EM_REPLACESEL:
        Insert(Units(reinterpret_cast<const wchar_t *>(lParam)));
        // As in the edit control: a replacement that cannot be undone forgets the undo steps.
        if (wParam == 0)
            model_.ForgetUndo();
        return 0;
    case EM_SCROLLCARET:
        ScrollCaretIntoView();
        return 0;
    case EM_GETLINECOUNT: {
        const std::size_t lines = Layout().LineCount();
        KillTimer(window_, kLayoutTimer);
        UpdateScrollBar();
        return static_cast<LRESULT>(lines);
    }
    case EM_GETFIRSTVISIBLELINE:
        return static_cast<LRESULT>(top_);
    case EM_LINEFROMCHAR:
        return static_cast<LRESULT>(static_cast<int>(wParam) < 0 ? model_.CaretLine()
                                                                 : Layout().LineOf(wParam));
    case EM_LINEINDEX:
        return static_cast<LRESULT>(Layout().LineStartOf(
            static_cast<int>(wParam) < 0 ? model_.CaretLine() : static_cast<std::size_t>(wParam)));
    case EM_POSFROMCHAR: {
        // Where the character's cell starts in the client area, as the edit control says.
        const std::size_t position = std::min<std::size_t>(wParam, model_.Size());
        const POINT at = PointOf(position, Layout().LineOf(position));
        return MAKELONG(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
    }
    case EM_CHARFROMPOS: {
        bool atLineEnd = false;
        return static_cast<LRESULT>(
            PositionAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), atLineEnd));
    }
    case EM_GETRECT:
        *reinterpret_cast<RECT *>(lParam) = FormatRect();
        return 0;
    case EM_SETLIMITTEXT:
        return 0; // as much as memory allows, always
    case EM_CANUNDO:
        return model_.CanUndo() ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
        Undo();
        return TRUE;
    case EM_EMPTYUNDOBUFFER:
        model_.ForgetUndo();
        return 0;
    case EM_GETMODIFY:
        return modified_ ? TRUE : FALSE;
    case EM_SETMODIFY:
        modified_ = wParam != 0;
        return 0;
    case EM_SETREADONLY: {
        const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
        SetWindowLongPtrW(window_, GWL_STYLE, wParam ? style | ES_READONLY : style & ~ES_READONLY);
        return TRUE;
    }
    case WM_COPY:
        Copy();
        return 0;
    case WM_CUT:
        Cut();
        return 0;
    case WM_PASTE:
        Paste();
        return 0;
    case WM_CLEAR:
        Clear();
        return 0;

    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        const auto *pending = reinterpret_cast<const MSG *>(lParam);
        if (pending && pending->message == WM_KEYDOWN && pending->wParam == VK_RETURN)
            code |= DLGC_WANTMESSAGE; // Enter starts a new line, as in the edit control
        return code;
    }
    case WM_SETFOCUS:
        // The system's caret: it blinks without drawing the text again.
        CreateCaret(window_, nullptr, 1, lineHeight_);
        UpdateCaret();
        ShowCaret(window_);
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
        OnKeyDown(wParam);
        return 0;
    case WM_CHAR:
        OnChar(static_cast<wchar_t>(wParam));
        return 0;
    case WM_IME_STARTCOMPOSITION:
        // The system's composition window, over the caret in the box's font;
        // what is composed then arrives as WM_CHAR.
        SetCompositionFont(window_, font_);
        UpdateCaret();
        break;

    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(window_);
        bool atLineEnd = false;
        const std::size_t position =
            PositionAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), atLineEnd);
        if (message == WM_LBUTTONDBLCLK) {
            model_.SelectWordAt(position);
            CaretMoved(false);
            return 0;
        }
        model_.SetCaret(position, (wParam & MK_SHIFT) != 0, atLineEnd);
        CaretMoved(false);
        dragging_ = true;
        dragPoint_ = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        SetCapture(window_);
        SetTimer(window_, kDragTimer, 50, nullptr);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (dragging_) {
            dragPoint_ = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            DragTo(dragPoint_.x, dragPoint_.y);
        }
        return 0;
    case WM_TIMER:
        if (wParam == kLayoutTimer) {
            LayOutMore();
            return 0;
        }
        if (wParam == kDragTimer && dragging_) {
            // Held above or below the box: the text scrolls under the pointer.
            RECT client{};
            GetClientRect(window_, &client);
            if (dragPoint_.y < 0)
                ScrollBy(-1);
            else if (dragPoint_.y >= client.bottom)
                ScrollBy(1);
            else
                return 0;
            DragTo(dragPoint_.x, std::clamp<int>(dragPoint_.y, 0, client.bottom - 1));
        }
        return 0;
    case WM_LBUTTONUP:
        if (dragging_) {
            dragging_ = false;
            KillTimer(window_, kDragTimer);
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        dragging_ = false;
        KillTimer(window_, kDragTimer);
        return 0;
    case WM_MOUSEWHEEL: {
        UINT lines = 3;
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        ScrollBy(-static_cast<long long>(notches) * static_cast<long long>(lines));
        return 0;
    }
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam));
        return 0;
    case WM_MEASUREITEM:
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

TextView *ViewOf(HWND window)
{
    return reinterpret_cast<TextView *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK TextViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto *view = new TextView(window);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        view->SetText(Units(create->lpszName));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    TextView *view = ViewOf(window);
    if (message == WM_NCDESTROY) {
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
        view.style = CS_DBLCLKS;
        view.lpfnWndProc = TextViewProc;
        view.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32513)); // IDC_IBEAM
    });
}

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
