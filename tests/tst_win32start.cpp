// The real varnelo.exe as the user starts it, under Wine: the window appears,
// a second start ends at once and silently, a killed holder frees the guard,
// and of many simultaneous starts exactly one keeps a window.
#include "tests/support/ChildProcess.h"
#include "tests/support/ThisProgram.h"
#include "version/Version.h"
#include "wintext/WideText.h"
#include "winui/ErrorBox.h"

#include <doctest/doctest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

using namespace varnelo::test;

namespace {

const std::string kProgram = ProgramBesideThisOne(VARNELO_BINARY);

// The main windows that are shown, so set up completely.
std::vector<HWND> MainWindows()
{
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND window, LPARAM found) -> BOOL {
            wchar_t className[32] = {};
            GetClassNameW(window, className, 32);
            if (std::wstring(className) == L"TForm1" && IsWindowVisible(window))
                reinterpret_cast<std::vector<HWND> *>(found)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// Waits until exactly count main windows exist; false after the timeout.
bool WaitForWindows(std::size_t count, int timeoutMs = 30000)
{
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (MainWindows().size() == count)
            return true;
        Sleep(50);
    }
    return MainWindows().size() == count;
}

std::wstring Caption(HWND window)
{
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

void CloseAll()
{
    for (const HWND window : MainWindows())
        PostMessageW(window, WM_CLOSE, 0, 0);
    WaitForWindows(0);
}

} // namespace

TEST_CASE("the window opens with its caption, and closing it ends the program with 0")
{
    CloseAll();
    ChildProcess program(kProgram, {});
    REQUIRE(program.Started());
    REQUIRE(WaitForWindows(1));
    const HWND window = MainWindows().front();
    CHECK(Caption(window) == L"Varnelo" + varnelo::win::Widen(varnelo::kShortVersion));
    RECT client{};
    GetClientRect(window, &client);
    CHECK(client.right == 519);
    CHECK(client.bottom == 508);
    PostMessageW(window, WM_CLOSE, 0, 0);
    // The first program of a fresh Wine prefix may take long to end (Wine
    // finishes its own first-run work then): wait generously.
    const ProcessResult result = program.Wait(120000);
    CHECK_FALSE(result.timedOut);
    CHECK(result.exitCode == 0);
}

TEST_CASE("a second start ends at once with 0 and leaves the first window alone")
{
    CloseAll();
    ChildProcess first(kProgram, {});
    REQUIRE(WaitForWindows(1));
    const HWND window = MainWindows().front();
    ProcessOptions options;
    options.timeoutMs = 30000;
    const ProcessResult second = RunProcess(kProgram, {}, options);
    CHECK_FALSE(second.timedOut);
    CHECK(second.exitCode == 0);
    CHECK(second.out.empty());
    CHECK(second.err.empty());
    CHECK(MainWindows() == std::vector<HWND>{window});
    CHECK(IsWindowVisible(window));
    CloseAll();
    CHECK(first.Wait(120000).exitCode == 0);
}

TEST_CASE("a killed holder frees the guard for the next start")
{
    CloseAll();
    {
        ChildProcess holder(kProgram, {});
        REQUIRE(WaitForWindows(1));
        holder.Kill();
        REQUIRE(WaitForWindows(0));
    }
    ChildProcess next(kProgram, {});
    CHECK(WaitForWindows(1));
    CloseAll();
    CHECK(next.Wait(120000).exitCode == 0);
}

TEST_CASE("of twenty simultaneous starts exactly one keeps a window")
{
    CloseAll();
    std::vector<std::unique_ptr<ChildProcess>> starts;
    for (int i = 0; i < 20; ++i)
        starts.push_back(std::make_unique<ChildProcess>(kProgram, std::vector<std::string>{}));
    // Watch for a while: never more than one window, and one in the end.
    std::size_t most = 0;
    for (int waited = 0; waited < 6000; waited += 50) {
        most = std::max(most, MainWindows().size());
        Sleep(50);
    }
    CHECK(most == 1);
    CHECK(MainWindows().size() == 1);
    CloseAll();
    for (auto &start : starts) {
        const ProcessResult result = start->Wait(120000);
        CHECK_FALSE(result.timedOut);
        CHECK(result.exitCode == 0);
    }
}

namespace {

HWND FindMessageBox(const std::wstring &caption, int timeoutMs = 30000)
{
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (const HWND box = FindWindowW(L"#32770", caption.c_str()); box && IsWindowVisible(box))
            return box;
        Sleep(50);
    }
    return nullptr;
}

} // namespace

TEST_CASE("a guard that cannot be set up is reported in one message box, and the end is 1")
{
    CloseAll();
    // Another kind of object under the guard's name makes CreateMutexW fail.
    const HANDLE squatter = CreateEventW(nullptr, TRUE, FALSE, L"xxxxxxxxxxx");
    REQUIRE(squatter != nullptr);
    ChildProcess program(kProgram, {});
    const HWND box = FindMessageBox(L"xxxxxxxxxxx");
    CHECK(box != nullptr);
    CHECK(MainWindows().empty());
    if (box) {
        wchar_t text[256] = {};
        GetDlgItemTextW(box, varnelo::win::kErrorBoxTextId, text, 256);
        CHECK(std::wstring(text).starts_with(L"无法建立单实例锁："));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    const ProcessResult result = program.Wait(120000);
    CHECK_FALSE(result.timedOut);
    CHECK(result.exitCode == 1);
    CHECK(MainWindows().empty());
    CloseHandle(squatter);
}
