#include "app/HugePageRestart.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnelo {
namespace {

constexpr const char *kTunables = "GLIBC_TUNABLES";
constexpr const char *kHugePageAllocations = "glibc.malloc.hugetlb=1";
// Set for the new start to the process id, which the new start keeps: a
// setting the user gave (even the same one) is then never taken for ours.
constexpr const char *kRestartedIn = "VARNELO_HUGE_PAGE_RESTART";

// Whether the system backs memory by huge pages only where advised to: with
// "always" there is nothing to gain, with "never" nothing to be had.
bool HugePagesOnAdvice()
{
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(setting, modes);
    return modes.find("[madvise]") != std::string::npos;
}

// The path this program was started by, when it still names the file that
// runs. The dynamic loader puts the program's own path there when it was
// started through the loader, whose file is then the one that runs: the
// loader's options cannot be repeated, so that start is not made again.
const char *OwnPath()
{
    const auto *path = reinterpret_cast<const char *>(getauxval(AT_EXECFN));
    struct stat named {};
    struct stat running {};
    if (!path || stat(path, &named) != 0 || stat("/proc/self/exe", &running) != 0 ||
        named.st_dev != running.st_dev || named.st_ino != running.st_ino)
        return nullptr;
    return path;
}

} // namespace

void RestartWithHugePageAllocations(char *argv[])
{
    const std::string self = std::to_string(getpid());
    if (const char *restartedIn = std::getenv(kRestartedIn)) {
        const bool restarted = self == restartedIn;
        unsetenv(kRestartedIn);
        if (restarted) {
            unsetenv(kTunables); // the C library has read the setting
            return;
        }
    }
    // A set-ID program would lose the setting on the way.
    if (std::getenv(kTunables) || getauxval(AT_SECURE) != 0 || !HugePagesOnAdvice())
        return;
    const char *path = OwnPath();
    if (!path || setenv(kRestartedIn, self.c_str(), 1) != 0 ||
        setenv(kTunables, kHugePageAllocations, 1) != 0) {
        unsetenv(kRestartedIn);
        return;
    }
    execv(path, argv);
    unsetenv(kTunables); // no new start: go on as before
    unsetenv(kRestartedIn);
}

} // namespace varnelo
