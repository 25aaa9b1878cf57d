// What the tests expect of the system they run on, where Linux and Windows
// differ: the system's words for a problem, how a closed pipe ends a program,
// the devices one has, and whether read-only files hold for this user.
#pragma once

#include "tests/support/ChildProcess.h"

#include <optional>
#include <string>

namespace varnelo::test {

enum class Problem { NoSuchFile, NoSuchDirectory };

// The system's own description of problem, without a closing full stop, as a
// program that reports it in the system's words shows it.
std::string SystemPhrase(Problem problem);

// Whether result is how a program ends when the reader of its standard output
// goes away: killed by SIGPIPE on POSIX; on Windows, where a write just
// fails, an exit without a crash.
bool EndedByClosedReader(const ProcessResult &result);

// A device that refuses every write as full, where the system has one.
std::optional<std::string> FullDevice();

// Whether this process writes files that are marked read-only for it (root on POSIX).
bool WritesReadOnlyFiles();

} // namespace varnelo::test
