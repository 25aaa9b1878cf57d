#include "cli/Platform.h"

#include "cli/Translation.h"

#include "interleave/Utf8.h"
#include "wintext/WideText.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <io.h>

namespace varnelo::cli::platform {

struct File::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool owned = false;
    bool closed = false; // a standard stream the program was started without
    // A console takes and gives characters, not bytes: text goes through its
    // UTF-16 calls, whatever its code page.
    bool console = false;
    std::string unread;        // console input converted but not yet handed out
    wchar_t heldSurrogate = 0; // console input: the first half of a pair whose second is to come
    bool ended = false;        // console input: the user typed Ctrl+Z
    std::string unwritten;     // console output: the start of a character cut between writes

    State(HANDLE h, bool ownsIt) : handle(h), owned(ownsIt)
    {
        DWORD mode = 0;
        console = GetConsoleMode(h, &mode) != 0;
    }
    State(const State &) = delete;
    State &operator=(const State &) = delete;
    ~State()
    {
        if (owned)
            CloseHandle(handle);
    }
};

namespace {

// The most a single Win32 read or write is asked for.
DWORD PieceSize(std::size_t size)
{
    return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
}

using win::Narrow;
using win::Widen;

// The system's words for an error, in the user's language, as one short phrase.
std::string Describe(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring_view message(text, text ? length : 0);
    while (!message.empty() && (message.back() == L'.' || message.back() == L'\u3002' ||
                                iswspace(static_cast<wint_t>(message.back()))))
        message.remove_suffix(1);
    std::string phrase = Narrow(message);
    if (text)
        LocalFree(text);
    return phrase.empty() ? Fill(Tr("error %1"), {std::to_string(code)}) : phrase;
}

std::string LastProblem()
{
    return Describe(GetLastError());
}

std::wstring FullPath(const std::wstring &path)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
        return path;
    full.resize(length);
    return full;
}

// NUL, CON, COM1 and the like, and anything named in the device namespace
// (\\.\pipe\…), come out of GetFullPathNameW as \\.\NAME.
bool IsDevice(const std::wstring &path)
{
    return FullPath(path).starts_with(LR"(\\.\)");
}

bool IsDirectory(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The length of text less a character cut off at its end.
std::size_t WholeCharacters(std::string_view text)
{
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<std::uint8_t>(text[text.size() - back]);
        if ((byte & 0xC0) != 0x80)
            return Utf8SequenceLength(byte) > back ? text.size() - back : text.size();
    }
    return text.size();
}

bool WriteConsoleText(HANDLE console, std::wstring_view text)
{
    // Old consoles refuse long writes; a piece never ends inside a surrogate pair.
    constexpr std::size_t kPiece = 8192;
    while (!text.empty()) {
        std::size_t piece = std::min(text.size(), kPiece);
        if (piece < text.size() && IS_HIGH_SURROGATE(text[piece - 1]))
            --piece;
        DWORD written = 0;
        if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(piece), &written, nullptr) ||
            written == 0)
            return false;
        text.remove_prefix(written);
    }
    return true;
}

bool ReadConsoleText(File::State &state, std::span<std::uint8_t> buffer, std::size_t &got,
                     std::string &problem)
{
    while (state.unread.empty() && !state.ended) {
        std::array<wchar_t, 4096> units{};
        std::size_t count = 0;
        if (state.heldSurrogate != 0) {
            units[count++] = state.heldSurrogate;
            state.heldSurrogate = 0;
        }
        DWORD read = 0;
        if (!ReadConsoleW(state.handle, units.data() + count,
                          static_cast<DWORD>(units.size() - count), &read, nullptr)) {
            problem = LastProblem();
            return false;
        }
        // Ctrl+Z at the start of a line ends typed input, as in every console program.
        if (read == 0 || units[count] == 0x1A) {
            state.ended = true;
            break;
        }
        count += read;
        if (IS_HIGH_SURROGATE(units[count - 1]))
            state.heldSurrogate = units[--count];
        state.unread += Narrow({units.data(), count});
    }
    got = std::min(buffer.size(), state.unread.size());
    std::memcpy(buffer.data(), state.unread.data(), got);
    state.unread.erase(0, got);
    return true;
}

// Standard handles that were missing when the program started.
bool inputStartedClosed = false;
bool outputStartedClosed = false;

bool IsMissing(HANDLE handle)
{
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

// The temporary file that an interruption removes. The console's handler runs
// on a thread of its own; the lock keeps it and the renaming apart.
SRWLOCK pendingLock = SRWLOCK_INIT;
std::wstring pendingTemporary;

BOOL WINAPI RemovePendingTemporary(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
        event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT)
        return FALSE;
    // Never released: nothing is put in place once the process is ending. The
    // file is open with FILE_SHARE_DELETE, so it goes when its handle does.
    AcquireSRWLockExclusive(&pendingLock);
    if (!pendingTemporary.empty())
        DeleteFileW(pendingTemporary.c_str());
    return FALSE; // the default handler ends the process as usual
}

// Whether closing the last handle to the file deletes it.
bool MarkForDeletion(HANDLE handle, bool deleted)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// The attributes of the file at path, or INVALID_FILE_ATTRIBUTES.
DWORD AttributesOf(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str());
}

char RandomLetter(std::uint64_t &state)
{
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    state += 0x9E3779B97F4A7C15ULL; // splitmix64
    std::uint64_t mixed = state;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
    mixed ^= mixed >> 31;
    return kLetters[mixed % (sizeof kLetters - 1)];
}

} // namespace

void PrepareProcess()
{
    // No dialog boxes for a drive without a disc: a failure is reported as text.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // The C runtime's streams (the help text) write LF, as on every other system.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A missing standard handle is not replaced by another file here, but
    // reading or writing it must fail rather than look like an empty input.
    inputStartedClosed = IsMissing(GetStdHandle(STD_INPUT_HANDLE));
    outputStartedClosed = IsMissing(GetStdHandle(STD_OUTPUT_HANDLE));
    SetConsoleCtrlHandler(RemovePendingTemporary, TRUE);
}

std::vector<std::string> Arguments(int argc, char **argv)
{
    // argv is in the ANSI code page; the command line itself is UTF-16.
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

File::File() = default;
File::File(std::unique_ptr<State> state) : state_(std::move(state)) {}
File::File(File &&other) noexcept = default;
File &File::operator=(File &&other) noexcept = default;
File::~File() = default;

File File::StandardInput()
{
    auto state = std::make_unique<State>(GetStdHandle(STD_INPUT_HANDLE), false);
    state->closed = inputStartedClosed;
    return File(std::move(state));
}

File File::StandardOutput()
{
    auto state = std::make_unique<State>(GetStdHandle(STD_OUTPUT_HANDLE), false);
    state->closed = outputStartedClosed;
    return File(std::move(state));
}

bool File::OpenForReading(const std::string &path, File &file, std::string &problem)
{
    const std::wstring name = Widen(path);
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        problem = IsDirectory(name) ? Tr("Is a directory") : Describe(code);
        return false;
    }
    file = File(std::make_unique<State>(handle, true));
    return true;
}

bool File::OpenForWriting(const std::string &path, File &file, std::string &problem)
{
    const HANDLE handle =
        CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        problem = LastProblem();
        return false;
    }
    file = File(std::make_unique<State>(handle, true));
    return true;
}

bool File::CreateTemporaryBeside(const std::string &target, File &file, std::string &temporaryPath,
                                 std::string &problem)
{
    const std::wstring full = FullPath(Widen(target));
    const std::size_t separator = full.find_last_of(L"\\/");
    const std::wstring stem =
        full.substr(0, separator + 1) + L"." + full.substr(separator + 1) + L".";
    // The replacement keeps the attributes that make the old file what it is;
    // a read-only one is refused when it is replaced, as it should be.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD existing = AttributesOf(full);
    const DWORD kept = existing == INVALID_FILE_ATTRIBUTES ? 0 : existing & kKept;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    std::uint64_t random =
        static_cast<std::uint64_t>(now.QuadPart) ^ (std::uint64_t{GetCurrentProcessId()} << 32);
    DWORD code = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && code == ERROR_FILE_EXISTS; ++attempt) {
        std::wstring name = stem;
        for (int i = 0; i < 6; ++i)
            name += static_cast<wchar_t>(RandomLetter(random));
        AcquireSRWLockExclusive(&pendingLock);
        // Deletable while open, so that an interruption can remove it; and
        // marked for deletion until it is kept, so that it goes with its
        // handle however the process ends (TerminateProcess, a signal under
        // Wine, a crash) without a handler that gets to run.
        HANDLE handle =
            CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, kept ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
        code = GetLastError();
        if (handle != INVALID_HANDLE_VALUE && !MarkForDeletion(handle, true)) {
            code = GetLastError();
            CloseHandle(handle);
            DeleteFileW(name.c_str());
            handle = INVALID_HANDLE_VALUE;
        }
        if (handle != INVALID_HANDLE_VALUE)
            pendingTemporary = name;
        ReleaseSRWLockExclusive(&pendingLock);
        if (handle != INVALID_HANDLE_VALUE) {
            file = File(std::make_unique<State>(handle, true));
            temporaryPath = Narrow(name);
            return true;
        }
        if (code == ERROR_ALREADY_EXISTS)
            code = ERROR_FILE_EXISTS;
    }
    problem = Describe(code);
    return false;
}

bool File::Read(std::span<std::uint8_t> buffer, std::size_t &got, std::string &problem)
{
    if (state_->closed) {
        problem = Describe(ERROR_INVALID_HANDLE);
        return false;
    }
    if (state_->console)
        return ReadConsoleText(*state_, buffer, got, problem);
    DWORD read = 0;
    if (!ReadFile(state_->handle, buffer.data(), PieceSize(buffer.size()), &read, nullptr)) {
        const DWORD code = GetLastError();
        if (code != ERROR_BROKEN_PIPE && code != ERROR_HANDLE_EOF) {
            problem = Describe(code);
            return false;
        }
        read = 0; // the writer of the pipe has finished
    }
    got = read;
    return true;
}

bool File::WriteAll(std::string_view bytes, std::string &problem)
{
    if (state_->closed) {
        problem = Describe(ERROR_INVALID_HANDLE);
        return false;
    }
    if (state_->console) {
        std::string &text = state_->unwritten;
        text.append(bytes);
        const std::size_t whole = WholeCharacters(text);
        const bool written =
            WriteConsoleText(state_->handle, Widen(std::string_view(text).substr(0, whole)));
        text.erase(0, whole);
        if (!written)
            problem = LastProblem();
        return written;
    }
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(state_->handle, bytes.data(), PieceSize(bytes.size()), &written, nullptr)) {
            const DWORD code = GetLastError();
            // The reader has gone: end quietly with the status of a failed write,
            // as SIGPIPE ends a tool elsewhere.
            if (code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE ||
                code == ERROR_PIPE_NOT_CONNECTED)
                ExitProcess(1);
            problem = Describe(code);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool File::RestorePermissions(std::string &)
{
    return true; // the attributes were given when the file was created
}

bool File::KeepWhenClosed(std::string &problem)
{
    if (!MarkForDeletion(state_->handle, false)) {
        problem = LastProblem();
        return false;
    }
    return true;
}

bool File::FlushToDisk(std::string &problem)
{
    if (!FlushFileBuffers(state_->handle)) {
        problem = LastProblem();
        return false;
    }
    return true;
}

bool File::Close(std::string &problem)
{
    if (!state_)
        return true;
    const std::unique_ptr<State> state = std::move(state_);
    if (!state->owned)
        return true;
    state->owned = false;
    if (!CloseHandle(state->handle)) {
        problem = LastProblem();
        return false;
    }
    return true;
}

std::optional<std::uint64_t> File::RegularFileSize() const
{
    LARGE_INTEGER size{};
    if (GetFileType(state_->handle) != FILE_TYPE_DISK || !GetFileSizeEx(state_->handle, &size))
        return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool File::IsTerminal() const
{
    return state_->console;
}

PathInfo Inspect(const std::string &path)
{
    const std::wstring name = Widen(path);
    if (IsDevice(name))
        return {PathKind::Other, 0};
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data))
        return {};
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return {PathKind::Directory, 0};
    return {PathKind::RegularFile, (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow};
}

bool FollowLinks(const std::string &path, std::string &target, std::string &problem)
{
    // What the system opens under that name is the file to replace; a name
    // that opens nothing is made as it is.
    const HANDLE handle =
        CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_CANT_RESOLVE_FILENAME) { // a loop of links
            problem = Describe(code);
            return false;
        }
        target = path;
        return true;
    }
    std::wstring resolved(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, resolved.data(),
                                             static_cast<DWORD>(resolved.size()), VOLUME_NAME_DOS);
    if (length >= resolved.size()) {
        resolved.resize(length);
        length = GetFinalPathNameByHandleW(handle, resolved.data(),
                                           static_cast<DWORD>(resolved.size()), VOLUME_NAME_DOS);
    }
    CloseHandle(handle);
    if (length == 0 || length >= resolved.size()) {
        target = path;
        return true;
    }
    resolved.resize(length);
    // \\?\C:\… as a plain path, \\?\UNC\server\… as \\server\….
    if (resolved.starts_with(LR"(\\?\UNC\)"))
        resolved = LR"(\\)" + resolved.substr(8);
    else if (resolved.starts_with(LR"(\\?\)"))
        resolved = resolved.substr(4);
    target = Narrow(resolved);
    return true;
}

bool IsStandardOutput(const std::string &path)
{
    if (outputStartedClosed)
        return false;
    BY_HANDLE_FILE_INFORMATION output{};
    BY_HANDLE_FILE_INFORMATION named{};
    const HANDLE standardOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    if (GetFileType(standardOutput) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(standardOutput, &output))
        return false;
    const HANDLE handle =
        CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = GetFileInformationByHandle(handle, &named) != 0;
    CloseHandle(handle);
    return known && named.dwVolumeSerialNumber == output.dwVolumeSerialNumber &&
           named.nFileIndexHigh == output.nFileIndexHigh &&
           named.nFileIndexLow == output.nFileIndexLow;
}

bool MayWrite(const std::string &path, std::string &problem)
{
    // Replacing a file by renaming over it ignores its read-only attribute
    // (and Wine lets it), so it is looked at here.
    const DWORD attributes = AttributesOf(Widen(path));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        problem = Tr("the file is read-only");
        return false;
    }
    return true;
}

bool MoveIntoPlace(const std::string &from, const std::string &to, std::string &problem)
{
    const std::wstring source = Widen(from);
    AcquireSRWLockExclusive(&pendingLock);
    const bool moved = MoveFileExW(source.c_str(), Widen(to).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved)
        problem = LastProblem();
    else if (source == pendingTemporary)
        pendingTemporary.clear();
    ReleaseSRWLockExclusive(&pendingLock);
    return moved;
}

void RemoveFile(const std::string &path)
{
    const std::wstring name = Widen(path);
    AcquireSRWLockExclusive(&pendingLock);
    DeleteFileW(name.c_str());
    if (name == pendingTemporary)
        pendingTemporary.clear();
    ReleaseSRWLockExclusive(&pendingLock);
}

void EndAtOnce(int status)
{
    // Never released, as in an interruption. The temporary file is marked for
    // deletion until it is kept, so it goes with the process's handles.
    AcquireSRWLockExclusive(&pendingLock);
    ExitProcess(static_cast<UINT>(status));
}

bool StandardErrorIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void WriteToStandardError(std::string_view text)
{
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        WriteConsoleText(handle, Widen(text));
        return;
    }
    while (!text.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data(), PieceSize(text.size()), &written, nullptr))
            return;
        text.remove_prefix(written);
    }
}

void EraseStatusLine(std::size_t width)
{
    // The console may not know terminal escapes: overwrite the line with spaces.
    std::string blank(width + 2, ' ');
    blank.front() = blank.back() = '\r';
    WriteToStandardError(blank);
}

} // namespace varnelo::cli::platform
