// The guard's last resort on Linux, for an account with neither a session
// runtime directory nor a usable home: a name in the kernel's abstract socket
// namespace. It lives in no directory, so nobody can leave anything behind in
// its place, and it goes with the socket when the process ends.
#pragma once

#include "app/InstanceMutex.h"

#include <string>

namespace varnelo {

// Binds the first of base, base.1, base.2, … that is not bound by another
// user: Acquired with descriptor set when this process bound it, HeldElsewhere
// when a process of this user holds it.
InstanceClaimResult ClaimAbstractSocketName(const std::string &base, int &descriptor);

} // namespace varnelo
