// Everything a text box does that is neither drawing pixels nor talking to
// the window system: what a key, a click, a drag, a scroll or a menu command
// does, which commands are enabled, where the view is scrolled to, how fast
// a long text is laid out between events, and which lines to draw where.
// Each window's view implements TextBoxHost, turns its system's events into
// these calls and draws the controller's paint plan.
#pragma once

#include "textbox/TextBoxHost.h"
#include "textbox/TextBoxKeys.h"
#include "textbox/TextBoxModel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnelo::textbox {

// Where the text sits in the view, in the view's units.
struct BoxGeometry {
    double left = 0;   // lines start here, from the view's left edge
    double top = 0;    // the first line in view starts here
    double width = 1;  // lines wrap at this width
    double height = 1; // from top to the view's bottom edge
    double lineHeight = 16;
    double tabDistance = 64;
};

struct BoxPoint {
    double x = 0;
    double y = 0;
};

struct BoxRect {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// What each system does its own way.
struct BoxConventions {
    // What Enter types: CR LF on Windows, LF elsewhere.
    std::u16string newLine = u"\n";
    // Whether the selection is drawn while the box has no focus.
    bool selectionWithoutFocus = true;
    // A press this soon (milliseconds) and this close after a double click
    // makes it a triple click.
    long long doubleClickTime = 500;
    double doubleClickDistance = 4;
};

enum class Command : std::uint8_t { Undo, Redo, Cut, Copy, Paste, Delete, SelectAll };

struct MenuItem {
    Command command;
    std::u16string_view caption; // with '&' before the letter that chooses it
    std::u16string_view shortcut;
    bool enabled;
    bool separatorBefore;
};

// One line the view draws: the units [start, end) of visual line `line`
// (its line break included), at (x, y); the selected units [selectionFrom,
// selectionTo) and the caret as indexes into the line.
struct PaintedLine {
    std::size_t line = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    double x = 0;
    double y = 0;
    std::size_t selectionFrom = 0;
    std::size_t selectionTo = 0;
    bool hasCaret = false;
    std::size_t caretIndex = 0;
};

struct CaretPlace {
    double x = 0;
    double y = 0;
    double height = 0;
    bool inView = false;
};

enum class PressResult : std::uint8_t {
    Selecting, // the press placed the caret or selected; moves extend it
    MayDrag,   // the press is inside the selection: the view may start a drag
};

class TextBoxController {
public:
    TextBoxController(TextBoxHost &host, TextMeasurer &measurer, BoxConventions conventions = {});
    TextBoxController(const TextBoxController &) = delete;
    TextBoxController &operator=(const TextBoxController &) = delete;

    TextBoxModel &Model() { return model_; }
    const TextBoxModel &Model() const { return model_; }
    const BoxGeometry &Geometry() const { return geometry_; }

    // The view's size or the text's place in it changed.
    void SetGeometry(const BoxGeometry &geometry);
    // The font changed: every width is measured again.
    void FontChanged(const BoxGeometry &geometry);

    // Replaces the whole text and forgets the undo history; the view shows its start.
    void SetText(std::u16string_view text);
    void SetTextWith(const TextWriter &write);

    // A key went down; false if the box leaves it to the system.
    bool KeyDown(Key key, KeyModifiers modifiers);
    // Characters typed; control characters other than tab type nothing.
    void TypeText(std::u16string_view text);
    // Edits from an input method or a screen reader, as the user's own.
    void Replace(std::size_t from, std::size_t to, std::u16string_view text,
                 EditKind kind = EditKind::Other);
    void ReplaceSelection(std::u16string_view text, EditKind kind = EditKind::Other);
    void Select(std::size_t anchor, std::size_t caret);

    bool CanRun(Command command);
    void Run(Command command);
    // The context menu's entries, in order, with what is enabled now.
    std::vector<MenuItem> ContextMenu();

    // The left button went down at point, at time (milliseconds, any
    // origin). doubleClick: the system took it for the second press of a
    // double click, which selects a word; a third press soon after and
    // close by selects the paragraph. mayDrag: the view can drag the
    // selection elsewhere.
    PressResult MouseDown(BoxPoint point, long long time, bool doubleClick, bool shift,
                          bool mayDrag);
    void MouseMove(BoxPoint point);
    void MouseUp(BoxPoint point);
    // The press is over without a release (the capture went elsewhere).
    void CancelMouse();
    // Text dropped or pasted (a middle click) at point. moveSelection: the
    // box's own selection is moved there.
    void DropAt(BoxPoint point, std::u16string_view text, bool moveSelection);
    // The selection [from, to) was dragged into another window and moved there.
    void RemoveDragged(std::size_t from, std::size_t to);

    std::size_t Top() const { return top_; }
    std::size_t VisibleLines() const;
    void ScrollTo(std::size_t line);
    void ScrollBy(long long lines);
    void ScrollCaretIntoView();
    // Scrolls until position is in view.
    void ScrollToPosition(std::size_t position);

    void OnTimer(BoxTimer timer);
    // Lays out what is left at once.
    void FinishLayout();

    // The lines in view and how to draw them; none if there is no memory for them.
    std::vector<PaintedLine> PaintPlan(bool focused);
    CaretPlace Caret();
    // The position under point, and whether it ends a wrapped line there
    // (then the caret is drawn on that line, not the next).
    std::size_t PositionAt(BoxPoint point, bool *atLineEnd = nullptr);
    // Where a caret at position on line stands: its top left corner.
    BoxPoint PointOf(std::size_t position, std::size_t line);
    // The displayed line holding position: [its start, the next line's start).
    std::pair<std::size_t, std::size_t> LineAt(std::size_t position);
    // The units at least partly in view.
    std::pair<std::size_t, std::size_t> VisibleRange();
    // The rectangles [from, to) covers, one per line in view (a caret-wide one where from == to).
    std::vector<BoxRect> Bounds(std::size_t from, std::size_t to);

private:
    template <typename Action> void Act(Action action, bool scroll = true);
    void OutOfMemory();
    std::vector<PaintedLine> Plan(bool focused);
    void Show();
    void UpdateScrollBar();
    std::size_t MaxTop();
    void LayOutInBackground();
    void Move(CaretMove move, bool extend);
    void SelectAround(std::size_t position, int clicks);
    void DragTo(BoxPoint point);

    TextBoxHost &host_;
    BoxConventions conventions_;
    TextBoxModel model_;
    BoxGeometry geometry_;
    std::size_t top_ = 0;
    // What the scroll bar shows, so that it is set only when it changes.
    std::size_t shownTop_ = static_cast<std::size_t>(-1), shownLines_ = 0, shownPage_ = 0;
    bool layoutTimer_ = false;

    // The mouse: a press's place, time and count; a drag selection in progress.
    BoxPoint pressPoint_;
    long long pressTime_ = 0;
    int clicks_ = 0;
    bool selecting_ = false;
    bool pendingDrag_ = false; // pressed inside the selection, not moved yet
    bool dragScrolling_ = false;
    BoxPoint dragPoint_;
};

} // namespace varnelo::textbox
