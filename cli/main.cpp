// varnelo-cli: the interleaving core for scripts and batches.
#include "cli/CommandLine.h"
#include "cli/Platform.h"
#include "cli/Run.h"
#include "cli/Translation.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

namespace {

namespace platform = varnelo::cli::platform;

// Written without building a string: there may be no memory for one. The
// message is looked up before anything can run out.
const char *outOfMemory = "out of memory";

void SayOutOfMemory() noexcept
{
    try {
        platform::WriteToStandardError("varnelo-cli: ");
        platform::WriteToStandardError(outOfMemory);
        platform::WriteToStandardError("\n");
    } catch (...) {
        // Not even the message could be written: the status still says it.
    }
}

// Whether an uncaught exception, or the lack of one, means the memory ran
// out: a std::bad_alloc, or no exception at all because there was no memory
// left to make one (the last allocation is then failing still).
bool OutOfMemory() noexcept
{
    if (const std::exception_ptr uncaught = std::current_exception()) {
        try {
            std::rethrow_exception(uncaught);
        } catch (const std::bad_alloc &) {
            return true;
        } catch (...) {
            return false;
        }
    }
    void *probe = std::malloc(512);
    std::free(probe);
    return probe == nullptr;
}

// A failed allocation where nothing can catch it (a static object's
// constructor, a destructor, a noexcept function) ends the run the same way
// as one that unwinds to main.
[[noreturn]] void EndOnUncaught() noexcept
{
    if (OutOfMemory()) {
        SayOutOfMemory();
        platform::EndAtOnce(varnelo::cli::kOutOfMemory);
    }
    std::abort();
}

// In place before any other static object of the program is made: those of
// the command-line parser allocate.
struct UncaughtHandler {
    UncaughtHandler() noexcept { std::set_terminate(EndOnUncaught); }
};
__attribute__((init_priority(101))) const UncaughtHandler uncaughtHandler;

} // namespace

int main(int argc, char **argv)
{
    platform::PrepareProcess();
    varnelo::cli::ChooseMessageLanguage();
    outOfMemory = varnelo::cli::Tr("out of memory");
    // Unwinding to here closes and removes an unfinished -o file, so the
    // target stays as it was.
    try {
        const varnelo::cli::ParsedCommandLine parsed =
            varnelo::cli::ParseCommandLine(platform::Arguments(argc, argv));
        if (!parsed.options) {
            std::fwrite(parsed.output.data(), 1, parsed.output.size(), stdout);
            std::fflush(stdout);
            platform::WriteToStandardError(parsed.error);
            return parsed.status;
        }
        return varnelo::cli::Run(*parsed.options);
    } catch (const std::bad_alloc &) {
        SayOutOfMemory();
        return varnelo::cli::kOutOfMemory;
    }
}
