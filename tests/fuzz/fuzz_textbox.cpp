// Fuzz target for the text-box engine: the input is a script of edits (insert
// pieces of hostile text, delete, undo, redo, move the caret, change the
// width, lay out only part of the text). After every step the caret stays in
// the text, and (unless the step only lays out more) the lines around what
// was edited since the last look must be those of a fresh layout of the same
// text laid out the general way, no line longer than the engine's bound; at
// the end, every line must be.
#include "tests/TestMeasurer.h"
#include "tests/fuzz/FreshLayout.h"
#include "textbox/TextBoxModel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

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
constexpr std::size_t kLongestScript = 160;

// The units [from, to) edited since the lines were last looked at.
struct EditedRange {
    std::size_t from = 0;
    std::size_t to = 0;
    bool any = false;

    void Add(std::size_t position, std::size_t removed, std::size_t inserted)
    {
        if (any && to > position)
            to = to >= position + removed ? to - removed + inserted : position + inserted;
        from = any ? std::min(from, position) : position;
        to = any ? std::max(to, position + inserted) : position + inserted;
        any = true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    size = std::min(size, kLongestScript);
    test::TestMeasurer measurer;
    TextBoxModel model(measurer);
    fuzz::FreshLayout fresh(model);
    EditedRange edited;
    model.SetChangeListener(
        [&edited](std::size_t position, std::u16string_view removed, std::size_t inserted) {
            edited.Add(position, removed.size(), inserted);
        });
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
            // Everything is laid out again: look at the first lines.
            width = 10 + next() % 200;
            model.Layout().SetWidth(width, 40);
            edited.Add(0, 0, 0);
            break;
        }
        if (model.Caret() > model.Size() || model.Anchor() > model.Size())
            std::abort();
        if (next() % 2 == 0) {
            model.Layout().LayOutMore(next() * 8u);
        } else if (edited.any) {
            const std::size_t to = std::min(edited.to, model.Size());
            if (!fresh.SameAround(model.Layout(), std::min(edited.from, to), to))
                std::abort();
            edited = {};
        }
    }
    if (!fresh.SameEverywhere(model.Layout()))
        std::abort();
    return 0;
}
