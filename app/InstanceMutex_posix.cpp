// POSIX guard: an exclusive flock on a lock file in the user's private runtime
// directory. The kernel drops the lock when the process dies, so there are no
// stale locks; the file is never unlinked, so every contender locks the same one.
#include "app/InstanceMutex.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnelo {
namespace {

// The descriptor that holds the lock; never closed, released by the kernel at exit.
int InstanceMutex = -1;

std::string Describe(const std::string &path, const std::string &problem)
{
    return path + ": " + problem;
}

// A directory of ours that nobody else can read or write.
bool IsPrivateDirectory(const std::string &path)
{
    struct stat info {};
    return !path.empty() && path.front() == '/' && lstat(path.c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR, /run/user/<uid>, or a private directory of ours under /tmp.
std::optional<std::string> PrivateDirectory(std::string &failure)
{
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && IsPrivateDirectory(runtime))
        return std::string(runtime);
    const std::string uid = std::to_string(geteuid());
    if (const std::string session = "/run/user/" + uid; IsPrivateDirectory(session))
        return session;

    const std::string fallback = std::string("/tmp/") + kInstanceMutexName + "-" + uid;
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        failure =
            Describe(fallback, std::string("cannot create directory: ") + std::strerror(errno));
        return std::nullopt;
    }
    struct stat info {};
    if (lstat(fallback.c_str(), &info) != 0) {
        failure = Describe(fallback, std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 0777) != 0700) {
        failure = Describe(fallback, "not a private directory of this user (mode 0700)");
        return std::nullopt;
    }
    return fallback;
}

} // namespace

InstanceClaimResult ClaimInstanceMutex()
{
    std::string failure;
    const std::optional<std::string> directory = PrivateDirectory(failure);
    if (!directory)
        return {InstanceClaim::Failed, failure};
    const std::string path = *directory + "/" + kInstanceMutexName;

    const int directoryFd = open(directory->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd < 0)
        return {InstanceClaim::Failed, Describe(*directory, std::strerror(errno))};
    // O_NONBLOCK so that a FIFO planted at the path cannot make the open hang.
    const int fd = openat(directoryFd, kInstanceMutexName,
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    const int openError = errno;
    close(directoryFd);
    if (fd < 0) {
        const char *problem = openError == ELOOP ? "is a symbolic link" : std::strerror(openError);
        return {InstanceClaim::Failed, Describe(path, problem)};
    }

    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        return {InstanceClaim::Failed, Describe(path, "not a regular file owned by this user")};
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        close(fd);
        if (lockError == EWOULDBLOCK)
            return {InstanceClaim::HeldElsewhere, {}};
        return {InstanceClaim::Failed, Describe(path, std::strerror(lockError))};
    }
    InstanceMutex = fd;
    return {InstanceClaim::Acquired, {}};
}

} // namespace varnelo
