#include "cli/Platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnelo::cli::platform {

struct File::State {
    int fd = -1;
    bool owned = false;

    State(int descriptor, bool ownsIt) : fd(descriptor), owned(ownsIt) {}
    State(const State &) = delete;
    State &operator=(const State &) = delete;
    ~State()
    {
        if (owned)
            close(fd);
    }
};

namespace {

std::string Problem()
{
    return std::strerror(errno);
}

mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

void PrepareProcess()
{
    // A closed pipe ends the program as it ends any standard tool.
    std::signal(SIGPIPE, SIG_DFL);
}

std::vector<std::string> Arguments(int argc, char **argv)
{
    return {argv, argv + argc};
}

File::File() = default;
File::File(std::unique_ptr<State> state) : state_(std::move(state)) {}
File::File(File &&other) noexcept = default;
File &File::operator=(File &&other) noexcept = default;
File::~File() = default;

File File::StandardInput()
{
    return File(std::make_unique<State>(STDIN_FILENO, false));
}

File File::StandardOutput()
{
    return File(std::make_unique<State>(STDOUT_FILENO, false));
}

bool File::OpenForReading(const std::string &path, File &file, std::string &problem)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = Problem();
        return false;
    }
    file = File(std::make_unique<State>(fd, true));
    return true;
}

bool File::OpenForWriting(const std::string &path, File &file, std::string &problem)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = Problem();
        return false;
    }
    file = File(std::make_unique<State>(fd, true));
    return true;
}

bool File::CreateTemporaryBeside(const std::string &target, File &file, std::string &temporaryPath,
                                 std::string &problem)
{
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    std::string pattern = directory + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        problem = Problem();
        return false;
    }
    fchmod(fd, exists ? (existing.st_mode & 07777) : NewFileMode());
    file = File(std::make_unique<State>(fd, true));
    temporaryPath = pattern;
    return true;
}

bool File::Read(std::span<std::uint8_t> buffer, std::size_t &got, std::string &problem)
{
    for (;;) {
        const ssize_t count = read(state_->fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            problem = Problem();
            return false;
        }
        got = static_cast<std::size_t>(count);
        return true;
    }
}

bool File::WriteAll(std::string_view bytes, std::string &problem)
{
    while (!bytes.empty()) {
        const ssize_t written = write(state_->fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EPIPE) {
                // The reader has gone: end as a standard tool would.
                std::signal(SIGPIPE, SIG_DFL);
                std::raise(SIGPIPE);
            }
            problem = Problem();
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool File::FlushToDisk(std::string &problem)
{
    if (fsync(state_->fd) != 0) {
        problem = Problem();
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
    if (close(state->fd) != 0) {
        problem = Problem();
        return false;
    }
    return true;
}

std::optional<std::uint64_t> File::RegularFileSize() const
{
    struct stat info {};
    if (fstat(state_->fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

PathInfo Inspect(const std::string &path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {};
    if (S_ISDIR(info.st_mode))
        return {PathKind::Directory, 0};
    if (!S_ISREG(info.st_mode))
        return {PathKind::Other, 0};
    return {PathKind::RegularFile, static_cast<std::uint64_t>(info.st_size)};
}

bool MoveIntoPlace(const std::string &from, const std::string &to, std::string &problem)
{
    if (rename(from.c_str(), to.c_str()) != 0) {
        problem = Problem();
        return false;
    }
    return true;
}

void RemoveFile(const std::string &path)
{
    unlink(path.c_str());
}

bool StandardErrorIsTerminal()
{
    return isatty(STDERR_FILENO);
}

void WriteToStandardError(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void EraseStatusLine(std::size_t)
{
    WriteToStandardError("\r\033[K");
}

} // namespace varnelo::cli::platform
