// Windows guard: a named mutex in the user's session. The handle stays open
// for the life of the process; Windows closes it when the process ends.
#include "app/InstanceMutex.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace varnelo {
namespace {

HANDLE InstanceMutex = nullptr;

} // namespace

InstanceClaimResult ClaimInstanceMutex()
{
    // The name is ASCII: each byte is its own UTF-16 unit.
    const std::wstring name(kInstanceMutexName,
                            kInstanceMutexName + std::strlen(kInstanceMutexName));
    InstanceMutex = CreateMutexW(nullptr, TRUE, name.c_str());
    if (InstanceMutex == nullptr)
        return {InstanceClaim::Failed, std::string(kInstanceMutexName) +
                                           ": CreateMutexW failed with error " +
                                           std::to_string(GetLastError())};
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(InstanceMutex);
        InstanceMutex = nullptr;
        return {InstanceClaim::HeldElsewhere, {}};
    }
    return {InstanceClaim::Acquired, {}};
}

// The mutex leaves nothing behind on disk.
void ReleaseInstanceMutex() {}

} // namespace varnelo
