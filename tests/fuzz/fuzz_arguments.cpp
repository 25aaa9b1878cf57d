// Fuzz target for varnelo-cli's argument parser: any arguments (any bytes,
// options or not, in any order) give either a run's options or something to
// print and a status, the same each time, and a message is one line that a
// terminal cannot act on.
#include "cli/CommandLine.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace varnelo;

namespace {

bool HasControlCharacters(const std::string &text)
{
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value == 0x7F)
            return true;
    }
    return false;
}

bool Same(const cli::ParsedCommandLine &a, const cli::ParsedCommandLine &b)
{
    if (a.status != b.status || a.output != b.output || a.error != b.error ||
        a.options.has_value() != b.options.has_value())
        return false;
    if (!a.options)
        return true;
    const cli::RunOptions &x = *a.options;
    const cli::RunOptions &y = *b.options;
    return x.inputs == y.inputs && x.output == y.output && x.seed == y.seed &&
           x.process.direction == y.process.direction && x.process.kind == y.process.kind &&
           x.process.keepLines == y.process.keepLines && x.process.unit == y.process.unit;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The arguments are the input cut at each NUL, as a command line arrives.
    std::vector<std::string> arguments{"varnelo-cli"};
    std::string argument;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(argument);
            argument.clear();
        } else {
            argument += static_cast<char>(data[i]);
        }
    }
    arguments.push_back(argument);
    if (arguments.size() > 32)
        return 0;

    const cli::ParsedCommandLine parsed = cli::ParseCommandLine(arguments);
    if (!Same(parsed, cli::ParseCommandLine(arguments)))
        std::abort();
    if (parsed.options) {
        // A run: nothing to print, and "-" is standard output, never a file named so.
        if (parsed.status != cli::kSuccess || !parsed.output.empty() || !parsed.error.empty() ||
            parsed.options->output == "-")
            std::abort();
    } else if (parsed.status == cli::kSuccess) {
        // Help or the version.
        if (parsed.output.empty() || !parsed.error.empty())
            std::abort();
    } else {
        // A mistake: one line, on standard error only.
        if (parsed.status != cli::kBadInput || !parsed.output.empty() || parsed.error.empty() ||
            parsed.error.back() != '\n' ||
            HasControlCharacters(parsed.error.substr(0, parsed.error.size() - 1)))
            std::abort();
    }
    return 0;
}
