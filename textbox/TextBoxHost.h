// What a box's controller asks of the window system it is shown on. A view
// implements these few calls; everything a box decides is the controller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnelo::textbox {

// What a box says when an action finds too little memory for its text.
inline constexpr std::u16string_view kOutOfMemoryMessage =
    u"文本太长，可用内存不足，未作任何更改。";

enum class BoxTimer : std::uint8_t {
    Layout,     // lays out more of a long text between events
    DragScroll, // scrolls while a drag selection is held above or below the box
};

class TextBoxHost {
public:
    virtual ~TextBoxHost() = default;

    // Draw the box again from the controller's paint plan.
    virtual void Invalidate() = 0;
    // Show the vertical scroll bar: the first line in view, the lines there
    // are (an estimate until the layout is done) and the lines in view.
    virtual void SetScrollBar(std::size_t top, std::size_t lines, std::size_t page) = 0;
    // Call the controller's OnTimer(timer) about every interval milliseconds
    // from the event loop while running, and no more once stopped.
    virtual void SetTimer(BoxTimer timer, bool running, int interval) = 0;
    // Put the system's caret and the input method's window where the
    // controller's CaretPlace() says.
    virtual void PlaceCaret() = 0;

    virtual void SetClipboardText(std::u16string_view text) = 0;
    virtual std::optional<std::u16string> ClipboardText() = 0;
    virtual bool ClipboardHasText() = 0;

    // The text changed: position, the units removed (empty when the whole
    // text was replaced) and how many came in their place.
    virtual void TextChanged(std::size_t position, std::u16string_view removed,
                             std::size_t inserted) = 0;
    // The caret or the selection changed from the one given.
    virtual void SelectionChanged(std::size_t oldCaret, std::size_t oldAnchor) = 0;

    // An action could not get the memory it needed and changed nothing: tell
    // the user (kOutOfMemoryMessage) once the event at hand is over, without
    // holding it up.
    virtual void ReportOutOfMemory() = 0;
};

} // namespace varnelo::textbox
