// varnelo-cli: the interleaving core for scripts and batches.
#include "cli/CommandLine.h"
#include "cli/Platform.h"

#include <cstdio>

int main(int argc, char **argv)
{
    namespace platform = varnelo::cli::platform;
    platform::PrepareProcess();
    const varnelo::cli::ParsedCommandLine parsed =
        varnelo::cli::ParseCommandLine(platform::Arguments(argc, argv));
    if (!parsed.options) {
        std::fwrite(parsed.output.data(), 1, parsed.output.size(), stdout);
        std::fflush(stdout);
        platform::WriteToStandardError(parsed.error);
        return parsed.status;
    }
    return varnelo::cli::Run(*parsed.options);
}
