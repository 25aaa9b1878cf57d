#include "textbox/SystemMemory.h"

#include <windows.h>

namespace varnelo::textbox {

bool SystemMemoryHolds(std::size_t bytes)
{
    // What can still be committed: Windows does not overcommit, so this is the limit.
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return true;
    return bytes <= status.ullAvailPageFile;
}

} // namespace varnelo::textbox
