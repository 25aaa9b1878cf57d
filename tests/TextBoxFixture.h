// A text box on a host that writes down what the controller asks of it.
#pragma once

#include "tests/TestMeasurer.h"
#include "textbox/TextBoxController.h"

#include <map>
#include <optional>
#include <string>

namespace varnelo::test {

using textbox::BoxConventions;
using textbox::BoxPoint;
using textbox::BoxTimer;
using textbox::TextBoxController;
using textbox::TextBoxHost;
using textbox::TextBoxModel;

class FakeHost : public TextBoxHost {
public:
    void Invalidate() override { ++invalidated; }
    void SetScrollBar(std::size_t top, std::size_t lines, std::size_t page) override
    {
        scrollTop = top;
        scrollLines = lines;
        scrollPage = page;
    }
    void SetTimer(BoxTimer timer, bool running, int) override { timers[timer] = running; }
    void PlaceCaret() override { ++caretPlaced; }
    void SetClipboardText(std::u16string_view text) override { clipboard = text; }
    std::optional<std::u16string> ClipboardText() override
    {
        if (clipboard.empty())
            return std::nullopt;
        return clipboard;
    }
    bool ClipboardHasText() override { return !clipboard.empty(); }
    void TextChanged(std::size_t, std::u16string_view, std::size_t) override { ++changes; }
    void SelectionChanged(std::size_t, std::size_t) override { ++selectionChanges; }
    void ReportOutOfMemory() override { ++outOfMemory; }

    int invalidated = 0, caretPlaced = 0, changes = 0, selectionChanges = 0, outOfMemory = 0;
    std::size_t scrollTop = 0, scrollLines = 0, scrollPage = 0;
    std::map<BoxTimer, bool> timers;
    std::u16string clipboard;
};

// Ten narrow characters a line (TestMeasurer: 10 wide each), lines 10 high,
// five lines in view.
struct Box {
    FakeHost host;
    TestMeasurer measurer;
    TextBoxController box{host, measurer, BoxConventions{u"\r\n", false, 500, 4}};
    explicit Box(std::u16string_view text)
    {
        box.SetGeometry({2, 1, 100, 50, 10, 40});
        box.SetText(text);
    }
    TextBoxModel &Model() { return box.Model(); }
    // The middle of the character at index on visual line `line`.
    BoxPoint At(std::size_t line, double x) const
    {
        return {2 + x, 1 + 10 * static_cast<double>(line) + 5};
    }
    void RunTimers()
    {
        while (host.timers[BoxTimer::Layout])
            box.OnTimer(BoxTimer::Layout);
    }
};

} // namespace varnelo::test
