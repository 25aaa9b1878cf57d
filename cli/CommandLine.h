// varnelo-cli's command line: the options of a run, or what to print instead
// (help, the version, a mistake in the arguments) and the status to end with.
#pragma once

#include "cli/Run.h"

#include <optional>
#include <string>
#include <vector>

namespace varnelo::cli {

struct ParsedCommandLine {
    std::optional<RunOptions> options; // set when there is a run to make
    int status = kSuccess;             // otherwise, the exit status
    std::string output;                // help or version, for standard output
    std::string error;                 // a whole message line, for standard error
};

// Reads the arguments in UTF-8, the program's name first.
ParsedCommandLine ParseCommandLine(const std::vector<std::string> &arguments);

} // namespace varnelo::cli
