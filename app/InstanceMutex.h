// The single-instance guard: one running Varnelo per login session of a user
// (on Windows the session's namespace; on POSIX the session's runtime
// directory, see InstanceMutex_posix.cpp). The claim is held for the life of
// the process and released by the operating system when the process ends,
// however it ends.
#pragma once

#include <string>

namespace varnelo {

// The name the guard is known by on every platform.
inline constexpr const char *kInstanceMutexName = "xxxxxxxxxxx";

enum class InstanceClaim {
    Acquired,      // this process is the one instance
    HeldElsewhere, // another instance runs
    Failed,        // the guard could not be set up; reason says why
};

struct InstanceClaimResult {
    InstanceClaim claim;
    std::string reason; // for Failed: the path or name and what is wrong with it
};

// Claims the guard named kInstanceMutexName and keeps it until the process ends.
InstanceClaimResult ClaimInstanceMutex();

// Takes away what the claim made in the user's home directory, where it had
// no better place (on POSIX without a runtime directory), so that an ended
// program leaves nothing there. For the end of the program: the lock is
// released with the process. Safe in a signal handler.
void ReleaseInstanceMutex();

} // namespace varnelo
