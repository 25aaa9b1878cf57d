#include "cli/Platform.h"

#include "cli/Translation.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnelo::cli::platform {

struct File::State {
    int fd = -1;
    bool owned = false;
    bool closed = false;            // a standard stream the program was started without
    std::optional<mode_t> keptMode; // a temporary file's permissions, the old file's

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

// Creates pattern with its last six characters replaced by random ones that
// no file has yet; the descriptor, or -1 with errno set.
int CreateUniquelyNamed(std::string &pattern, mode_t mode)
{
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t kRandom = 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::array<unsigned char, kRandom> random{};
        if (getentropy(random.data(), random.size()) != 0)
            return -1;
        for (std::size_t i = 0; i < kRandom; ++i)
            pattern[pattern.size() - kRandom + i] = kLetters[random[i] % (sizeof kLetters - 1)];
        const int fd = open(pattern.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Standard descriptors that were closed when the program started.
std::array<bool, 3> startedClosed{};

// Whether a signal's default action ends the process; the others go on, stop
// or continue it, and SIGKILL and SIGSTOP cannot be caught.
bool EndsTheProcess(int signal)
{
    switch (signal) {
    case SIGKILL:
    case SIGSTOP:
    case SIGCHLD:
    case SIGCONT:
    case SIGURG:
    case SIGWINCH:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
        return false;
    default:
        return true;
    }
}

// The temporary file that a signal removes. It is set and cleared with every
// signal blocked, so the handler never sees half a name.
char pendingTemporary[PATH_MAX];
volatile sig_atomic_t hasPendingTemporary = 0;

void RemovePendingTemporary(int signal)
{
    if (hasPendingTemporary)
        unlink(pendingTemporary);
    // End as the signal ends any program, with its usual status.
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(signal, &usual, nullptr);
    raise(signal);
}

// Blocks every signal that can be blocked for its lifetime.
class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t blocked;
        sigfillset(&blocked);
        pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked &) = delete;
    SignalsBlocked &operator=(const SignalsBlocked &) = delete;

private:
    sigset_t previous_;
};

void SetPendingTemporary(const std::string &path)
{
    if (path.size() >= sizeof pendingTemporary)
        return; // longer than any name the system takes
    std::memcpy(pendingTemporary, path.c_str(), path.size() + 1);
    hasPendingTemporary = 1;
}

void ClearPendingTemporary(const std::string &path)
{
    if (hasPendingTemporary && path == pendingTemporary)
        hasPendingTemporary = 0;
}

// Sets mode, and fails unless the file then has it; the system may drop a
// set-ID bit for the same reason as KeepPermissions, anything else must hold.
bool ApplyMode(int fd, mode_t mode, std::string &problem)
{
    struct stat now {};
    if (fchmod(fd, mode) != 0 || fstat(fd, &now) != 0) {
        problem = Fill(Tr("cannot keep its permissions: %1"), {Problem()});
        return false;
    }
    constexpr mode_t kSetId = S_ISUID | S_ISGID;
    if ((now.st_mode & 07777 & ~kSetId) != (mode & ~kSetId)) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode & 07777));
        problem = Fill(Tr("cannot keep its permissions (%1)"), {octal});
        return false;
    }
    return true;
}

// The temporary file takes the old file's owner and group where this process
// may give them (root may), then its permissions. A set-ID bit whose owner or
// group could not be kept is dropped: it would grant this writer's rights.
std::optional<mode_t> KeepPermissions(int fd, const struct stat &old, std::string &problem)
{
    struct stat now {};
    if (fstat(fd, &now) != 0) {
        problem = Problem();
        return std::nullopt;
    }
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        // Root may give both, anyone else a group they belong to; what was
        // given is read back.
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
            [[maybe_unused]] const bool groupGiven =
                fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
        }
        if (fstat(fd, &now) != 0) {
            problem = Problem();
            return std::nullopt;
        }
    }
    mode_t mode = old.st_mode & 07777;
    if (now.st_uid != old.st_uid)
        mode &= ~S_ISUID;
    if (now.st_gid != old.st_gid)
        mode &= ~S_ISGID;
    if (!ApplyMode(fd, mode, problem))
        return std::nullopt;
    return mode;
}

} // namespace

void PrepareProcess()
{
    // A closed pipe ends the program as it ends any standard tool.
    std::signal(SIGPIPE, SIG_DFL);

    // A standard descriptor left closed would be the next file opened, and
    // the program would read its own output or write over its input: the
    // null device holds the place, and the stream itself stays unusable.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        startedClosed[static_cast<std::size_t>(fd)] = true;
        const int placeholder = open("/dev/null", O_RDWR);
        if (placeholder >= 0 && placeholder != fd) {
            dup2(placeholder, fd);
            close(placeholder);
        }
    }

    // A signal that ends the program (an interruption, a limit on time or file
    // size, a user's kill) removes the unfinished temporary file first. One
    // ignored by whoever started the program (nohup, a background job) stays
    // ignored, and one that a sanitizer's runtime handles stays with it.
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        struct sigaction previous {};
        if (!EndsTheProcess(signal) || sigaction(signal, nullptr, &previous) != 0 ||
            (previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL)
            continue;
        struct sigaction removing {};
        removing.sa_handler = RemovePendingTemporary;
        sigfillset(&removing.sa_mask);
        sigaction(signal, &removing, nullptr); // fails for those the C library keeps
    }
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
    auto state = std::make_unique<State>(STDIN_FILENO, false);
    state->closed = startedClosed[STDIN_FILENO];
    return File(std::move(state));
}

File File::StandardOutput()
{
    auto state = std::make_unique<State>(STDOUT_FILENO, false);
    state->closed = startedClosed[STDOUT_FILENO];
    return File(std::move(state));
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
    int fd = -1;
    {
        // A new file gets the mode any new file gets here (umask, default
        // ACLs) from its creation; one that replaces another starts private
        // and takes the old one's permissions before anything is written.
        const SignalsBlocked blocked;
        fd = CreateUniquelyNamed(pattern, exists ? 0600 : 0666);
        if (fd < 0) {
            problem = Problem();
            return false;
        }
        SetPendingTemporary(pattern);
    }
    auto state = std::make_unique<State>(fd, true);
    if (exists) {
        state->keptMode = KeepPermissions(fd, existing, problem);
        if (!state->keptMode) {
            state.reset(); // closes it
            RemoveFile(pattern);
            return false;
        }
    }
    file = File(std::move(state));
    temporaryPath = pattern;
    return true;
}

bool File::Read(std::span<std::uint8_t> buffer, std::size_t &got, std::string &problem)
{
    if (state_->closed) {
        problem = std::strerror(EBADF);
        return false;
    }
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
    if (state_->closed) {
        problem = std::strerror(EBADF);
        return false;
    }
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

bool File::RestorePermissions(std::string &problem)
{
    return !state_->keptMode || ApplyMode(state_->fd, *state_->keptMode, problem);
}

bool File::KeepWhenClosed(std::string &)
{
    return true; // a signal removes it by name until it is in place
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

bool File::IsTerminal() const
{
    return isatty(state_->fd) == 1;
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

bool FollowLinks(const std::string &path, std::string &target, std::string &problem)
{
    constexpr int kMostLinks = 40; // as the kernel follows them
    std::string current = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = current;
            return true;
        }
        std::array<char, PATH_MAX> text{};
        const ssize_t length = readlink(current.c_str(), text.data(), text.size());
        if (links == kMostLinks || length < 0 || static_cast<std::size_t>(length) == text.size()) {
            problem = std::strerror(links == kMostLinks ? ELOOP
                                    : length < 0        ? errno
                                                        : ENAMETOOLONG);
            return false;
        }
        const std::string_view leadsTo(text.data(), static_cast<std::size_t>(length));
        // A relative link is read from the directory that holds it.
        const std::size_t slash = current.rfind('/');
        current = leadsTo.starts_with('/') || slash == std::string::npos
                      ? std::string(leadsTo)
                      : current.substr(0, slash + 1) + std::string(leadsTo);
    }
}

bool IsStandardOutput(const std::string &path)
{
    struct stat named {};
    struct stat output {};
    return !startedClosed[STDOUT_FILENO] && stat(path.c_str(), &named) == 0 &&
           fstat(STDOUT_FILENO, &output) == 0 && named.st_dev == output.st_dev &&
           named.st_ino == output.st_ino;
}

bool MayWrite(const std::string &path, std::string &problem)
{
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        problem = Problem();
        return false;
    }
    return true;
}

bool MoveIntoPlace(const std::string &from, const std::string &to, std::string &problem)
{
    const SignalsBlocked blocked;
    if (rename(from.c_str(), to.c_str()) != 0) {
        problem = Problem();
        return false;
    }
    ClearPendingTemporary(from);
    return true;
}

void RemoveFile(const std::string &path)
{
    const SignalsBlocked blocked;
    unlink(path.c_str());
    ClearPendingTemporary(path);
}

void EndAtOnce(int status)
{
    if (hasPendingTemporary)
        unlink(pendingTemporary);
    _exit(status);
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
