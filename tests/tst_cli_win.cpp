// varnelo-cli where only Windows can show it: a run ended from outside, as
// Task Manager or a closing session ends it (TerminateProcess, under Wine also
// a signal), leaves no temporary file, since the file is marked for deletion
// until it is put in place.
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TextFiles.h"
#include "tests/support/ThisProgram.h"
#include "tests/support/Unicode.h"

#include <doctest/doctest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace varnelo;
namespace fs = std::filesystem;

namespace {

const std::string &Cli()
{
    static const std::string path = test::ProgramBesideThisOne(VARNELO_CLI);
    return path;
}

// Whether the temporary file beside target is there.
bool HasTemporary(const fs::path &target)
{
    std::string prefix = "."; // appended to, which GCC's -Wrestrict does not misread at -O3
    prefix += test::PathToUtf8(target.filename());
    prefix += '.';
    for (const auto &entry : fs::directory_iterator(target.parent_path()))
        if (test::PathToUtf8(entry.path().filename()).starts_with(prefix))
            return true;
    return false;
}

} // namespace

TEST_CASE("a run ended from outside leaves no temporary file")
{
    std::string text;
    while (text.size() < (3u << 20)) // more than one chunk is written first
        text += "terminated\n";
    const test::TemporaryDirectory dir;
    const fs::path target = dir / "out.txt";
    test::WriteFile(target, "previous");
    test::ChildProcess run(Cli(), {"--seed", "12", "-o", test::PathToUtf8(target)});
    REQUIRE(run.Started());
    REQUIRE(run.Write(text));
    // It ends while the temporary file is being written.
    for (int wait = 0; wait < 6000 && !HasTemporary(target); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    REQUIRE(HasTemporary(target));
    run.Kill();
    const test::ProcessResult result = run.Wait(60000);
    CHECK(result.crashed);
    CHECK(test::ReadFile(target) == "previous");
    // The system deletes it once the last handle has gone with the process.
    for (int wait = 0; wait < 500 && HasTemporary(target); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    CHECK(dir.Entries() == std::vector<std::string>{"out.txt"});
}
