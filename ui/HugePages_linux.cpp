#include "ui/HugePages.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

namespace varnelo {

void AdviseHugePages(void *buffer, std::size_t bytes)
{
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (bytes < 2 * kHugePage)
        return; // not worth a system call
    // Only the whole huge pages inside the buffer: the advice applies to
    // whole pages, and the rest of the first and last ones belongs to others.
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first,
                MADV_HUGEPAGE); // failure: small pages
}

namespace {

constexpr const char *kTunables = "GLIBC_TUNABLES";
constexpr const char *kHugePageAllocations = "glibc.malloc.hugetlb=1";

// Whether the system backs memory by huge pages only where advised to: with
// "always" there is nothing to gain, with "never" nothing to be had.
bool HugePagesOnAdvice()
{
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(setting, modes);
    return modes.find("[madvise]") != std::string::npos;
}

} // namespace

void RestartWithHugePageAllocations(char *argv[])
{
    const char *tunables = std::getenv(kTunables);
    if (tunables && std::strcmp(tunables, kHugePageAllocations) == 0) {
        unsetenv(kTunables); // started again: the setting has been read
        return;
    }
    // A user's own tunables stay as they are. A set-ID program would lose the
    // setting on the way and start again and again.
    if (tunables || getauxval(AT_SECURE) != 0 || !HugePagesOnAdvice())
        return;
    if (setenv(kTunables, kHugePageAllocations, 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    unsetenv(kTunables); // no new start: go on as before
}

} // namespace varnelo
