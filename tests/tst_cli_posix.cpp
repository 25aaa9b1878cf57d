// varnelo-cli where only a POSIX system can show it: the signals that end a
// run, owners and set-ID bits (as root, with a second user), a file system
// that refuses a mode, a standard output the program was started without, and
// one that is a terminal.
#include "interleave/Interleave.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TextFiles.h"
#include "tests/support/ThisProgram.h"
#include "tests/support/Unicode.h"

#include <doctest/doctest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace varnelo;
using test::ProcessResult;
using test::ReadFile;
using test::WriteFile;
using Arguments = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

const std::string &Cli()
{
    static const std::string path = test::ProgramBesideThisOne(VARNELO_CLI);
    return path;
}

std::string Reference(const std::string &utf8, std::uint64_t seed)
{
    SeedRandom(seed);
    return test::Utf8(InterleaveText(DropLineBreaks(test::Utf16(utf8)), TSuffixKind::skDigit));
}

bool Contains(const std::string &text, const std::string &piece)
{
    return text.find(piece) != std::string::npos;
}

std::string Text(std::size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += "interrupted\n";
    return text;
}

// The size of the temporary file beside target, once there is one.
std::uintmax_t TemporarySize(const fs::path &target)
{
    const std::string prefix = "." + target.filename().string() + ".";
    for (const auto &entry : fs::directory_iterator(target.parent_path())) {
        std::error_code gone;
        if (entry.path().filename().string().starts_with(prefix))
            return fs::file_size(entry.path(), gone);
    }
    return 0;
}

// varnelo-cli -o target, reading a pipe this test writes to, with no core
// file on SIGQUIT and, if ignored is not 0, that signal ignored from the start.
class WritingRun {
public:
    WritingRun(const fs::path &target, int ignored)
    {
        const std::string program = Cli();
        const std::string output = target.string();
        int ends[2];
        REQUIRE(pipe2(ends, O_CLOEXEC) == 0);
        pid_ = fork();
        REQUIRE(pid_ >= 0);
        if (pid_ == 0) {
            dup2(ends[0], STDIN_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
                std::signal(signal, signal == ignored ? SIG_IGN : SIG_DFL);
            execl(program.c_str(), program.c_str(), "--seed", "12", "-o", output.c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        close(ends[0]);
        input_ = ends[1];
    }
    ~WritingRun()
    {
        CloseInput();
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    WritingRun(const WritingRun &) = delete;
    WritingRun &operator=(const WritingRun &) = delete;

    bool Write(const std::string &bytes)
    {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t written = write(input_, bytes.data() + at, bytes.size() - at);
            if (written <= 0)
                return false;
            at += static_cast<std::size_t>(written);
        }
        return true;
    }
    void CloseInput()
    {
        if (input_ >= 0)
            close(input_);
        input_ = -1;
    }
    void Signal(int signal) { kill(pid_, signal); }
    int Wait()
    {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
};

// Runs varnelo-cli as user nobody (group nogroup, no other groups) when asked.
ProcessResult RunCliAs(bool asNobody, const std::string &program, const Arguments &arguments,
                       const std::string &input)
{
    test::ProcessOptions options;
    options.input = input;
    if (!asNobody)
        return test::RunProcess(program, arguments, options);
    Arguments withUser{"--reuid=65534", "--regid=65534", "--clear-groups", program};
    withUser.insert(withUser.end(), arguments.begin(), arguments.end());
    return test::RunProcess("setpriv", withUser, options);
}

// Runs varnelo-cli with input from a file and its standard output on a
// terminal in raw mode, which passes the bytes as written; the bytes the
// terminal received, or nullopt if the run failed.
std::optional<std::string> RunOnTerminal(const Arguments &arguments, const fs::path &input)
{
    int controller = -1;
    int terminal = -1;
    if (openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0)
        return std::nullopt;
    termios mode{};
    tcgetattr(terminal, &mode);
    cfmakeraw(&mode);
    tcsetattr(terminal, TCSANOW, &mode);
    std::vector<std::string> argv = {Cli()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char *> pointers;
    for (std::string &argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(controller);
        close(terminal);
        return std::nullopt;
    }
    if (pid == 0) {
        const int in = open(input.c_str(), O_RDONLY);
        dup2(in, STDIN_FILENO);
        dup2(terminal, STDOUT_FILENO);
        close(controller);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    close(terminal);
    std::string received;
    char buffer[4096];
    for (;;) { // EIO once the program has ended and the terminal is closed
        const ssize_t got = read(controller, buffer, sizeof buffer);
        if (got > 0)
            received.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(controller);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return received;
}

} // namespace

// On a terminal the output ends with a line break, so that the shell's prompt
// starts on a line of its own; a pipe and a file get exactly the text's bytes.
TEST_CASE("a line break at the end on a terminal only")
{
    struct Row {
        const char *name;
        Arguments arguments;
        std::string input;
    };
    const Row rows[] = {
        {"generated", {"--seed", "5"}, "你好\n👍🏽ab"},
        {"restored", {"--restore"}, "a1b2"},
        {"kept lines, ending in a line break", {"--keep-lines", "--seed", "5"}, "ab\ncd\n"},
        {"nothing", {"--seed", "5"}, ""},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const test::TemporaryDirectory dir;
        WriteFile(dir / "in.txt", row.input);
        test::ProcessOptions options;
        options.input = row.input;
        const ProcessResult piped = test::RunProcess(Cli(), row.arguments, options);
        REQUIRE(piped.exitCode == 0);
        const fs::path file = dir / "out.txt";
        options.environment = {{"OUTPUT_FILE", file.string()}};
        Arguments toFile = {"-c", "exec \"$0\" \"$@\" >\"$OUTPUT_FILE\"", Cli()};
        toFile.insert(toFile.end(), row.arguments.begin(), row.arguments.end());
        REQUIRE(test::RunProcess("/bin/sh", toFile, options).exitCode == 0);
        CHECK(ReadFile(file) == piped.out);
        const std::optional<std::string> shown = RunOnTerminal(row.arguments, dir / "in.txt");
        REQUIRE(shown);
        const bool ended = piped.out.empty() || piped.out.back() == '\n';
        CHECK(*shown == piped.out + (ended ? "" : "\n"));

        // With -o the terminal gets nothing, and the file what the pipe got.
        Arguments toOutput = row.arguments;
        toOutput.insert(toOutput.end(), {"-o", (dir / "o.txt").string()});
        const std::optional<std::string> besideOutput = RunOnTerminal(toOutput, dir / "in.txt");
        REQUIRE(besideOutput);
        CHECK(besideOutput->empty());
        CHECK(ReadFile(dir / "o.txt") == piped.out);
    }
}

// A run ended by a signal leaves no temporary file behind and the target as it
// was, and ends with that signal's usual status. A signal ignored by whoever
// started the program stays ignored.
TEST_CASE("signals during -o remove the temporary file")
{
    struct Row {
        std::string name;
        int signal;
        bool ignoredAtStart;
    };
    const Row rows[] = {
        {"SIGINT", SIGINT, false},        {"SIGTERM", SIGTERM, false},
        {"SIGHUP", SIGHUP, false},        {"SIGQUIT", SIGQUIT, false},
        {"SIGINT ignored", SIGINT, true}, {"SIGHUP ignored", SIGHUP, true},
    };
    const std::string first = Text(3 << 20); // more than one chunk is written first
    const std::string rest = Text(1 << 20);
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const test::TemporaryDirectory dir;
        const fs::path target = dir / "out.txt";
        WriteFile(target, "previous");
        WritingRun run(target, row.ignoredAtStart ? row.signal : 0);
        REQUIRE(run.Write(first));
        // The signal comes while the temporary file is being written.
        for (int wait = 0; wait < 6000 && TemporarySize(target) == 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        REQUIRE(TemporarySize(target) > 0);
        run.Signal(row.signal);
        if (row.ignoredAtStart) {
            REQUIRE(run.Write(rest));
            run.CloseInput();
        }
        const int status = run.Wait();
        if (row.ignoredAtStart) {
            CHECK(WIFEXITED(status));
            CHECK(WEXITSTATUS(status) == 0);
            CHECK(ReadFile(target) == Reference(first + rest, 12));
        } else {
            CHECK(WIFSIGNALED(status));
            CHECK(WTERMSIG(status) == row.signal);
            CHECK(ReadFile(target) == "previous");
        }
        CHECK(dir.Entries() == std::vector<std::string>{"out.txt"});
    }
}

// -o puts a new file in the old one's place. Root gives it the old owner and
// group; a writer who cannot keeps the mode less the set-user-ID or
// set-group-ID bit that would now grant the writer's rights.
TEST_CASE("-o keeps the owner or drops the set-ID bits")
{
    if (geteuid() != 0) {
        MESSAGE("needs root to give files to user nobody: left out");
        return;
    }
    struct Row {
        std::string name;
        bool writerIsNobody;
        uid_t owner;
        gid_t group;
        mode_t mode;
        uid_t expectedOwner;
        gid_t expectedGroup;
        mode_t expectedMode;
    };
    const Row rows[] = {
        {"root replaces nobody's set-user-ID file", false, kNobody, kNogroup, 04777, kNobody,
         kNogroup, 04777},
        {"root replaces a set-ID file of nobody and group root", false, kNobody, 0, 06755, kNobody,
         0, 06755},
        {"root replaces a file of its own", false, 0, 0, 04750, 0, 0, 04750},
        {"nobody replaces root's set-user-ID file", true, 0, 0, 04755, kNobody, kNogroup, 0755},
        {"nobody replaces root's set-ID file", true, 0, 0, 06775, kNobody, kNogroup, 0775},
        {"nobody replaces a set-group-ID file of its own with group root", true, kNobody, 0, 02775,
         kNobody, kNogroup, 0775},
        {"nobody replaces its own set-user-ID file", true, kNobody, kNogroup, 04755, kNobody,
         kNogroup, 04755},
    };
    // A copy of the program that user nobody can reach.
    const test::TemporaryDirectory programs;
    fs::permissions(programs.Path(), fs::perms(0755));
    const fs::path copy = programs / "varnelo-cli";
    fs::copy_file(Cli(), copy);
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const test::TemporaryDirectory dir;
        fs::permissions(dir.Path(), fs::perms(0777)); // nobody may replace files here
        const fs::path target = dir / "out.txt";
        WriteFile(target, "previous");
        REQUIRE(chown(target.c_str(), row.owner, row.group) == 0);
        REQUIRE(chmod(target.c_str(), row.mode) == 0); // after chown, which drops set-ID bits
        const ProcessResult result = RunCliAs(row.writerIsNobody, copy.string(),
                                              {"--seed", "2", "-o", target.string()}, "ab");
        CHECK(result.err == "");
        CHECK(result.exitCode == 0);
        CHECK(ReadFile(target) == Reference("ab", 2));
        struct stat info {};
        REQUIRE(stat(target.c_str(), &info) == 0);
        CHECK(info.st_uid == row.expectedOwner);
        CHECK(info.st_gid == row.expectedGroup);
        CHECK((info.st_mode & 07777) == row.expectedMode);
        CHECK(dir.Entries() == std::vector<std::string>{"out.txt"});
    }
}

// Where the file system refuses the old file's mode, the old file stays as it
// is: no replacement with other permissions, no temporary file left. A new
// file takes what the file system gives it.
TEST_CASE("a mode that cannot be kept leaves the target untouched")
{
    test::ProcessOptions options;
    options.input = "ab";
    const char *asan = std::getenv("ASAN_OPTIONS");
    // The stand-in for such a file system is loaded before the sanitizer's runtime.
    options.environment = {
        {"LD_PRELOAD", VARNELO_REFUSE_FCHMOD},
        {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
    struct Row {
        std::string name;
        bool exists;
        int status;
        std::string content;
        std::string message;
    };
    const Row rows[] = {
        {"an existing file", true, 1, "previous", "out.txt: cannot keep its permissions"},
        {"a new file", false, 0, Reference("ab", 3), ""},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const test::TemporaryDirectory dir;
        const fs::path target = dir / "out.txt";
        if (row.exists) {
            WriteFile(target, "previous");
            fs::permissions(target, fs::perms(0640));
        }
        const ProcessResult result =
            test::RunProcess(Cli(), {"--seed", "3", "-o", target.string()}, options);
        CHECK(result.exitCode == row.status);
        CHECK(ReadFile(target) == row.content);
        CHECK(dir.Entries() == std::vector<std::string>{"out.txt"});
        if (row.exists)
            CHECK(fs::status(target).permissions() == fs::perms(0640));
        CHECK_MESSAGE(Contains(result.err, row.message), result.err);
    }
}

// A standard output the program was started without is an error when it is
// written to, not a quiet success into the place holder.
TEST_CASE("no standard output")
{
    const test::TemporaryDirectory dir;
    WriteFile(dir / "in.txt", "ab");
    const ProcessResult result = test::RunProcess(
        "/bin/sh", {"-c", "exec \"$0\" \"$@\" >&-", Cli(), (dir / "in.txt").string()});
    CHECK(result.exitCode == 1);
    CHECK_MESSAGE(Contains(result.err, "standard output: "), result.err);
}
