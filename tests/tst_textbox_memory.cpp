// A box action that cannot get its memory changes nothing. Each action runs
// with its first allocation failing, then its second, and so on until it
// gets through; after each failure the text, the caret, the undo history and
// the layout must be as before, the user told once, and the box still usable.
#include "interleave/GenerateText.h"
#include "tests/TextBoxFixture.h"
#include "tests/support/DoctestStrings.h"
#include "tests/support/FailingAllocations.h"
#include "textbox/SystemMemory.h"

#include <doctest/doctest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace varnelo;
using namespace varnelo::textbox;
using varnelo::test::Box;

namespace {

constexpr std::u16string_view kText =
    u"Hello 世界 👍🏻 مرحبا\r\nline two e\u0301 and some more words";
constexpr std::u16string_view kPasted = u"pasted 🇨🇳 text\nover two lines";

using Step = std::function<void(Box &)>;

// Every text the box shows while undoing all the way, then redoing all the way.
std::vector<std::u16string> UndoTrail(Box &box)
{
    std::vector<std::u16string> trail{box.Model().Text()};
    while (box.Model().CanUndo()) {
        box.box.Run(Command::Undo);
        trail.push_back(box.Model().Text());
    }
    while (box.Model().CanRedo()) {
        box.box.Run(Command::Redo);
        trail.push_back(box.Model().Text());
    }
    return trail;
}

std::vector<std::size_t> LineStarts(Box &box)
{
    std::vector<std::size_t> starts;
    const std::size_t lines = box.Model().Layout().LineCount();
    for (std::size_t line = 0; line < lines; ++line)
        starts.push_back(box.Model().Layout().LineStartOf(line));
    return starts;
}

std::unique_ptr<Box> Prepared(const Step &prepare)
{
    auto box = std::make_unique<Box>(kText);
    box->host.clipboard = kPasted;
    prepare(*box);
    box->RunTimers();
    return box;
}

} // namespace

TEST_CASE("an action without memory changes nothing")
{
    // Typing still open, so that the next typed text would join its step.
    const Step typing = [](Box &box) {
        box.box.Select(5, 5);
        box.box.TypeText(u"ab");
    };
    // Deleting still open, the same for the next deletion.
    const Step deleting = [](Box &box) {
        box.box.Select(12, 12);
        box.box.KeyDown(Key::Backspace, {});
    };
    // Something undone, which a new edit drops.
    const Step undone = [](Box &box) {
        box.box.Select(0, 5);
        box.box.TypeText(u"Howdy");
        box.box.Select(3, 3);
        box.box.KeyDown(Key::Delete, {});
        box.box.Run(Command::Undo);
    };
    const Step generate = [](Box &box) {
        // Read in place, as the window reads its input box.
        const std::u16string_view input = box.Model().ContiguousText();
        box.box.SetTextWith([&](const TextRoom &room) {
            return GenerateTextInto(input, TSuffixKind::skDigit, room);
        });
    };
    const Step selected = [&](Box &box) {
        undone(box);
        box.box.Select(0, 5);
    };
    struct Row {
        const char *name;
        Step prepare;
        Step action;
    };
    const std::vector<Row> rows = {
        {"generate", typing, generate},
        {"paste", undone, [](Box &box) { box.box.Run(Command::Paste); }},
        {"type into an open step", typing, [](Box &box) { box.box.TypeText(u"c"); }},
        {"type after an undo", undone, [](Box &box) { box.box.TypeText(u"c"); }},
        {"delete into an open step", deleting,
         [](Box &box) { box.box.KeyDown(Key::Backspace, {}); }},
        {"delete forward into an open step", deleting,
         [](Box &box) { box.box.KeyDown(Key::Delete, {}); }},
        {"undo", undone, [](Box &box) { box.box.Run(Command::Undo); }},
        {"redo", undone, [](Box &box) { box.box.Run(Command::Redo); }},
        {"cut", selected, [](Box &box) { box.box.Run(Command::Cut); }},
        {"move a selection", selected,
         [](Box &box) { box.box.DropAt(box.At(1, 45), u"Hello", true); }},
        {"set the text", undone, [](Box &box) { box.box.SetText(kPasted); }},
    };
    for (const Row &row : rows) {
        const std::string name = row.name;
        CAPTURE(name);
        test::AllocationFailures runs;
        while (runs.Next()) {
            const std::size_t nth = runs.Nth();
            CAPTURE(nth);
            std::unique_ptr<Box> box = Prepared(row.prepare);
            const std::u16string text = box->Model().Text();
            const auto [caret, anchor] = std::pair{box->Model().Caret(), box->Model().Anchor()};
            const std::size_t top = box->box.Top();
            const std::vector<std::size_t> lines = LineStarts(*box);
            runs.Arm();
            row.action(*box);
            const bool failed = runs.Disarm();
            if (box->host.outOfMemory == 0) {
                // Got through: no allocation failed, or one the action can do
                // without (a second thread, an entropy source). Fillers aside,
                // the text is what the action makes.
                std::unique_ptr<Box> done = Prepared(row.prepare);
                row.action(*done);
                CHECK(box->Model().Size() == done->Model().Size());
                continue;
            }
            REQUIRE(failed);
            REQUIRE(box->host.outOfMemory == 1);
            REQUIRE(box->Model().Text() == text);
            CHECK(box->Model().Caret() == caret);
            CHECK(box->Model().Anchor() == anchor);
            CHECK(box->box.Top() == top);
            box->RunTimers(); // the layout starts afresh after a failed edit
            CHECK(LineStarts(*box) == lines);
            std::unique_ptr<Box> untouched = Prepared(row.prepare);
            REQUIRE(UndoTrail(*box) == UndoTrail(*untouched));
            const std::size_t size = box->Model().Size();
            box->box.Select(size, size);
            box->box.TypeText(u"!");
            CHECK(box->Model().Text() == UndoTrail(*untouched).back() + u"!");
        }
        REQUIRE(!runs.GaveUp());
    }
}

TEST_CASE("a text longer than the system's memory is refused before any of it is written")
{
    CHECK(SystemMemoryHolds(1 << 20));
    CHECK_FALSE(SystemMemoryHolds(std::size_t{1} << 60));
    Box box(kText);
    bool written = false;
    box.box.SetTextWith([&](const TextRoom &room) {
        room(std::size_t{1} << 50);
        written = true;
        return std::size_t{0};
    });
    CHECK_FALSE(written);
    CHECK(box.host.outOfMemory == 1);
    CHECK(box.Model().Text() == kText);
}
