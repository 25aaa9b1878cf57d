/*
 * Compares a request with the sum of the MemAvailable and SwapFree figures in /proc/meminfo, and
 * lets it pass if MemAvailable cannot be read.
 */
#include "textbox/SystemMemory.h"

#include <cstdio>
#include <cstring>

namespace varnelo::textbox {

bool SystemMemoryHolds(std::size_t bytes)
{
    // Read with the C library: no allocation of its own to fail meanwhile.
    std::FILE *file = std::fopen("/proc/meminfo", "r");
    if (!file)
        return true;
    unsigned long long available = 0, swapFree = 0;
    bool known = false;
    char line[128];
    while (std::fgets(line, sizeof line, file)) {
        unsigned long long kilobytes = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
            available = kilobytes;
            known = true;
        } else if (std::sscanf(line, "SwapFree: %llu kB", &kilobytes) == 1) {
            swapFree = kilobytes;
        }
    }
    std::fclose(file);
    // Both figures are in kB, so bytes is scaled down to match: 5000 bytes count as 4, the rest
    // being dropped.
    return !known || bytes / 1024 <= available + swapFree;
}

} // namespace varnelo::textbox
