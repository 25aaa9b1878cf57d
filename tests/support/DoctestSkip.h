// How a doctest suite says that something it checks cannot run here: the
// suite's process then ends with kSkipReturnCode (if nothing failed), which
// CTest reports as a skip rather than a pass.
#pragma once

namespace varnelo::test {

inline constexpr int kSkipReturnCode = 77;

// Records the skip and prints why.
void Skip(const char *reason);
bool Skipped();

} // namespace varnelo::test
