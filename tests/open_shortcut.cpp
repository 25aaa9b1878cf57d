// Opens a shortcut (.lnk) as the shell does, for the installer test: reads it
// through IShellLink, prints where it points, checks that the target exists,
// starts the target with the shortcut's arguments and folder, waits for the
// started program's window, closes that window and reports how the program
// ended. The program never outlives this one. (Wine's ShellExecuteEx on a .lnk
// gives no handle of the program it starts, so the shell is not asked.)
// Usage: open_shortcut.exe [/target-only] LINK
// /target-only stops after checking the target. Exit 0 when all went well.
#include "tests/support/Unicode.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

using namespace varnelo::test;

namespace {

void Say(const std::string &line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

int Fail(const std::string &why)
{
    Say("FAIL: " + why);
    return 1;
}

std::string Utf8(const std::wstring &wide)
{
    return PathToUtf8(std::filesystem::path(wide));
}

struct Shortcut {
    std::wstring target; // empty when the shortcut could not be read
    std::wstring arguments;
    std::wstring folder;
};

Shortcut Read(const std::wstring &link)
{
    IShellLinkW *shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(&shellLink))))
        return {};
    Shortcut shortcut;
    IPersistFile *file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
        wchar_t path[MAX_PATH] = {};
        wchar_t arguments[1024] = {};
        wchar_t folder[MAX_PATH] = {};
        if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
            shellLink->GetPath(path, MAX_PATH, nullptr, 0) == S_OK) {
            shortcut.target = path;
            if (SUCCEEDED(shellLink->GetArguments(arguments, 1024)))
                shortcut.arguments = arguments;
            if (SUCCEEDED(shellLink->GetWorkingDirectory(folder, MAX_PATH)))
                shortcut.folder = folder;
        }
        file->Release();
    }
    shellLink->Release();
    return shortcut;
}

struct Search {
    DWORD process;
    HWND window;
};

// A visible top-level window of the process, or none yet.
HWND WindowOf(DWORD process)
{
    Search search{process, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto *found = reinterpret_cast<Search *>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != found->process || !IsWindowVisible(window))
                return TRUE;
            found->window = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.window;
}

int Open(const std::wstring &link, bool launch)
{
    const Shortcut shortcut = Read(link);
    if (shortcut.target.empty())
        return Fail("the shortcut could not be read");
    Say("target: " + Utf8(shortcut.target));
    const DWORD attributes = GetFileAttributesW(shortcut.target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail("the target does not exist");
    if (!launch)
        return 0;

    std::wstring commandLine = L"\"" + shortcut.target + L"\"";
    if (!shortcut.arguments.empty())
        commandLine += L" " + shortcut.arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(shortcut.target.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, shortcut.folder.empty() ? nullptr : shortcut.folder.c_str(),
                        &startup, &started))
        return Fail("the shortcut's program could not be started");
    CloseHandle(started.hThread);
    const HANDLE program = started.hProcess;
    const DWORD process = started.dwProcessId;

    HWND window = nullptr;
    for (int waited = 0; !window && waited < 60000; waited += 100) {
        if (WaitForSingleObject(program, 100) == WAIT_OBJECT_0)
            break;
        window = WindowOf(process);
    }
    int result = 0;
    if (window) {
        wchar_t caption[128] = {};
        GetWindowTextW(window, caption, 128);
        Say("window: " + Utf8(caption));
        PostMessageW(window, WM_CLOSE, 0, 0);
    } else {
        result = Fail("the program showed no window");
    }
    if (WaitForSingleObject(program, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(program, 1);
        WaitForSingleObject(program, 10000);
        result = Fail("the program did not end when its window was closed");
    }
    DWORD exitCode = 1;
    GetExitCodeProcess(program, &exitCode);
    CloseHandle(program);
    Say("exit: " + std::to_string(exitCode));
    return exitCode == 0 ? result : 1;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const bool targetOnly = argc == 3 && std::wstring(argv[1]) == L"/target-only";
    if (argc != 2 && !targetOnly)
        return Fail("usage: open_shortcut [/target-only] LINK");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int result = Open(argv[argc - 1], !targetOnly);
    CoUninitialize();
    return result;
}
