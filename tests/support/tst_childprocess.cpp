// The tests' process runner against a small helper child: bytes both ways
// without deadlock, arguments and environment as given, exit statuses, a
// child that outlives its time, and line-by-line talk with a running child.
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ThisProgram.h"

#include <doctest/doctest.h>

using namespace varnelo::test;

namespace {

std::string Helper()
{
    return ProgramBesideThisOne(VARNELO_PROCESS_HELPER);
}

std::string Bytes(std::size_t size)
{
    std::string bytes(size, '\0');
    // The i / 251 term shifts the pattern: byte 0 is 0 but byte 256 is 1. Without it the bytes
    // would repeat every 256, and two swapped blocks of that size would compare equal.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
    return bytes;
}

} // namespace

TEST_CASE("standard input comes back whole from a child that copies it")
{
    struct Row {
        std::string name;
        std::string input;
        std::size_t writePiece;
    };
    // The piece size 4093 does not divide 1 << 20 (1048576 = 256 * 4093 + 768), so piece ends fall
    // at odd places in the data.
    const Row rows[] = {
        {"nothing", "", 0},
        {"one byte", "x", 0},
        {"every byte value, CR LF and 0x1A", Bytes(256) + "\r\n\x1A\r\n", 0},
        {"more than any pipe holds, at once", Bytes(3 << 20), 0},
        {"more than any pipe holds, in odd pieces", Bytes(1 << 20), 4093},
        {"byte by byte", "a\nb\r\nc", 1},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        ProcessOptions options;
        options.input = row.input;
        options.writePiece = row.writePiece;
        const ProcessResult result = RunProcess(Helper(), {"cat"}, options);
        CHECK(result.exitCode == 0);
        CHECK_FALSE(result.crashed);
        CHECK_FALSE(result.timedOut);
        // The sizes are compared on their own first, so a failure tells lost bytes from changed
        // ones.
        CHECK(result.out.size() == row.input.size());
        CHECK(result.out == row.input);
        CHECK(result.err.empty());
    }
}

TEST_CASE("standard output and standard error are read together")
{
    // The helper writes blocks of up to 4096 bytes to the two streams in turn. A runner that read
    // one stream to its end before the other would hang as soon as the unread pipe filled up.
    const ProcessResult result = RunProcess(Helper(), {"flood", "2000000"});
    CHECK(result.exitCode == 0);
    CHECK(result.out == std::string(2000000, 'x'));
    CHECK(result.err == std::string(2000000, 'x'));
}

TEST_CASE("arguments arrive as given")
{
    struct Row {
        std::string name;
        std::vector<std::string> arguments;
    };
    // The helper ends each argument with a LF, so no argument here may hold one. Empty arguments
    // still show: "", "x", "" must come back as "\nx\n\n".
    const Row rows[] = {
        {"none", {}},
        {"plain words", {"a", "bc", "-x", "--long=1"}},
        {"empty", {"", "x", ""}},
        {"blanks", {"two words", " lead", "trail ", "tab\there"}},
        {"quotes", {"\"", "say \"hi\"", "a\"b"}},
        {"backslashes", {"\\", "a\\b", "end\\", "two ends\\\\", "\\\"", "a\\\\\"b c"}},
        {"a path with slashes", {"/a/b c/d", "C:\\dir with space\\"}},
        {"shell characters", {"*", "?", "$HOME", "%PATH%", "a|b", "<>", "&&", "^"}},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        // The mode word comes first; the helper prints only what follows it.
        std::vector<std::string> arguments{"args"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const ProcessResult result = RunProcess(Helper(), arguments);
        std::string expected;
        for (const std::string &argument : row.arguments)
            expected += argument + '\n';
        CHECK(result.exitCode == 0);
        CHECK(result.out == expected);
    }
}

TEST_CASE("the environment is inherited, with additions and overrides")
{
    ProcessOptions options;
    options.environment = {{"VARNELO_TEST_ADDED", "one two"}, {"LC_ALL", "overridden"}};
    struct Row {
        std::string name;
        const char *variable;
        const char *value;
    };
    const Row rows[] = {
        {"added", "VARNELO_TEST_ADDED", "one two"},
        {"overridden", "LC_ALL", "overridden"},
        {"absent", "VARNELO_TEST_ABSENT", "<unset>"},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        CHECK(RunProcess(Helper(), {"env", row.variable}, options).out == row.value);
    }
    // Run without the options, the child must not see the addition: it belongs to one run and may
    // not leak into this process's own environment.
    CHECK(RunProcess(Helper(), {"env", "VARNELO_TEST_ADDED"}).out == "<unset>");
}

TEST_CASE("a working directory of its own")
{
    const TemporaryDirectory dir;
    // Letters outside ASCII and blanks make the name depend on the UTF-8 conversion in both
    // directions.
    const std::filesystem::path named = dir / "名字 with space";
    std::filesystem::create_directory(named);
    ProcessOptions options;
    options.workingDirectory = PathToUtf8(named);
    const ProcessResult result = RunProcess(Helper(), {"cwd"}, options);
    CHECK(result.exitCode == 0);
    // Asks whether both paths lead to the same directory, as the child may spell it differently,
    // for example with symbolic links resolved.
    CHECK(std::filesystem::equivalent(PathFromUtf8(result.out), named));
    CHECK(PathFromUtf8(RunProcess(Helper(), {"cwd"}).out) == std::filesystem::current_path());
}

TEST_CASE("exit statuses and standard error")
{
    // POSIX hands on only the low eight bits of an exit status, so 255 is the largest that arrives
    // unchanged.
    for (const int status : {0, 1, 3, 42, 255}) {
        CAPTURE(status);
        const ProcessResult result = RunProcess(Helper(), {"exit", std::to_string(status)});
        CHECK(result.exitCode == status);
        CHECK_FALSE(result.crashed);
        CHECK(result.err == "bye");
    }
}

TEST_CASE("standard input open or closed")
{
    struct Row {
        std::string name;
        bool closed;
        const char *seen;
    };
    // The helper says "closed" only when reading fails with an error. The piped row sends no
    // input, and the plain end of file it meets counts as "open".
    const Row rows[] = {{"piped", false, "open"}, {"closed", true, "closed"}};
    for (const Row &row : rows) {
        CAPTURE(row.name);
        ProcessOptions options;
        options.closedStandardInput = row.closed;
        const ProcessResult result = RunProcess(Helper(), {"input"}, options);
        CHECK(result.exitCode == 0);
        CHECK(result.out == row.seen);
    }
}

TEST_CASE("a reader that has seen enough closes its end")
{
    ProcessOptions options;
    options.closeOutputAfter = 1000;
    // The flood must far exceed what a pipe holds, or the child could finish writing before its
    // reader goes away.
    const ProcessResult result = RunProcess(Helper(), {"flood", "50000000"}, options);
    CHECK_FALSE(result.timedOut);
    CHECK(result.out == std::string(1000, 'x'));
    CHECK((result.crashed || result.exitCode == 7)); // SIGPIPE, or a failed write
}

TEST_CASE("a child that outlives its time is killed")
{
    ProcessOptions options;
    options.input = "never read";
    // The sleep mode loops forever, so only the runner's kill can end this child, and the result
    // is both timed out and crashed.
    options.timeoutMs = 300;
    const ProcessResult result = RunProcess(Helper(), {"sleep"}, options);
    CHECK(result.timedOut);
    CHECK(result.crashed);
}

TEST_CASE("a program that cannot start")
{
    const ProcessResult result = RunProcess(Helper() + "-missing", {});
    CHECK(result.exitCode != 0);
    CHECK_FALSE(result.timedOut);
    // A failed start leaves an object that can still be asked: ReadLine gives nothing and Wait
    // reports -1.
    ChildProcess child(Helper() + "-missing", {});
    CHECK_FALSE(child.Started());
    CHECK_FALSE(child.ReadLine(100).has_value());
    CHECK(child.Wait(1000).exitCode == -1);
}

TEST_CASE("talking to a running child line by line")
{
    ChildProcess child(Helper(), {"echo"});
    REQUIRE(child.Started());
    CHECK(child.Write("first\n"));
    CHECK(child.ReadLine(30000) == "first");
    // One write carries two lines: the first read must drop the CR and keep "third" for the next.
    CHECK(child.Write("second\r\nthird\n"));
    CHECK(child.ReadLine(30000) == "second");
    CHECK(child.ReadLine(30000) == "third");
    // The helper flushes only at a LF, so this text stays in its buffer until the end of input
    // makes it exit. The 200 ms wait is meant to run out.
    CHECK(child.Write("no end yet"));
    CHECK_FALSE(child.ReadLine(200).has_value()); // nothing whole to read
    child.CloseInput();
    CHECK(child.ReadLine(30000) == "no end yet");
    CHECK_FALSE(child.ReadLine(30000).has_value());
    const ProcessResult result = child.Wait(30000);
    CHECK(result.exitCode == 0);
    CHECK_FALSE(result.timedOut);
}

TEST_CASE("Wait gives what was not read, and closes standard input")
{
    ChildProcess child(Helper(), {"echo"});
    CHECK(child.Write("a\nb\nc"));
    CHECK(child.ReadLine(30000) == "a");
    // The echo child ends only at the end of its input, so Wait has to close that, or it would run
    // into its timeout. Of "a\nb\nc" the line "a" is already taken, which leaves "b\nc".
    const ProcessResult result = child.Wait(30000);
    CHECK(result.exitCode == 0);
    CHECK(result.out == "b\nc");
}

TEST_CASE("a killed child reads as crashed")
{
    ChildProcess child(Helper(), {"sleep"});
    REQUIRE(child.Started());
    child.Kill();
    const ProcessResult result = child.Wait(30000);
    CHECK(result.crashed);
    // Unlike a child that outlives its time, one ended by Kill is not reported as timed out.
    CHECK_FALSE(result.timedOut);
    CHECK_FALSE(child.Write("too late\n"));
}

TEST_CASE("a child left running is ended with its owner")
{
    // The helper never ends by itself and neither Kill nor Wait is called, so ending it falls to
    // the destructor at the end of this scope.
    ChildProcess child(Helper(), {"sleep"});
    CHECK(child.Started());
}
