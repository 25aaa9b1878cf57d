#include "winui/TextView.h"

#include "winui/Clipboard.h"
#include "winui/EditFrame.h"
#include "winui/InputMethod.h"
#include "winui/LineBreaks.h"
#include "winui/LineLayout.h"
#include "winui/TextMenu.h"

#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace varnelo::win {
namespace {

constexpr wchar_t kClassName[] = L"VarneloTextView";
// Where the edit control puts its text: a pixel of margin inside a pixel of gap.
constexpr int kLeftInset = 2;
constexpr int kTopInset = 1;
constexpr int kRightInset = 2;
// A note from the layout thread: more lines are known.
constexpr UINT kLayoutProgress = WM_USER + 0x200;
constexpr UINT_PTR kDragTimer = 1;
constexpr UINT_PTR kContinueTimer = 2;

enum MenuCommand : UINT {
    kUndo = 1,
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
        : window_(window), frame_(window),
          advances_([this](std::u16string_view character) { return Measure(character); }),
          layout_(FindLineBreaks, advances_)
    {
        measureDc_ = CreateCompatibleDC(nullptr);
        SetFont(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
        // The window's thread comes first: it draws what the layout has.
        layout_.SetThreadStart(
            [] { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); });
        layout_.SetProgressCallback([this] {
            if (!progressPosted_.exchange(true))
                PostMessageW(window_, kLayoutProgress, 0, 0);
        });
    }
    ~TextView() { DeleteDC(measureDc_); }
    TextView(const TextView &) = delete;
    TextView &operator=(const TextView &) = delete;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void SetText(std::u16string text)
    {
        layout_.SetText(std::move(text));
        anchor_ = caret_ = 0;
        caretAtEnd_ = false;
        top_ = 0;
        goalX_ = -1;
        undo_ = {};
        ShowFirstScreen();
    }
    const std::u16string &Text() const { return layout_.Text(); }

private:
    struct Undo {
        bool valid = false;
        std::size_t position = 0;
        std::u16string removed;
        std::size_t inserted = 0;
        bool typing = false; // the record grows while the user types on
    };

    int Measure(std::u16string_view character) const
    {
        SIZE size{};
        GetTextExtentPoint32W(measureDc_, reinterpret_cast<const wchar_t *>(character.data()),
                              static_cast<int>(character.size()), &size);
        return size.cx;
    }

    void SetFont(HFONT font)
    {
        font_ = font;
        SelectObject(measureDc_, font_);
        TEXTMETRICW metrics{};
        GetTextMetricsW(measureDc_, &metrics);
        lineHeight_ = std::max<int>(1, metrics.tmHeight);
        tabWidth_ = std::max<int>(1, 8 * metrics.tmAveCharWidth);
        layout_.Remeasure();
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
        layout_.SetWidth(format.right - format.left, tabWidth_);
        ShowFirstScreen();
    }

    // The lines in view are laid out before anything is drawn; the rest
    // follows once they are (a timer comes after painting).
    void ShowFirstScreen()
    {
        layout_.WaitForLines(top_ + static_cast<std::size_t>(VisibleLines()) + 2);
        UpdateScrollBar();
        UpdateCaret();
        InvalidateRect(window_, nullptr, FALSE);
        ContinueLater();
    }
    void ContinueLater()
    {
        if (layout_.Waiting())
            SetTimer(window_, kContinueTimer, USER_TIMER_MINIMUM, nullptr);
    }

    bool ReadOnly() const { return (GetWindowLongPtrW(window_, GWL_STYLE) & ES_READONLY) != 0; }
    std::size_t SelectionStart() const { return std::min(anchor_, caret_); }
    std::size_t SelectionEnd() const { return std::max(anchor_, caret_); }
    bool HasSelection() const { return anchor_ != caret_; }

    std::size_t LineCountSoFar() const { return layout_.EstimatedLines(); }
    std::size_t MaxTop() const
    {
        const std::size_t lines = LineCountSoFar();
        const auto visible = static_cast<std::size_t>(VisibleLines());
        return lines > visible ? lines - visible : 0;
    }

    void UpdateScrollBar()
    {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        info.nMin = 0;
        info.nMax = static_cast<int>(std::max<std::size_t>(LineCountSoFar(), 1) - 1);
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
        UpdateScrollBar();
        UpdateCaret();
        InvalidateRect(window_, nullptr, FALSE);
    }
    void ScrollBy(long long lines)
    {
        const long long target = static_cast<long long>(top_) + lines;
        ScrollTo(target < 0 ? 0 : static_cast<std::size_t>(target));
    }

    std::size_t CaretLine() const { return layout_.LineOf(caret_, caretAtEnd_); }

    void UpdateCaret()
    {
        if (GetFocus() != window_)
            return;
        const std::size_t line = CaretLine();
        const RECT format = FormatRect();
        int x = -10000, y = -10000;
        if (line >= top_ && line < top_ + static_cast<std::size_t>(VisibleLines()) + 1) {
            x = format.left + layout_.XOf(line, caret_);
            y = format.top + static_cast<int>(line - top_) * lineHeight_;
        }
        SetCaretPos(x, y);
        PlaceComposition(window_, {x, y});
    }

    void ScrollCaretIntoView()
    {
        const std::size_t line = CaretLine();
        const auto visible = static_cast<std::size_t>(VisibleLines());
        if (line < top_)
            ScrollTo(line);
        else if (line >= top_ + visible)
            ScrollTo(line - visible + 1);
    }

    // Moves the caret; extend keeps the anchor where it is.
    void MoveCaret(std::size_t position, bool extend, bool atEnd = false, bool keepGoal = false)
    {
        position = std::min(position, Text().size());
        caret_ = position;
        caretAtEnd_ = atEnd;
        if (!extend)
            anchor_ = position;
        if (!keepGoal)
            goalX_ = -1;
        ScrollCaretIntoView();
        UpdateCaret();
        InvalidateRect(window_, nullptr, FALSE);
    }

    void SetSelection(std::size_t anchor, std::size_t caret)
    {
        const std::size_t size = Text().size();
        anchor_ = std::min(anchor, size);
        caret_ = std::min(caret, size);
        caretAtEnd_ = false;
        goalX_ = -1;
        UpdateCaret();
        InvalidateRect(window_, nullptr, FALSE);
    }

    void Notify(WORD code)
    {
        const HWND parent = GetParent(window_);
        if (parent)
            SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window_) & 0xFFFF, code),
                         reinterpret_cast<LPARAM>(window_));
    }

    // Replaces the selection with text; the caret ends after it.
    void ReplaceSelection(std::u16string_view with, bool canUndo, bool typing = false)
    {
        const std::size_t from = SelectionStart();
        const std::size_t to = SelectionEnd();
        if (from == to && with.empty())
            return;
        if (canUndo) {
            const bool grows = typing && undo_.valid && undo_.typing && from == to &&
                               undo_.position + undo_.inserted == from;
            if (grows) {
                undo_.inserted += with.size();
            } else {
                undo_.valid = true;
                undo_.position = from;
                undo_.removed.assign(Text(), from, to - from);
                undo_.inserted = with.size();
                undo_.typing = typing;
            }
        }
        layout_.Replace(from, to, with);
        modified_ = true;
        anchor_ = caret_ = from + with.size();
        caretAtEnd_ = false;
        goalX_ = -1;
        ShowFirstScreenAroundCaret();
        Notify(EN_CHANGE);
    }

    void ShowFirstScreenAroundCaret()
    {
        ScrollCaretIntoView();
        top_ = std::min(top_, MaxTop());
        UpdateScrollBar();
        UpdateCaret();
        InvalidateRect(window_, nullptr, FALSE);
        ContinueLater();
    }

    void UndoLast()
    {
        if (!undo_.valid || ReadOnly())
            return;
        const std::size_t from = std::min(undo_.position, Text().size());
        const std::size_t to = std::min(from + undo_.inserted, Text().size());
        Undo redo;
        redo.valid = true;
        redo.position = from;
        redo.removed.assign(Text(), from, to - from);
        redo.inserted = undo_.removed.size();
        anchor_ = from;
        caret_ = to;
        const std::u16string removed = std::move(undo_.removed);
        ReplaceSelection(removed, false);
        anchor_ = from;
        caret_ = from + removed.size();
        undo_ = std::move(redo);
        UpdateCaret();
        InvalidateRect(window_, nullptr, FALSE);
    }

    void Copy() const
    {
        if (HasSelection())
            CopyToClipboard(window_, std::u16string_view(Text()).substr(
                                         SelectionStart(), SelectionEnd() - SelectionStart()));
    }
    void Cut()
    {
        if (ReadOnly() || !HasSelection())
            return;
        Copy();
        ReplaceSelection({}, true);
    }
    void Paste()
    {
        if (ReadOnly())
            return;
        if (const std::optional<std::u16string> text = ClipboardText(window_))
            ReplaceSelection(*text, true);
    }
    void Clear()
    {
        if (!ReadOnly() && HasSelection())
            ReplaceSelection({}, true);
    }
    void SelectAll() { SetSelection(0, Text().size()); }

    // The word around position within its line: the text between two break
    // opportunities, without the spaces after it.
    void SelectWordAt(std::size_t position)
    {
        const std::size_t line = layout_.LineOf(position);
        const std::size_t start = layout_.LineStart(line);
        const std::size_t end = layout_.LineEnd(line);
        if (start == end)
            return SetSelection(start, start);
        position = std::min(position, end - 1);
        std::size_t from = position;
        while (from > start && !layout_.IsSoftBreak(from))
            --from;
        std::size_t to = position + 1;
        while (to < end && !layout_.IsSoftBreak(to))
            ++to;
        const std::u16string &text = Text();
        std::size_t inkEnd = to;
        while (inkEnd > from && (text[inkEnd - 1] == u' ' || text[inkEnd - 1] == u'\t'))
            --inkEnd;
        SetSelection(from, inkEnd > from ? inkEnd : to);
    }

    std::size_t PreviousWord(std::size_t position) const
    {
        const std::u16string &text = Text();
        position = layout_.PreviousStop(position);
        while (position > 0 && (text[position] == u' ' || text[position] == u'\t'))
            position = layout_.PreviousStop(position);
        while (position > 0 && !layout_.IsSoftBreak(position))
            position = layout_.PreviousStop(position);
        return position;
    }
    std::size_t NextWord(std::size_t position) const
    {
        const std::size_t size = Text().size();
        position = layout_.NextStop(position);
        while (position < size && !layout_.IsSoftBreak(position))
            position = layout_.NextStop(position);
        return position;
    }

    // The position under a point of the client area, and whether it stands at
    // the end of a wrapped line.
    std::size_t PositionAt(int x, int y, bool &atEnd) const
    {
        const RECT format = FormatRect();
        long long row =
            static_cast<long long>(top_) + (y >= format.top ? (y - format.top) / lineHeight_ : -1);
        row = std::max(0LL, row);
        auto line = static_cast<std::size_t>(row);
        layout_.WaitForLines(line + 2);
        line = std::min(line, layout_.KnownLines() - 1);
        const std::size_t position = layout_.PositionAt(line, x - format.left);
        atEnd = position == layout_.LineEnd(line) && line + 1 < layout_.KnownLines() &&
                layout_.LineStart(line + 1) == position;
        return position;
    }

    void OnKeyDown(WPARAM key)
    {
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        const bool control = GetKeyState(VK_CONTROL) < 0;
        const std::size_t size = Text().size();
        switch (key) {
        case VK_LEFT:
            if (HasSelection() && !shift)
                return MoveCaret(SelectionStart(), false);
            return MoveCaret(control ? PreviousWord(caret_) : layout_.PreviousStop(caret_), shift);
        case VK_RIGHT:
            if (HasSelection() && !shift)
                return MoveCaret(SelectionEnd(), false);
            return MoveCaret(control ? NextWord(caret_) : layout_.NextStop(caret_), shift);
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT: {
            const std::size_t line = CaretLine();
            const long long step = key == VK_UP      ? -1
                                   : key == VK_DOWN  ? 1
                                   : key == VK_PRIOR ? -VisibleLines()
                                                     : VisibleLines();
            if (goalX_ < 0)
                goalX_ = layout_.XOf(line, caret_);
            layout_.WaitForLines(line + static_cast<std::size_t>(std::max(0LL, step)) + 2);
            const long long last = static_cast<long long>(layout_.KnownLines()) - 1;
            const auto target = static_cast<std::size_t>(
                std::clamp(static_cast<long long>(line) + step, 0LL, std::max(0LL, last)));
            if (key == VK_PRIOR || key == VK_NEXT)
                ScrollBy(static_cast<long long>(target) - static_cast<long long>(line));
            const std::size_t position = layout_.PositionAt(target, goalX_);
            const bool atEnd = position == layout_.LineEnd(target) && position != size &&
                               target + 1 < layout_.KnownLines() &&
                               layout_.LineStart(target + 1) == position;
            return MoveCaret(position, shift, atEnd, true);
        }
        case VK_HOME:
            return MoveCaret(control ? 0 : layout_.LineStart(CaretLine()), shift);
        case VK_END:
            if (control)
                return MoveCaret(size, shift);
            return MoveCaret(layout_.LineEnd(CaretLine()), shift, true);
        case VK_DELETE:
            if (ReadOnly())
                return;
            if (shift)
                return Cut();
            if (!HasSelection())
                caret_ = layout_.NextStop(caret_);
            return ReplaceSelection({}, true);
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
            return UndoLast();
        default:
            break;
        }
    }

    void OnChar(wchar_t character)
    {
        if (ReadOnly())
            return;
        if (character == L'\b') {
            if (!HasSelection())
                anchor_ = layout_.PreviousStop(caret_);
            return ReplaceSelection({}, true);
        }
        if (character == L'\r')
            return ReplaceSelection(u"\r\n", true, true);
        if (character < L' ' || character == 0x7F)
            return; // Ctrl+letters and other control characters type nothing
        const char16_t unit = static_cast<char16_t>(character);
        ReplaceSelection(std::u16string_view(&unit, 1), true, true);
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
        const MenuEntry entries[] = {
            {kUndo, L"撤消(&U)", editable && undo_.valid},
            {0, nullptr, false},
            {kCut, L"剪切(&T)", editable && HasSelection()},
            {kCopy, L"复制(&C)", HasSelection()},
            {kPaste, L"粘贴(&P)", editable && ClipboardHasText()},
            {kDelete, L"删除(&D)", editable && HasSelection()},
            {0, nullptr, false},
            {kSelectAll, L"全选(&A)",
             !Text().empty() && (SelectionStart() != 0 || SelectionEnd() != Text().size())},
        };
        const UINT command = TrackTextMenu(window_, entries, x, y);
        switch (command) {
        case kUndo:
            return UndoLast();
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
        bool atEnd = false;
        const std::size_t position = PositionAt(x, y, atEnd);
        caret_ = position;
        caretAtEnd_ = atEnd;
        goalX_ = -1;
        UpdateCaret();
        InvalidateRect(window_, nullptr, FALSE);
    }

    void Paint();
    void DrawLine(HDC dc, std::size_t line, int y);

    HWND window_;
    EditFrame frame_;
    HDC measureDc_ = nullptr;
    HFONT font_ = nullptr;
    int lineHeight_ = 16;
    int tabWidth_ = 64;
    AdvanceCache advances_;
    LineLayout layout_;
    std::atomic<bool> progressPosted_{false};

    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
    bool caretAtEnd_ = false; // at a wrap, the caret shows at the end of the upper line
    int goalX_ = -1;          // where Up and Down aim
    std::size_t top_ = 0;     // the first line in view
    SCROLLINFO shownScroll_{0, 0, 0, -1, 0, -1, 0}; // what the scroll bar shows
    Undo undo_;
    bool modified_ = false;
    bool dragging_ = false;
    POINT dragPoint_{};
    std::vector<int> advancesOfLine_;
    std::u16string unitsOfLine_;
};

void TextView::DrawLine(HDC dc, std::size_t line, int y)
{
    const RECT format = FormatRect();
    const std::size_t start = layout_.LineStart(line);
    const std::size_t end = layout_.LineEnd(line);
    layout_.LineAdvances(line, advancesOfLine_);
    unitsOfLine_.assign(Text(), start, end - start);
    std::replace(unitsOfLine_.begin(), unitsOfLine_.end(), u'\t', u' ');

    const bool showSelection = GetFocus() == window_ && HasSelection();
    const std::size_t selectionFrom = std::clamp(SelectionStart(), start, end);
    const std::size_t selectionTo = std::clamp(SelectionEnd(), start, end);
    int x = format.left;
    auto draw = [&](std::size_t from, std::size_t to, bool selected) {
        if (from >= to)
            return;
        int width = 0;
        for (std::size_t at = from; at < to; ++at)
            width += advancesOfLine_[at - start];
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        const RECT box{x, y, x + width, y + lineHeight_};
        ExtTextOutW(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &box,
                    reinterpret_cast<const wchar_t *>(unitsOfLine_.data() + (from - start)),
                    static_cast<UINT>(to - from), advancesOfLine_.data() + (from - start));
        x += width;
    };
    if (showSelection) {
        draw(start, selectionFrom, false);
        draw(selectionFrom, selectionTo, true);
        draw(selectionTo, end, false);
    } else {
        draw(start, end, false);
    }
}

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
    const HGDIOBJ oldFont = SelectObject(dc, font_);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    IntersectClipRect(dc, 0, 0, client.right, client.bottom);

    const RECT format = FormatRect();
    const bool done = layout_.Done();
    const std::size_t known = layout_.KnownLines();
    for (std::size_t line = top_;; ++line) {
        const int y = format.top + static_cast<int>(line - top_) * lineHeight_;
        if (y >= client.bottom)
            break;
        // A line is drawn once its end is known; the rest follows with the layout.
        if (line + 1 >= known && !(done && line < known))
            break;
        DrawLine(dc, line, y);
    }

    BitBlt(target, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
           paint.rcPaint.bottom - paint.rcPaint.top, dc, paint.rcPaint.left, paint.rcPaint.top,
           SRCCOPY);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EndPaint(window_, &paint);
}

LRESULT TextView::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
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
        if (LOWORD(lParam))
            InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case kLayoutProgress:
        progressPosted_.store(false);
        UpdateScrollBar();
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case TVM_WAITLAYOUT:
        layout_.WaitUntilDone();
        UpdateScrollBar();
        return static_cast<LRESULT>(layout_.LineCount());
    case TVM_LAYOUTDONE:
        return layout_.Done() ? 1 : 0;

    case WM_SETTEXT:
        SetText(std::u16string(Units(reinterpret_cast<const wchar_t *>(lParam))));
        modified_ = false;
        Notify(EN_CHANGE);
        return TRUE;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(Text().size());
    case WM_GETTEXT: {
        if (wParam == 0 || lParam == 0)
            return 0;
        const std::size_t count = std::min<std::size_t>(Text().size(), wParam - 1);
        auto *to = reinterpret_cast<wchar_t *>(lParam);
        std::copy_n(Text().data(), count, reinterpret_cast<char16_t *>(to));
        to[count] = L'\0';
        return static_cast<LRESULT>(count);
    }

    case EM_GETSEL: {
        const auto start = static_cast<DWORD>(SelectionStart());
        const auto end = static_cast<DWORD>(SelectionEnd());
        if (wParam)
            *reinterpret_cast<DWORD *>(wParam) = start;
        if (lParam)
            *reinterpret_cast<DWORD *>(lParam) = end;
        return start > 0xFFFF || end > 0xFFFF ? -1 : static_cast<LRESULT>(MAKELONG(start, end));
    }
    case EM_SETSEL: {
        const auto start = static_cast<long long>(static_cast<int>(wParam));
        const auto end = static_cast<long long>(static_cast<int>(lParam));
        const std::size_t size = Text().size();
        if (start < 0)
            SetSelection(caret_, caret_);
        else
            SetSelection(static_cast<std::size_t>(start),
                         end < 0 ? size : static_cast<std::size_t>(end));
        return 0;
    }
    case EM_REPLACESEL:
        ReplaceSelection(Units(reinterpret_cast<const wchar_t *>(lParam)), wParam != 0);
        return 0;
    case EM_SCROLLCARET:
        ScrollCaretIntoView();
        return 0;
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(layout_.LineCount());
    case EM_GETFIRSTVISIBLELINE:
        return static_cast<LRESULT>(top_);
    case EM_LINEFROMCHAR:
        return static_cast<LRESULT>(static_cast<int>(wParam) < 0 ? CaretLine()
                                                                 : layout_.LineOf(wParam));
    case EM_LINEINDEX:
        return static_cast<LRESULT>(layout_.LineStart(
            static_cast<int>(wParam) < 0 ? CaretLine() : static_cast<std::size_t>(wParam)));
    case EM_POSFROMCHAR: {
        // Where the character's cell starts in the client area, as the edit control says.
        const std::size_t position = std::min<std::size_t>(wParam, Text().size());
        const std::size_t line = layout_.LineOf(position);
        const RECT format = FormatRect();
        const long long y =
            format.top +
            (static_cast<long long>(line) - static_cast<long long>(top_)) * lineHeight_;
        const int x = format.left + layout_.XOf(line, position);
        return MAKELONG(static_cast<WORD>(x),
                        static_cast<WORD>(static_cast<short>(std::clamp(y, -32768LL, 32767LL))));
    }
    case EM_CHARFROMPOS: {
        bool atEnd = false;
        const std::size_t position = PositionAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), atEnd);
        return static_cast<LRESULT>(position);
    }
    case EM_GETRECT: {
        const RECT format = FormatRect();
        *reinterpret_cast<RECT *>(lParam) = format;
        return 0;
    }
    case EM_SETLIMITTEXT:
        return 0; // as much as memory allows, always
    case EM_CANUNDO:
        return undo_.valid ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
        UndoLast();
        return TRUE;
    case EM_EMPTYUNDOBUFFER:
        undo_ = {};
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
        bool atEnd = false;
        const std::size_t position = PositionAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), atEnd);
        if (message == WM_LBUTTONDBLCLK) {
            SelectWordAt(position);
            return 0;
        }
        if ((wParam & MK_SHIFT) == 0)
            anchor_ = position;
        caret_ = position;
        caretAtEnd_ = atEnd;
        goalX_ = -1;
        UpdateCaret();
        InvalidateRect(window_, nullptr, FALSE);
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
        if (wParam == kContinueTimer) {
            KillTimer(window_, kContinueTimer);
            layout_.Continue();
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
        view->SetText(std::u16string(Units(create->lpszName)));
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
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (!GetClassInfoExW(instance, kClassName, &existing)) {
        WNDCLASSEXW view{};
        view.cbSize = sizeof(view);
        view.style = CS_DBLCLKS;
        view.lpfnWndProc = TextViewProc;
        view.hInstance = instance;
        view.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32513)); // IDC_IBEAM
        view.lpszClassName = kClassName;
        RegisterClassExW(&view);
    }
    return kClassName;
}

void SetTextViewText(HWND view, std::u16string text)
{
    if (TextView *state = ViewOf(view))
        state->SetText(std::move(text));
}

std::u16string_view TextViewText(HWND view)
{
    if (const TextView *state = ViewOf(view))
        return state->Text();
    return {};
}

} // namespace varnelo::win
