// What varnelo-cli needs from the operating system, one implementation per
// system (Platform_posix.cpp, Platform_win.cpp). Names, arguments and messages
// are UTF-8 on every system; the bytes of files and pipes pass through as they
// are, never translated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnelo::cli::platform {

// Readies the process before anything is read or written: a closed pipe ends
// it as it ends any tool there, and no C runtime stream translates bytes. A
// standard stream the program was started without stays unusable (reading or
// writing it fails), and none of the program's own files can take its place.
// Whatever ends the process early removes the temporary file of
// CreateTemporaryBeside: on POSIX every signal whose default action ends a
// process, which then ends it as usual; on Windows Ctrl+C, Ctrl+Break, closing
// the console and termination.
void PrepareProcess();

// The program's arguments in UTF-8, its own name first.
std::vector<std::string> Arguments(int argc, char **argv);

// An open file, device, pipe or standard stream. A standard stream is never
// closed; anything else is closed when Close is called or the File goes.
// Failures set problem to the system's description, without the name.
class File {
public:
    File();
    File(File &&other) noexcept;
    File &operator=(File &&other) noexcept;
    ~File();

    static File StandardInput();
    static File StandardOutput();

    static bool OpenForReading(const std::string &path, File &file, std::string &problem);
    // An existing device or pipe, written to in place.
    static bool OpenForWriting(const std::string &path, File &file, std::string &problem);
    // A new, uniquely named file in target's directory with target's permissions
    // (or the usual ones for a new file); temporaryPath is set to its name. It
    // keeps target's owner and group where this process may give them; a
    // set-user-ID or set-group-ID bit is dropped where they cannot be kept, and
    // permissions that cannot be kept are a failure. Until MoveIntoPlace or
    // RemoveFile, an interruption removes it (see PrepareProcess).
    static bool CreateTemporaryBeside(const std::string &target, File &file,
                                      std::string &temporaryPath, std::string &problem);

    // Reads up to buffer.size() bytes; got is 0 at the end.
    bool Read(std::span<std::uint8_t> buffer, std::size_t &got, std::string &problem);
    // Writes every byte. A reader that has gone away ends the process quietly,
    // as a closed pipe ends any tool on that system (SIGPIPE; on Windows,
    // status 1). A console is given characters, converted from UTF-8.
    bool WriteAll(std::string_view bytes, std::string &problem);
    // A write by anyone but root clears a file's set-ID bits: a temporary file
    // of CreateTemporaryBeside gets its permissions again once it is written.
    bool RestorePermissions(std::string &problem);
    // A temporary file of CreateTemporaryBeside is otherwise deleted when it
    // is closed (on Windows, so that no termination can leave it behind).
    bool KeepWhenClosed(std::string &problem);
    bool FlushToDisk(std::string &problem);
    bool Close(std::string &problem);

    // The size when this is a regular file.
    std::optional<std::uint64_t> RegularFileSize() const;
    // Whether this is a terminal (on Windows, a console).
    bool IsTerminal() const;

    struct State;

private:
    explicit File(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

enum class PathKind { Missing, RegularFile, Directory, Other }; // Other: a device or a pipe

struct PathInfo {
    PathKind kind = PathKind::Missing; // also when it cannot be looked at
    std::uint64_t size = 0;            // for a regular file
};

PathInfo Inspect(const std::string &path);

// The file that path names once the symbolic links at its end are followed,
// named in the directory of the last link, so that it can be replaced there;
// path itself when it is no link or does not exist. Fails on a loop of links.
bool FollowLinks(const std::string &path, std::string &target, std::string &problem);

// Whether path names the very file or device that standard output is open on.
bool IsStandardOutput(const std::string &path);

// Whether this process may write to the existing file at path; problem says
// why not (a read-only file, one of another user's, a read-only file system).
bool MayWrite(const std::string &path, std::string &problem);

// Puts from in to's place in one step, replacing to.
bool MoveIntoPlace(const std::string &from, const std::string &to, std::string &problem);
void RemoveFile(const std::string &path);

// Ends the process at once with status, as an interruption does: the
// temporary file of CreateTemporaryBeside goes with it.
[[noreturn]] void EndAtOnce(int status);

// Standard error, for messages and the progress line.
bool StandardErrorIsTerminal();
void WriteToStandardError(std::string_view text);
// Blanks a status line of width characters, leaving the cursor at its start.
void EraseStatusLine(std::size_t width);

} // namespace varnelo::cli::platform
