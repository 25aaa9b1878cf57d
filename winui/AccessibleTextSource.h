// What a text box tells a screen reader and lets it do, in the box's own
// terms: UTF-16 offsets into the text exactly as stored. The box implements
// it; the UI Automation provider (UiaTextBox) asks nothing else of the box.
#pragma once

#include "textbox/TextUnits.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnelo::win {

struct AccessibleTextSource {
    virtual ~AccessibleTextSource() = default;

    // The whole text; valid until the next change.
    virtual std::u16string_view Text() = 0;
    // The selection as [anchor, caret]: the caret is where typing goes; the
    // two are equal when nothing is selected.
    virtual std::pair<std::size_t, std::size_t> Selection() = 0;
    // Selects from anchor to caret (equal: puts the caret there).
    virtual void Select(std::size_t anchor, std::size_t caret) = 0;
    // Replaces [from, to) as an edit the user can undo.
    virtual void Replace(std::size_t from, std::size_t to, std::u16string_view text) = 0;

    // The text units, as the box's engine defines them (textbox/TextUnits.h).
    virtual std::size_t NextUnitStart(textbox::TextUnit unit, std::size_t position) = 0;
    virtual std::size_t PreviousUnitStart(textbox::TextUnit unit, std::size_t position) = 0;
    virtual std::pair<std::size_t, std::size_t> EnclosingUnit(textbox::TextUnit unit,
                                                              std::size_t position) = 0;
    // The units at least partly in view.
    virtual std::pair<std::size_t, std::size_t> VisibleRange() = 0;
    // The screen rectangles [from, to) covers, one per displayed line (a
    // caret-wide one where from == to).
    virtual std::vector<RECT> Bounds(std::size_t from, std::size_t to) = 0;
    // The position nearest to a point on the screen.
    virtual std::size_t PositionAt(POINT screen) = 0;
    // Scrolls until position is in view.
    virtual void ScrollTo(std::size_t position) = 0;

    virtual HWND Window() = 0;
    // What the box is called (the caption of its label).
    virtual std::wstring Name() = 0;
};

} // namespace varnelo::win
