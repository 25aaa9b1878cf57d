// The test process runner on Windows: CreateProcessW with anonymous pipes,
// UTF-16 only at the system boundary, and one thread per stream so that no
// pipe can fill up while another is being waited on.
#include "tests/support/ChildProcess.h"

#include "wintext/WideText.h"

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <thread>

namespace varnelo::test {
namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// What Kill and a timeout end a child with: an exception-like code, so that
// the result reads as not a normal exit.
constexpr UINT kKilledCode = 0xC000013A;

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() { Close(); }
    Handle(Handle &&other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle &operator=(Handle &&other) noexcept
    {
        if (this != &other) {
            Close();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    HANDLE Get() const { return handle_; }
    bool IsOpen() const { return handle_ != nullptr; }
    void Close()
    {
        if (handle_ != nullptr)
            CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

using win::Widen;

// One argument as the C runtime splits the command line again: quoted when it
// holds a blank or a quote, backslashes doubled only before a quote.
void AppendQuoted(std::wstring &line, const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(unit == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += unit;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

std::wstring CommandLine(const std::string &program, const std::vector<std::string> &arguments)
{
    // The program's name is read up to the closing quote, without escapes.
    std::wstring line = L"\"" + Widen(program) + L"\"";
    for (const std::string &argument : arguments) {
        line += L' ';
        AppendQuoted(line, Widen(argument));
    }
    return line;
}

bool SameName(std::wstring_view a, std::wstring_view b)
{
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The inherited environment with the changes, as CreateProcessW takes it.
std::wstring EnvironmentBlock(const Environment &changes)
{
    std::vector<std::wstring> names, entries;
    for (const auto &change : changes)
        names.push_back(Widen(change.first));
    wchar_t *inherited = GetEnvironmentStringsW();
    for (const wchar_t *entry = inherited; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        // A name may begin with '=' (the current directory of each drive).
        const std::wstring_view name = text.substr(0, text.find(L'=', 1));
        bool changed = false;
        for (const std::wstring &other : names)
            changed = changed || SameName(name, other);
        if (!changed)
            entries.emplace_back(text);
    }
    FreeEnvironmentStringsW(inherited);
    for (const auto &[name, value] : changes)
        entries.push_back(Widen(name) + L'=' + Widen(value));
    std::wstring block;
    for (const std::wstring &entry : entries) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// A pipe whose child end is inheritable and whose parent end is not.
bool MakePipe(Handle &parentEnd, Handle &childEnd, bool childReads)
{
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        return false;
    parentEnd = Handle(childReads ? writeEnd : readEnd);
    childEnd = Handle(childReads ? readEnd : writeEnd);
    return SetHandleInformation(parentEnd.Get(), HANDLE_FLAG_INHERIT, 0) != 0;
}

// An inheritable copy of this process's standard error, or none.
Handle InheritableStandardError()
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE copy = nullptr;
    if (error == nullptr || error == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), error, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return {};
    return Handle(copy);
}

std::string SystemMessage(DWORD code)
{
    return "error " + std::to_string(code);
}

// Starts the child with exactly the given standard handles inherited (where
// the system honours a handle list; everywhere, no other runner's pipe ends,
// since launches are one at a time).
Handle Start(const std::string &program, const std::vector<std::string> &arguments,
             const Environment &environment, HANDLE input, HANDLE output, HANDLE error,
             const std::string &workingDirectory, std::string &failure)
{
    std::wstring commandLine = CommandLine(program, arguments);
    const std::wstring directory = Widen(workingDirectory);
    std::wstring block = EnvironmentBlock(environment);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = error;

    std::vector<HANDLE> inherited;
    for (const HANDLE handle : {input, output, error}) {
        if (handle != nullptr &&
            std::find(inherited.begin(), inherited.end(), handle) == inherited.end())
            inherited.push_back(handle);
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    const bool listed =
        InitializeProcThreadAttributeList(list, 1, 0, &size) &&
        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                  inherited.size() * sizeof(HANDLE), nullptr, nullptr);
    if (listed)
        startup.lpAttributeList = list;

    PROCESS_INFORMATION started{};
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
    // Wine now and then refuses a start with ERROR_INTERNAL_ERROR while other
    // tests start their processes; that one is tried again after a pause.
    BOOL ok = FALSE;
    DWORD code = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        ok = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags,
                            block.data(), directory.empty() ? nullptr : directory.c_str(),
                            &startup.StartupInfo, &started);
        code = GetLastError();
        if (ok || code != ERROR_INTERNAL_ERROR)
            break;
        Sleep(100u << attempt);
    }
    if (listed)
        DeleteProcThreadAttributeList(list);
    if (!ok) {
        failure = "cannot start " + program + ": " + SystemMessage(code);
        return {};
    }
    CloseHandle(started.hThread);
    return Handle(started.hProcess);
}

enum class Input { Piped, Closed };
enum class Error { Piped, Inherited };

struct Launched {
    Handle process;
    Handle input, output, error; // the parent's ends
    std::string failure;
};

Launched Launch(const std::string &program, const std::vector<std::string> &arguments,
                const Environment &environment, Input input, Error error,
                const std::string &workingDirectory = {})
{
    // One launch at a time: an inheritable pipe end must reach only its child.
    static std::mutex launching;
    const std::lock_guard lock(launching);
    Launched launched;
    Handle childInput, childOutput, childError;
    if ((input == Input::Piped && !MakePipe(launched.input, childInput, true)) ||
        !MakePipe(launched.output, childOutput, false) ||
        (error == Error::Piped && !MakePipe(launched.error, childError, false))) {
        launched.failure = "pipe: " + SystemMessage(GetLastError());
        return launched;
    }
    if (error == Error::Inherited)
        childError = InheritableStandardError();
    launched.process = Start(program, arguments, environment, childInput.Get(), childOutput.Get(),
                             childError.Get(), workingDirectory, launched.failure);
    return launched;
}

void Decode(HANDLE process, ProcessResult &result)
{
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code))
        return;
    result.exitCode = static_cast<int>(code);
    // Exception codes (access violation, stack overrun, a killed process) have
    // both top bits set; a program never exits with one on purpose.
    result.crashed = (code & 0xC0000000u) == 0xC0000000u;
}

// Waits for the end until timeout; kills the process if it is still running.
bool WaitOrKill(HANDLE process, int timeoutMs)
{
    if (WaitForSingleObject(process, static_cast<DWORD>(std::max(timeoutMs, 0))) == WAIT_OBJECT_0)
        return true;
    TerminateProcess(process, kKilledCode);
    WaitForSingleObject(process, INFINITE);
    return false;
}

bool WriteAll(HANDLE handle, const char *data, std::size_t size)
{
    while (size > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, data, piece, &written, nullptr))
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Reads into text until the end of the stream or until text holds limit bytes.
void ReadUntilEnd(HANDLE handle, std::string &text, std::size_t limit)
{
    char buffer[65536];
    DWORD got = 0;
    while (text.size() < limit && ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    if (text.size() > limit)
        text.resize(limit);
}

} // namespace

ProcessResult RunProcess(const std::string &program, const std::vector<std::string> &arguments,
                         const ProcessOptions &options)
{
    ProcessResult result;
    Launched child = Launch(program, arguments, options.environment,
                            options.closedStandardInput ? Input::Closed : Input::Piped,
                            Error::Piped, options.workingDirectory);
    if (!child.process.IsOpen()) {
        result.err = child.failure;
        return result;
    }
    std::thread writer([&] {
        const std::string &input = options.input;
        const std::size_t piece = options.writePiece > 0 ? options.writePiece : input.size();
        for (std::size_t at = 0; at < input.size() && child.input.IsOpen(); at += piece) {
            if (!WriteAll(child.input.Get(), input.data() + at, std::min(piece, input.size() - at)))
                break; // the child stopped reading
        }
        child.input.Close();
    });
    std::thread errorReader([&] { ReadUntilEnd(child.error.Get(), result.err, SIZE_MAX); });
    std::thread outputReader([&] {
        ReadUntilEnd(child.output.Get(), result.out, options.closeOutputAfter);
        child.output.Close();
    });
    result.timedOut = !WaitOrKill(child.process.Get(), options.timeoutMs);
    writer.join();
    errorReader.join();
    outputReader.join();
    Decode(child.process.Get(), result);
    return result;
}

struct ChildProcess::State {
    Handle process, input, output;
    std::thread reader;
    std::mutex mutex;
    std::condition_variable changed;
    std::string pending; // read from its output, not yet taken by ReadLine
    bool ended = false;
    bool reaped = false;

    void Finish()
    {
        if (process.IsOpen() && !reaped) {
            TerminateProcess(process.Get(), kKilledCode);
            WaitForSingleObject(process.Get(), INFINITE);
        }
        if (reader.joinable())
            reader.join();
        reaped = true;
    }
};

ChildProcess::ChildProcess(const std::string &program, const std::vector<std::string> &arguments,
                           const std::vector<std::pair<std::string, std::string>> &environment)
    : state_(std::make_unique<State>())
{
    Launched child = Launch(program, arguments, environment, Input::Piped, Error::Inherited);
    if (!child.process.IsOpen())
        return;
    state_->process = std::move(child.process);
    state_->input = std::move(child.input);
    state_->output = std::move(child.output);
    state_->reader = std::thread([state = state_.get()] {
        char buffer[65536];
        DWORD got = 0;
        while (ReadFile(state->output.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
            const std::lock_guard lock(state->mutex);
            state->pending.append(buffer, got);
            state->changed.notify_all();
        }
        const std::lock_guard lock(state->mutex);
        state->ended = true;
        state->changed.notify_all();
    });
}

ChildProcess::~ChildProcess()
{
    state_->Finish();
}

bool ChildProcess::Started() const
{
    return state_->process.IsOpen();
}

std::optional<std::string> ChildProcess::ReadLine(int timeoutMs)
{
    std::unique_lock lock(state_->mutex);
    std::string &pending = state_->pending;
    state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return state_->ended || pending.find('\n') != std::string::npos;
    });
    const std::size_t end = pending.find('\n');
    if (end == std::string::npos) {
        if (!state_->ended || pending.empty())
            return std::nullopt;
        return std::exchange(pending, {});
    }
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

bool ChildProcess::Write(std::string_view bytes)
{
    return state_->input.IsOpen() && WriteAll(state_->input.Get(), bytes.data(), bytes.size());
}

void ChildProcess::CloseInput()
{
    state_->input.Close();
}

void ChildProcess::Kill()
{
    if (state_->process.IsOpen() && !state_->reaped)
        TerminateProcess(state_->process.Get(), kKilledCode);
}

ProcessResult ChildProcess::Wait(int timeoutMs)
{
    ProcessResult result;
    if (!state_->process.IsOpen() || state_->reaped)
        return result;
    CloseInput();
    result.timedOut = !WaitOrKill(state_->process.Get(), timeoutMs);
    state_->reaped = true;
    if (state_->reader.joinable())
        state_->reader.join();
    Decode(state_->process.Get(), result);
    result.out = std::exchange(state_->pending, {});
    return result;
}

} // namespace varnelo::test
