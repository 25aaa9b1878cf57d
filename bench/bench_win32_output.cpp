// The Windows edition: time from pressing "生成" to the output painted (the
// window is busy until then), the time until the whole output is laid out, the
// longest the window went without handling its messages, and the process's
// peak working set; beside them the system's edit control given the same
// output, the time to put a text into the input box, and the time a key typed
// into a long output takes. Each measurement runs in a fresh process; each
// figure is the median of the runs.
// Usage: bench_win32_output [--repeat R] [--edit-up-to N] [units...]
//   units default to 10000 30000 100000 1000000 10000000; the window's box gets
//   100000 and more, the edit control up to N (100000). Putting 1000000 units
//   into an edit control is tried once, and given up after two minutes.
#include "interleave/Interleave.h"
#include "winui/TextView.h"
#include "winui/Unit1.h"
#include "winui/WindowFont.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Mixed CJK and ASCII in lines of about a hundred characters, as if pasted.
std::u16string PastedText(std::size_t units)
{
    const std::u16string han = u"你好世界生成随机数字字母文本工具中文测试，。";
    std::u16string text;
    text.reserve(units);
    std::uint32_t state = 12345;
    while (text.size() < units) {
        state = state * 1103515245u + 12345u;
        const std::uint32_t roll = (state >> 16) % 100;
        if (text.size() % 101 == 100)
            text += u'\n';
        else if (roll < 35)
            text += han[(state >> 8) % han.size()];
        else
            text += static_cast<char16_t>(u' ' + (state >> 20) % 95);
    }
    return text;
}

double PeakMegabytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Paints what is pending and handles every queued message.
void UntilIdle(HWND window)
{
    UpdateWindow(window);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    UpdateWindow(window);
}

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The system's edit control where the output box stands, in its font.
HWND PlainEdit(const TForm1 &form)
{
    RECT box{};
    GetWindowRect(form.Memo2, &box);
    MapWindowPoints(HWND_DESKTOP, form.GroupBox3, reinterpret_cast<POINT *>(&box), 2);
    const HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                      WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL |
                                          ES_WANTRETURN | WS_VSCROLL,
                                      box.left, box.top, box.right - box.left, box.bottom - box.top,
                                      form.GroupBox3, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(edit, WM_SETFONT, SendMessageW(form.Memo2, WM_GETFONT, 0, 0), FALSE);
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    ShowWindow(form.Memo2, SW_HIDE);
    return edit;
}

struct Timing {
    double painted = 0; // the action done and the box painted: the window is busy until then
    double laidOut = 0; // the whole text laid out, the scroll bar exact
    double stall = 0;   // the longest the window went without handling its messages
};

// After an action that started at start and has returned: paints, then
// handles messages as they come until the window's own box has laid out
// everything (the edit control has done so when it returns).
Timing Follow(HWND window, HWND box, bool ownBox, Clock::time_point start)
{
    Timing timing;
    UpdateWindow(window);
    timing.painted = Seconds(start);
    timing.stall = timing.painted;
    while (ownBox && SendMessageW(box, varnelo::win::TVM_LAYOUTDONE, 0, 0) == 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            const Clock::time_point handling = Clock::now();
            TranslateMessage(&message);
            DispatchMessageW(&message);
            timing.stall = std::max(timing.stall, Seconds(handling));
        }
    }
    UntilIdle(window);
    timing.laidOut = Seconds(start);
    return timing;
}

// One measurement in this process: prints seconds to painted, to laid out,
// the longest stall, and peak megabytes.
int Measure(const std::string &mode, std::size_t units)
{
    TForm1 form(GetModuleHandleW(nullptr));
    form.Show(SW_SHOWNORMAL);
    UntilIdle(form.Handle);
    std::u16string input = PastedText(units);
    Timing timing;
    if (mode == "window") {
        varnelo::win::SetTextViewText(form.Memo1, input);
        SendMessageW(form.Memo1, varnelo::win::TVM_WAITLAYOUT, 0, 0);
        UntilIdle(form.Handle);
        const Clock::time_point start = Clock::now();
        SendMessageW(form.Button5, BM_CLICK, 0, 0);
        timing = Follow(form.Handle, form.Memo2, true, start);
    } else if (mode == "edit") {
        const HWND edit = PlainEdit(form);
        UntilIdle(form.Handle);
        const Clock::time_point start = Clock::now();
        // What the generate button did with the edit control.
        const std::u16string output =
            varnelo::InterleaveText(varnelo::DropLineBreaks(input), varnelo::TSuffixKind::skDigit);
        SetWindowTextW(edit, reinterpret_cast<const wchar_t *>(output.c_str()));
        timing = Follow(form.Handle, edit, false, start);
    } else if (mode == "typing") {
        // Ten characters typed into the middle of the output, each painted.
        varnelo::win::SetTextViewText(form.Memo1, input);
        SendMessageW(form.Button5, BM_CLICK, 0, 0);
        SendMessageW(form.Memo2, varnelo::win::TVM_WAITLAYOUT, 0, 0);
        UntilIdle(form.Handle);
        const auto middle = static_cast<LPARAM>(units);
        SendMessageW(form.Memo2, EM_SETSEL, static_cast<WPARAM>(middle), middle);
        SendMessageW(form.Memo2, EM_SCROLLCARET, 0, 0);
        UntilIdle(form.Handle);
        // Each key on its own: the median and the longest.
        // Laid out: from the last key on.
        std::vector<double> keys;
        for (const wchar_t key : std::wstring(L"typed here")) {
            const Clock::time_point pressed = Clock::now();
            SendMessageW(form.Memo2, WM_CHAR, key, 1);
            UpdateWindow(form.Handle);
            keys.push_back(Seconds(pressed));
        }
        timing = Follow(form.Handle, form.Memo2, true, Clock::now());
        std::sort(keys.begin(), keys.end());
        timing.painted = keys[keys.size() / 2];
        timing.stall = std::max(timing.stall, keys.back());
    } else if (mode == "input" || mode == "input-edit") {
        const HWND box = mode == "input" ? form.Memo1 : PlainEdit(form);
        UntilIdle(form.Handle);
        const Clock::time_point start = Clock::now();
        SetWindowTextW(box, reinterpret_cast<const wchar_t *>(input.c_str()));
        timing = Follow(form.Handle, box, mode == "input", start);
    } else {
        return 2;
    }
    std::printf("%.4f %.4f %.4f %.0f\n", timing.painted, timing.laidOut, timing.stall,
                PeakMegabytes());
    return 0;
}

// Runs this program again with arguments; its standard output, or "timeout"
// when it took longer than timeoutMs.
std::string RunChild(const std::wstring &arguments, DWORD timeoutMs)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" " + arguments;
    std::string output;
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
        CloseHandle(writeEnd);
        // The child writes one short line at its end: the pipe never fills.
        if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_TIMEOUT) {
            TerminateProcess(process.hProcess, 1);
            output = "timeout";
        } else {
            char buffer[256];
            DWORD got = 0;
            while (ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0)
                output.append(buffer, got);
        }
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    } else {
        CloseHandle(writeEnd);
    }
    CloseHandle(readEnd);
    return output;
}

struct Figures {
    std::vector<double> painted, laidOut, stall;
    double peak = 0;
    DWORD timedOutAfterMs = 0;
};

Figures Repeat(const std::string &mode, std::size_t units, int repeats, DWORD timeoutMs = INFINITE)
{
    Figures figures;
    const std::wstring arguments =
        L"--measure " + std::wstring(mode.begin(), mode.end()) + L" " + std::to_wstring(units);
    for (int run = 0; run < repeats; ++run) {
        double painted = 0, laidOut = 0, stall = 0, peak = 0;
        const std::string output = RunChild(arguments, timeoutMs);
        if (output == "timeout") {
            figures.timedOutAfterMs = timeoutMs;
            break;
        }
        if (std::sscanf(output.c_str(), "%lf %lf %lf %lf", &painted, &laidOut, &stall, &peak) ==
            4) {
            figures.painted.push_back(painted * 1000);
            figures.laidOut.push_back(laidOut * 1000);
            figures.stall.push_back(stall * 1000);
            figures.peak = std::max(figures.peak, peak);
        }
    }
    std::sort(figures.painted.begin(), figures.painted.end());
    std::sort(figures.laidOut.begin(), figures.laidOut.end());
    std::sort(figures.stall.begin(), figures.stall.end());
    return figures;
}

void Report(const char *what, std::size_t units, const Figures &figures)
{
    if (figures.timedOutAfterMs != 0) {
        std::printf("%-28s %9zu  not done after %lu s\n", what, units,
                    static_cast<unsigned long>(figures.timedOutAfterMs / 1000));
        return;
    }
    if (figures.painted.empty()) {
        std::printf("%-28s %9zu  failed\n", what, units);
        return;
    }
    const std::size_t middle = figures.painted.size() / 2;
    std::printf("%-28s %9zu %9.1f ms %9.1f ms %9.1f ms %6.0f MB  painted %.1f-%.1f ms\n", what,
                units, figures.painted[middle], figures.laidOut[middle], figures.stall[middle],
                figures.peak, figures.painted.front(), figures.painted.back());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 3 && arguments[0] == "--measure")
        return Measure(arguments[1], std::strtoull(arguments[2].c_str(), nullptr, 10));

    int repeats = 5;
    std::size_t editLimit = 100000;
    while (arguments.size() >= 2 && arguments[0].rfind("--", 0) == 0) {
        if (arguments[0] == "--repeat")
            repeats = std::max(1, std::atoi(arguments[1].c_str()));
        else if (arguments[0] == "--edit-up-to")
            editLimit = std::strtoull(arguments[1].c_str(), nullptr, 10);
        else
            break;
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    std::vector<std::size_t> sizes;
    for (const std::string &units : arguments)
        sizes.push_back(std::strtoull(units.c_str(), nullptr, 10));
    if (sizes.empty())
        sizes = {10000, 30000, 100000, 1000000, 10000000};

    std::printf("%-28s %9s %12s %12s %12s %9s\n", "what", "units", "to painted", "laid out",
                "stalled", "peak");
    for (const std::size_t units : sizes) {
        if (units >= 100000)
            Report("generate, the window's box", units, Repeat("window", units, repeats));
        if (units <= editLimit)
            Report("generate, the edit control", units,
                   Repeat("edit", units, units >= 100000 ? 1 : repeats));
    }
    for (const std::size_t units : sizes) {
        if (units == 10000000)
            Report("a key typed into the output", units, Repeat("typing", units, repeats));
    }
    for (const std::size_t units : sizes) {
        if (units == 1000000 || units == 10000000)
            Report("text into the input box", units, Repeat("input", units, repeats));
        if (units <= editLimit)
            Report("text into an edit control", units,
                   Repeat("input-edit", units, units >= 100000 ? 1 : repeats));
        else if (units == 1000000)
            Report("text into an edit control", units, Repeat("input-edit", units, 1, 120000));
    }
    return 0;
}
