// Whether this test runs under an emulator: the arm64 build's tests run under
// qemu-user on an amd64 machine, which CTest tells them through the
// environment. What qemu-user itself stands between (signals, limits on the
// address space) is the emulator's answer there, not the program's.
#pragma once

#include <cstdlib>

namespace varnelo::test {

inline bool UnderEmulator()
{
    const char *emulator = std::getenv("VARNELO_TEST_EMULATOR");
    return emulator != nullptr && *emulator != '\0';
}

} // namespace varnelo::test
