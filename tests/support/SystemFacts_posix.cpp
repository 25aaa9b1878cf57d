/*
 * Answers the tests' questions about the system from the C library's error text, a child's ending
 * signal, a device path and the effective user id.
 */
#include "tests/support/SystemFacts.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace varnelo::test {

std::string SystemPhrase(Problem problem)
{
    switch (problem) {
    case Problem::NoSuchFile:
    // ENOENT covers both, so they share one phrase.
    case Problem::NoSuchDirectory:
        return std::strerror(ENOENT);
    }
    return {};
}

bool EndedByClosedReader(const ProcessResult &result)
{
    return result.crashed && result.signal == SIGPIPE;
}

std::optional<std::string> FullDevice()
{
    return "/dev/full";
}

bool WritesReadOnlyFiles()
{
    return geteuid() == 0;
}

} // namespace varnelo::test
