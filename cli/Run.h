// One run of varnelo-cli: read the inputs as one UTF-8 stream, process it in
// chunks and write the result, with the exit statuses of a standard tool.
#pragma once

#include "cli/TextProcessor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnelo::cli {

// Running out of memory is a failure of the system, as a failed read or write is.
enum ExitStatus { kSuccess = 0, kIoFailure = 1, kBadInput = 2, kOutOfMemory = kIoFailure };

struct RunOptions {
    std::vector<std::string> inputs; // "-" is standard input; none means standard input
    std::string output;              // empty: standard output
    ProcessOptions process;
    std::optional<std::uint64_t> seed;
};

int Run(const RunOptions &options);

} // namespace varnelo::cli
