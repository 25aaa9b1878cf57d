// The Windows window when memory runs out: the Nth allocation of a
// "生成", a paste and an undo fails, for every N until the action gets
// through. Each time both boxes must hold what they held, the box must have
// asked to tell the user, and the window must go on working.
#include "interleave/RandomSources.h"
#include "tests/FillerPattern.h"
#include "tests/support/FailingAllocations.h"
#include "textbox/TextBoxHost.h"
#include "winui/ErrorBox.h"
#include "winui/TextView.h"
#include "winui/Unit1.h"
#include "winui/WideText.h"

#include <doctest/doctest.h>

#include <functional>
#include <string>

using namespace varnelo;

namespace {

constexpr wchar_t kInput[] = L"世界 👍🏻 ab\r\ne\u0301";
constexpr wchar_t kEarlierOutput[] = L"the earlier output";
constexpr wchar_t kPasted[] = L"pasted 🇨🇳 text";

// Whether the box asked to tell the user; the request is taken off the queue.
bool ToldOutOfMemory(HWND box)
{
    MSG message{};
    return PeekMessageW(&message, box, win::TVM_OUTOFMEMORY, win::TVM_OUTOFMEMORY, PM_REMOVE);
}

struct ErrorBoxText {
    std::wstring text;
    bool found = false;
} errorBoxText;

void CALLBACK ReadErrorBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    const HWND box = FindWindowW(L"#32770", nullptr);
    if (!box || !IsWindowVisible(box))
        return;
    KillTimer(nullptr, timer);
    errorBoxText = {win::WindowText(GetDlgItem(box, win::kErrorBoxTextId)), true};
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

} // namespace

TEST_CASE("an action without memory changes neither box, and the window says so")
{
    TForm1 form{GetModuleHandleW(nullptr)};
    form.Show(SW_SHOWNOACTIVATE);
    const auto generated = [&] {
        const std::wstring output = win::WindowText(form.Memo2);
        return test::MatchesFillerPattern(std::u16string(output.begin(), output.end()),
                                          std::u16string(u"世#界# #👍🏻# #a#b#e\u0301#"),
                                          std::u16string(FillerAlphabet(TSuffixKind::skDigit)));
    };
    struct Row {
        const char *name;
        std::function<void()> action;
        HWND box;
        // What the action did once it got its memory.
        std::function<bool()> done;
    };
    const Row rows[] = {
        {"generate", [&] { SendMessageW(form.Button5, BM_CLICK, 0, 0); }, form.Memo2, generated},
        {"paste",
         [&] { SendMessageW(form.Memo1, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(kPasted)); },
         form.Memo1, [&] { return win::WindowText(form.Memo1) == std::wstring(kPasted) + kInput; }},
        {"undo", [&] { SendMessageW(form.Memo2, EM_UNDO, 0, 0); }, form.Memo2,
         [&] { return win::WindowText(form.Memo2).empty(); }},
    };
    for (const Row &row : rows) {
        const std::string name = row.name;
        CAPTURE(name);
        test::AllocationFailures runs;
        while (runs.Next()) {
            const std::size_t nth = runs.Nth();
            CAPTURE(nth);
            SetWindowTextW(form.Memo1, kInput);
            SetWindowTextW(form.Memo2, L"");
            // Typed, so that there is something to undo.
            SendMessageW(form.Memo2, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(kEarlierOutput));
            runs.Arm();
            row.action();
            const bool failed = runs.Disarm();
            if (!ToldOutOfMemory(row.box)) {
                // Got through: no allocation failed, or one the action can do
                // without (a second thread, an entropy source).
                CHECK(row.done());
                continue;
            }
            REQUIRE(failed);
            CHECK(win::WindowText(form.Memo1) == kInput);
            CHECK(win::WindowText(form.Memo2) == kEarlierOutput);
            // Still works: the undo that was there is there.
            SendMessageW(form.Memo2, EM_UNDO, 0, 0);
            CHECK(win::WindowText(form.Memo2).empty());
        }
        REQUIRE(!runs.GaveUp());
    }
    // Told in the window's error box, under the window's title.
    SetWindowTextW(form.Memo1, kInput);
    SendMessageW(form.Button5, BM_CLICK, 0, 0);
    CHECK(generated());
    errorBoxText = {};
    SetTimer(nullptr, 0, 100, ReadErrorBox);
    PostMessageW(form.Memo2, win::TVM_OUTOFMEMORY, 0, 0);
    MSG message{};
    while (!errorBoxText.found && GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    const std::u16string_view expected = textbox::kOutOfMemoryMessage;
    CHECK(errorBoxText.text == std::wstring(expected.begin(), expected.end()));
}
