// Fuzz target for the text-box controller: the input is a script of keys,
// typing, presses, drags, drops, scrolls, commands, timer calls and resizes
// against a fresh box. After every step the caret, the selection and the
// scroll position stay within the text and its lines, and the paint plan
// draws consecutive lines of it; at the end, undoing every step gives the
// empty text back, redoing them gives the text again, and its lines are
// those of a fresh layout.
#include "tests/TestMeasurer.h"
#include "tests/fuzz/FreshLayout.h"
#include "textbox/TextBoxController.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

using namespace varnelo;
using namespace varnelo::textbox;

namespace {

const std::u16string kPieces[] = {
    u"word ",  u"你好",       u"\U0001F44D\U0001F3FB", u"e\u0301", u"\n", u"\r\n",   u"\r",
    u"\u200D", u"\U0001F1E8", u"\u0915\u094D",         u"\u0628",  u"\t", u"\xD800", u" ",
};

// Texts stay short, so that a script explores many steps a second.
constexpr std::size_t kLongestText = 200;
// Only the start of a longer input is a script: about fifteen steps reach
// what a fuzzer finds in a box (a few keys, a drag, an undo), and each script
// costs a new box, so that short ones are tried many more times a second.
constexpr std::size_t kLongestScript = 96;

class Host : public TextBoxHost {
public:
    void Invalidate() override {}
    void SetScrollBar(std::size_t, std::size_t, std::size_t) override {}
    void SetTimer(BoxTimer timer, bool running, int) override { timers[timer] = running; }
    void PlaceCaret() override {}
    void SetClipboardText(std::u16string_view text) override { clipboard = text; }
    std::optional<std::u16string> ClipboardText() override { return clipboard; }
    bool ClipboardHasText() override { return !clipboard.empty(); }
    void TextChanged(std::size_t, std::u16string_view, std::size_t) override {}
    void SelectionChanged(std::size_t, std::size_t) override {}
    void ReportOutOfMemory() override {}

    std::map<BoxTimer, bool> timers;
    std::u16string clipboard = u"pasted";
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckState(TextBoxController &box)
{
    TextBoxModel &model = box.Model();
    Check(model.Caret() <= model.Size() && model.Anchor() <= model.Size());
    std::size_t expected = box.Top();
    std::size_t end = model.Layout().LineStartOf(box.Top());
    for (const PaintedLine &line : box.PaintPlan(true)) {
        Check(line.line == expected++);
        Check(line.start == end && line.start <= line.end && line.end <= model.Size());
        Check(line.selectionFrom <= line.selectionTo && line.selectionTo <= line.end - line.start);
        end = line.end;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    size = std::min(size, kLongestScript);
    Host host;
    test::TestMeasurer measurer;
    TextBoxController box(host, measurer);
    box.SetGeometry({2, 1, 60, 50, 10, 40});
    std::size_t at = 0;
    const auto next = [&]() -> unsigned { return at < size ? data[at++] : 0u; };
    long long time = 0;
    while (at < size) {
        const unsigned operation = next() % 10;
        const BoxPoint point{static_cast<double>(next()) - 20, static_cast<double>(next()) - 20};
        time += next() * 4;
        switch (operation) {
        case 0:
            box.KeyDown(static_cast<Key>(next() % (static_cast<unsigned>(Key::Z) + 1)),
                        {next() % 2 == 0, next() % 3 == 0});
            break;
        case 1:
            if (box.Model().Size() < kLongestText)
                box.TypeText(kPieces[next() % std::size(kPieces)]);
            break;
        case 2:
            box.MouseDown(point, time, next() % 4 == 0, next() % 2 == 0, next() % 2 == 0);
            break;
        case 3:
            box.MouseMove(point);
            break;
        case 4:
            box.MouseUp(point);
            break;
        case 5:
            if (box.Model().Size() < kLongestText)
                box.DropAt(point, kPieces[next() % std::size(kPieces)], next() % 2 == 0);
            break;
        case 6:
            box.ScrollBy(static_cast<long long>(next() % 9) - 4);
            break;
        case 7: {
            const auto command = static_cast<Command>(next() % 7);
            if (command != Command::Paste || box.Model().Size() < kLongestText)
                box.Run(command);
            break;
        }
        case 8:
            box.OnTimer(next() % 2 == 0 ? BoxTimer::Layout : BoxTimer::DragScroll);
            break;
        case 9:
            box.SetGeometry({2, 1, 10.0 + next() % 150, 5.0 + next() % 80, 10, 40});
            break;
        }
        CheckState(box);
    }
    // Every step undone gives the empty text; as many redone, the text again.
    const std::u16string text = box.Model().Text();
    std::size_t steps = 0;
    for (; box.Model().CanUndo(); ++steps)
        box.Run(Command::Undo);
    Check(box.Model().Size() == 0);
    for (; steps > 0; --steps)
        box.Run(Command::Redo);
    Check(box.Model().Text() == text);
    fuzz::FreshLayout fresh(box.Model());
    Check(fresh.SameEverywhere(box.Model().Layout()));
    return 0;
}
