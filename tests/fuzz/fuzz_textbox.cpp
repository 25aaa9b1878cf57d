// Fuzz target for the text-box engine: the input is a script of edits (insert
// pieces of hostile text, delete, undo, redo, move the caret, change the
// width, lay out only part of the text). After every step the caret stays in
// the text, and the lines must be those of a fresh layout of the same text
// laid out the general way, no line longer than the engine's bound.
#include "tests/TestMeasurer.h"
#include "textbox/TextBoxModel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace varnelo;
using namespace varnelo::textbox;

namespace {

const std::u16string kPieces[] = {
    u"word ",
    u"你好",
    u"，",
    u"\U0001F44D\U0001F3FB",
    u"\u0301",
    u"\n",
    u"\r\n",
    u"\r",
    u"\u200D",
    u"\u200B",
    u"\u202E",
    u"\U0001F1E8",
    u"\u0915\u094D",
    u"\u0628",
    u"\t",
    u"\uFDD0",
    u"\xD800",
    u"\xDC00",
    u"(",
    u"$",
    u"1",
    u"-",
    u" ",
};

// Texts stay short, so that a script explores many steps a second; the
// engine's bounds on hostile texts are exercised by the unit tests' long ones.
constexpr std::size_t kLongestText = 300;
// Only the start of a longer input is a script: a few dozen steps explore as
// much as hundreds, and many more scripts are tried a second.
constexpr std::size_t kLongestScript = 400;

std::vector<std::size_t> LineStarts(WrapLayout &layout)
{
    std::vector<std::size_t> starts;
    const std::size_t count = layout.LineCount();
    for (std::size_t line = 0; line < count; ++line) {
        starts.push_back(layout.LineStartOf(line));
        if (layout.LineLimit(line) - starts.back() > WrapLayout::kMaxLineUnits)
            std::abort();
    }
    return starts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    size = std::min(size, kLongestScript);
    test::TestMeasurer measurer;
    TextBoxModel model(measurer);
    // One box for the fresh layouts, given each text anew: a new box each
    // time would spend the run filling its width cache. It lays out without
    // the fast way through plain runs, so that the two are held together.
    TextBoxModel fresh(measurer);
    fresh.Layout().SetFastRuns(false);
    double width = 60;
    model.Layout().SetWidth(width, 40);
    std::size_t at = 0;
    const auto next = [&]() -> unsigned { return at < size ? data[at++] : 0u; };
    while (at < size) {
        const unsigned operation = next() % 8;
        const std::size_t length = model.Size();
        const std::size_t position = length ? (next() * 256u + next()) % (length + 1) : 0;
        switch (operation) {
        case 0:
        case 1: {
            if (length >= kLongestText)
                break;
            std::u16string text;
            for (unsigned pieces = next() % 6; pieces > 0; --pieces)
                text += kPieces[next() % std::size(kPieces)];
            model.SetCaret(position, false);
            model.Insert(text, operation == 0 ? EditKind::Typing : EditKind::Other);
            break;
        }
        case 2:
            model.SetCaret(position, false);
            model.DeleteBackward(next() % 2 == 0);
            break;
        case 3:
            model.SetCaret(position, false);
            model.DeleteForward(next() % 2 == 0);
            break;
        case 4:
            model.Undo();
            break;
        case 5:
            model.Redo();
            break;
        case 6:
            model.SetCaret(position, next() % 2 == 0);
            model.Move(static_cast<CaretMove>(next() % 12), next() % 2 == 0);
            break;
        case 7:
            width = 10 + next() % 200;
            model.Layout().SetWidth(width, 40);
            break;
        }
        if (model.Caret() > model.Size() || model.Anchor() > model.Size())
            std::abort();
        if (next() % 2 == 0)
            model.Layout().LayOutMore(next() * 8u);
        else {
            fresh.Layout().SetWidth(width, 40);
            fresh.SetText(model.Text());
            if (LineStarts(model.Layout()) != LineStarts(fresh.Layout()))
                std::abort();
        }
    }
    return 0;
}
