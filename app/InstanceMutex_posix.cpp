// POSIX guard: an exclusive flock on a lock file in a private directory of the
// user's session. The kernel drops the lock when the process dies, so there are
// no stale locks; the file is never unlinked, so every contender locks the same one.
//
// The directory is the session's runtime directory when there is one. Without
// it (su, ssh without a login manager, containers) it is a directory of the
// user's own in the home directory that the password database names. Nothing
// another user made is ever followed, and the directories are 0700 whatever the
// umask. An account without either holds a name of the abstract socket
// namespace instead (AbstractSocketGuard.h): a directory under /tmp would be
// at the mercy of other users, who can take any name there first.
//
// What the guard made in the home directory it takes away again when the
// program ends (ReleaseInstanceMutex), so that the home keeps nothing of it. Its
// holder unlinks the lock file while it still holds the lock; a contender that
// locked a file which is no longer at the path, or found the directory gone,
// starts again, so that two starts never hold two different files.
#include "app/InstanceMutex.h"

#include "app/AbstractSocketGuard.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace varnelo {
namespace {

// The descriptor that holds the lock; never closed, released by the kernel at exit.
int InstanceMutex = -1;

// How often a claim starts again when the file or directory it found was
// taken away by an instance that ended meanwhile.
constexpr int kAttempts = 100;

// What the guard made in the home directory, for ReleaseInstanceMutex: plain
// descriptors and names, so that a signal handler can take it away.
struct MadeInHome {
    int cache = -1;  // ~/.cache
    int folder = -1; // ~/.cache/xxxxxxxxxxx-<host>
    int home = -1;   // the home, when the guard made ~/.cache; else -1
    char folderName[300] = {};
};
MadeInHome madeInHome;
volatile std::sig_atomic_t released = 0;

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// An open directory and its name, for messages; for the one in the home, the
// home and ~/.cache too, and whether the guard made ~/.cache.
struct Directory {
    Directory() = default;
    Directory(Descriptor opened, std::string name) : fd(std::move(opened)), path(std::move(name)) {}
    Descriptor fd;
    std::string path;
    Descriptor home, cache;
    bool madeCache = false;
};

std::string Describe(const std::string &path, const std::string &problem)
{
    return path + ": " + problem;
}

// path as an existing directory of this user's that nobody else can use, not
// reached through a symbolic link at its end.
std::optional<Directory> ExistingPrivateDirectory(const std::string &path)
{
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    Descriptor fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd.IsOpen() || fstat(fd.Get(), &info) != 0 || info.st_uid != geteuid() ||
        (info.st_mode & 077) != 0)
        return std::nullopt;
    return Directory{std::move(fd), path};
}

// Vanished: an instance that ended took the directory away in between.
enum class Claim { Ours, Taken, Failed, Vanished };

// name in parent as a directory of this user's with mode 0700: made if it is
// missing, its mode set if it is ours (a umask may have narrowed it when it was
// made). Anything that is not a directory of ours there is Taken; it is never
// followed, opened, changed or removed. Only its owner can replace an entry of
// ours in the user's home, so what is checked stays so.
Claim ClaimDirectory(const Directory &parent, const std::string &name, Directory &directory,
                     std::string &failure)
{
    const std::string path = parent.path + "/" + name;
    if (mkdirat(parent.fd.Get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
        failure = Describe(path, std::string("cannot create directory: ") + std::strerror(errno));
        return Claim::Failed;
    }
    struct stat info {};
    if (fstatat(parent.fd.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        const int statError = errno;
        failure = Describe(path, std::strerror(statError));
        return statError == ENOENT ? Claim::Vanished : Claim::Failed;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return Claim::Taken;
    if ((info.st_mode & 07777) != 0700 && fchmodat(parent.fd.Get(), name.c_str(), 0700, 0) != 0) {
        const int modeError = errno;
        failure =
            Describe(path, std::string("cannot make it private: ") + std::strerror(modeError));
        return modeError == ENOENT ? Claim::Vanished : Claim::Failed;
    }
    Descriptor fd(
        openat(parent.fd.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsOpen() && errno == ENOENT)
        return Claim::Vanished;
    if (!fd.IsOpen() || fstat(fd.Get(), &info) != 0) {
        failure = Describe(path, std::strerror(errno));
        return Claim::Failed;
    }
    if (info.st_uid != geteuid() || (info.st_mode & 07777) != 0700) {
        failure = Describe(path, "not a private directory of this user (mode 0700)");
        return Claim::Failed;
    }
    directory = Directory{std::move(fd), path};
    return Claim::Ours;
}

// This machine's name as part of a file name. A home directory may be shared
// between machines, and a lock there would otherwise reach across them.
std::string HostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    std::string safe(name);
    for (char &character : safe) {
        const bool plain = (character >= 'a' && character <= 'z') ||
                           (character >= 'A' && character <= 'Z') ||
                           (character >= '0' && character <= '9') || character == '-' ||
                           character == '.' || character == '_';
        if (!plain)
            character = '_';
    }
    return safe;
}

// ~/.cache/xxxxxxxxxxx-<host>, in the home directory of the password database
// (not $HOME, which differs between su, sudo and a login), when that home is
// this user's and writable by nobody else.
std::optional<Directory> HomeDirectory()
{
    const passwd *account = getpwuid(geteuid());
    if (!account || !account->pw_dir || account->pw_dir[0] != '/')
        return std::nullopt;
    struct stat info {};
    Directory home{Descriptor(open(account->pw_dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
                   account->pw_dir};
    if (!home.fd.IsOpen() || fstat(home.fd.Get(), &info) != 0 || info.st_uid != geteuid() ||
        (info.st_mode & 022) != 0)
        return std::nullopt;
    // ~/.cache may be the user's own link to elsewhere; what it leads to must be
    // the user's too.
    const bool made = mkdirat(home.fd.Get(), ".cache", 0700) == 0;
    Directory cache{Descriptor(openat(home.fd.Get(), ".cache", O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
                    home.path + "/.cache"};
    if (!cache.fd.IsOpen() || fstat(cache.fd.Get(), &info) != 0 || info.st_uid != geteuid() ||
        (info.st_mode & 022) != 0 || (made && fchmod(cache.fd.Get(), 0700) != 0))
        return std::nullopt;
    Directory directory;
    std::string ignored;
    Claim claim = Claim::Vanished;
    for (int attempt = 0; claim == Claim::Vanished && attempt <= kAttempts; ++attempt)
        claim = ClaimDirectory(cache, std::string(kInstanceMutexName) + "-" + HostName(), directory,
                               ignored);
    if (claim != Claim::Ours)
        return std::nullopt;
    directory.home = std::move(home.fd);
    directory.cache = std::move(cache.fd);
    directory.madeCache = made;
    return directory;
}

// The session's runtime directory ($XDG_RUNTIME_DIR, else /run/user/<uid>)
// when it is a private directory of this user's, else a directory of the
// user's own in the home directory; none if neither can be had.
std::optional<Directory> PrivateDirectory()
{
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"))
        if (auto directory = ExistingPrivateDirectory(runtime))
            return directory;
    if (auto session = ExistingPrivateDirectory("/run/user/" + std::to_string(geteuid())))
        return session;
    return HomeDirectory();
}

// The lock in directory; none when the file or the directory was taken away by
// an instance that ended meanwhile, so that the claim starts again.
std::optional<InstanceClaimResult> ClaimLockFile(const Directory &directory)
{
    const std::string path = directory.path + "/" + kInstanceMutexName;

    // O_NONBLOCK so that a FIFO planted at the path cannot make the open hang;
    // read-only, as flock needs no more, so that a file a umask left without
    // write permission still opens.
    const int fd = openat(directory.fd.Get(), kInstanceMutexName,
                          O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int openError = errno;
        if (openError == ENOENT)
            return std::nullopt;
        const char *problem = openError == ELOOP ? "is a symbolic link" : std::strerror(openError);
        return InstanceClaimResult{InstanceClaim::Failed, Describe(path, problem)};
    }

    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        const bool isDirectory = S_ISDIR(info.st_mode);
        close(fd);
        return InstanceClaimResult{InstanceClaim::Failed,
                                   Describe(path, isDirectory
                                                      ? "is a directory"
                                                      : "not a regular file owned by this user")};
    }
    // The next start must be able to open it.
    if ((info.st_mode & 0777) != 0600 && fchmod(fd, 0600) != 0) {
        const int modeError = errno;
        close(fd);
        return InstanceClaimResult{
            InstanceClaim::Failed,
            Describe(path, std::string("cannot make it 0600: ") + std::strerror(modeError))};
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        close(fd);
        if (lockError == EWOULDBLOCK)
            return InstanceClaimResult{InstanceClaim::HeldElsewhere, {}};
        return InstanceClaimResult{InstanceClaim::Failed, Describe(path, std::strerror(lockError))};
    }
    // A holder that ended unlinked the file before it let go: a lock on a file
    // no longer at the path guards nothing.
    struct stat atPath {};
    if (fstatat(directory.fd.Get(), kInstanceMutexName, &atPath, AT_SYMLINK_NOFOLLOW) != 0 ||
        atPath.st_dev != info.st_dev || atPath.st_ino != info.st_ino) {
        close(fd);
        return std::nullopt;
    }
    InstanceMutex = fd;
    return InstanceClaimResult{InstanceClaim::Acquired, {}};
}

// Keeps what ReleaseInstanceMutex needs to take the directory in the home
// away, and has the signals that end a program by default take it away first.
void RememberMadeInHome(Directory &directory)
{
    madeInHome.folder = directory.fd.Release();
    madeInHome.cache = directory.cache.Release();
    if (directory.madeCache)
        madeInHome.home = directory.home.Release();
    const std::string name = directory.path.substr(directory.path.rfind('/') + 1);
    name.copy(madeInHome.folderName, sizeof madeInHome.folderName - 1);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        struct sigaction action {};
        // A signal ignored from the start (nohup) stays ignored.
        if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN)
            continue;
        action = {};
        action.sa_handler = [](int caught) {
            ReleaseInstanceMutex();
            // The default action is back (SA_RESETHAND): the signal, no longer
            // blocked once this returns, ends the program as it would have.
            raise(caught);
        };
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
}

} // namespace

InstanceClaimResult ClaimInstanceMutex()
{
    std::string path;
    for (int attempt = 0; attempt <= kAttempts; ++attempt) {
        std::optional<Directory> directory = PrivateDirectory();
        if (!directory)
            return ClaimAbstractSocketName(
                std::string(kInstanceMutexName) + "-" + std::to_string(geteuid()), InstanceMutex);
        path = directory->path + "/" + kInstanceMutexName;
        if (std::optional<InstanceClaimResult> result = ClaimLockFile(*directory)) {
            if (result->claim == InstanceClaim::Acquired && directory->cache.IsOpen())
                RememberMadeInHome(*directory);
            return *result;
        }
    }
    return {InstanceClaim::Failed,
            Describe(path, "taken away again and again by instances that ended")};
}

void ReleaseInstanceMutex()
{
    if (madeInHome.folder < 0 || released)
        return;
    released = 1;
    // Unlinked while the lock is still held: see the top of this file.
    unlinkat(madeInHome.folder, kInstanceMutexName, 0);
    // Each only when empty: anything else there is not the guard's.
    unlinkat(madeInHome.cache, madeInHome.folderName, AT_REMOVEDIR);
    if (madeInHome.home >= 0)
        unlinkat(madeInHome.home, ".cache", AT_REMOVEDIR);
}

} // namespace varnelo
