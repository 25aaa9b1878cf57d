#include "cli/OutputSink.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnelo::cli {
namespace {

std::string Failure(const std::string &path)
{
    return path + ": " + std::strerror(errno);
}

mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

OutputSink::~OutputSink()
{
    Abandon();
}

bool OutputSink::OpenFile(const std::string &path, std::string &error)
{
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat existing {};
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        error = Failure(path);
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe is written to directly; renaming over it would replace it.
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            error = Failure(path);
            return false;
        }
        fd_ = fd;
        path_ = path;
        return true;
    }
    std::string pattern = directory + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = Failure(path);
        return false;
    }
    // The new file takes the old one's permissions, or the usual ones for a new file.
    fchmod(fd, exists ? (existing.st_mode & 07777) : NewFileMode());
    fd_ = fd;
    path_ = path;
    temporaryPath_ = pattern;
    return true;
}

bool OutputSink::Write(std::string_view bytes, std::string &error)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EPIPE) {
                // The reader has gone: end as a standard tool would.
                std::signal(SIGPIPE, SIG_DFL);
                std::raise(SIGPIPE);
            }
            error = Failure(path_.empty() ? "standard output" : path_);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool OutputSink::Commit(std::string &error)
{
    if (temporaryPath_.empty()) {
        if (fd_ != 1 && close(fd_) != 0) {
            error = Failure(path_);
            return false;
        }
        fd_ = -1;
        return true;
    }
    if (fsync(fd_) != 0 || close(fd_) != 0) {
        error = Failure(path_);
        fd_ = -1;
        return false;
    }
    fd_ = -1;
    if (rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        error = Failure(path_);
        return false;
    }
    temporaryPath_.clear();
    return true;
}

void OutputSink::Abandon()
{
    if (temporaryPath_.empty()) {
        if (fd_ > 2)
            close(fd_);
        fd_ = -1;
        return;
    }
    if (fd_ >= 0)
        close(fd_);
    unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    fd_ = -1;
}

} // namespace varnelo::cli
