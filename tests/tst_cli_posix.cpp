// varnelo-cli where only a POSIX system can show it: the signals that end a
// run, owners and set-ID bits (as root, with a second user), a file system
// that refuses a mode, a standard output the program was started without, one
// that is a terminal, and a limit on memory.
#include "interleave/Interleave.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DoctestSkip.h"
#include "tests/support/Emulator.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TextFiles.h"
#include "tests/support/ThisProgram.h"
#include "tests/support/Unicode.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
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
// file, every signal at its default action but ignored (if not 0), and files
// limited to fileSizeLimit bytes (if not 0).
class WritingRun {
public:
    WritingRun(const fs::path &target, int ignored, rlim_t fileSizeLimit = 0)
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
            if (fileSizeLimit != 0) {
                const rlimit fileSize{fileSizeLimit, fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &fileSize);
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int signal = 1; signal <= SIGRTMAX; ++signal)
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

test::ProcessOptions WithInput(const std::string &input)
{
    test::ProcessOptions options;
    options.input = input;
    return options;
}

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
// was, and ends with that signal's usual status: every signal whose default
// action ends a process, sent by someone or raised by a limit. A signal
// ignored by whoever started the program stays ignored.
TEST_CASE("signals during -o remove the temporary file" * doctest::test_suite("signals"))
{
    if (test::UnderEmulator()) {
        test::Skip("qemu-user keeps real-time signals for itself and ends a program that a "
                   "signal ends with a core dump of its own");
        return;
    }
    struct Row {
        std::string name;
        int signal;
        bool ignoredAtStart = false;
        rlim_t fileSizeLimit = 0; // the signal comes from exceeding it, not from the test
    };
    const Row rows[] = {
        {"SIGINT", SIGINT},
        {"SIGTERM", SIGTERM},
        {"SIGHUP", SIGHUP},
        {"SIGQUIT", SIGQUIT},
        {"SIGUSR1", SIGUSR1},
        {"SIGUSR2", SIGUSR2},
        {"SIGALRM", SIGALRM},
        {"SIGXCPU", SIGXCPU},
        {"SIGVTALRM", SIGVTALRM},
        {"SIGPROF", SIGPROF},
        {"SIGPIPE", SIGPIPE},
        {"SIGABRT", SIGABRT},
        {"SIGPWR", SIGPWR},
        {"SIGIO", SIGIO},
        {"SIGSTKFLT", SIGSTKFLT},
        {"SIGRTMIN", SIGRTMIN},
        {"SIGRTMAX", SIGRTMAX},
        {"SIGXFSZ from a file size limit", SIGXFSZ, false, 1 << 20},
        {"SIGINT ignored", SIGINT, true},
        {"SIGHUP ignored", SIGHUP, true},
        {"SIGUSR1 ignored", SIGUSR1, true},
    };
    const std::string first = Text(3 << 20); // more than one chunk is written first
    const std::string rest = Text(1 << 20);
    // A program ended by its file size limit no longer reads: writing to it
    // fails instead of ending this test.
    std::signal(SIGPIPE, SIG_IGN);
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const test::TemporaryDirectory dir;
        const fs::path target = dir / "out.txt";
        WriteFile(target, "previous");
        WritingRun run(target, row.ignoredAtStart ? row.signal : 0, row.fileSizeLimit);
        if (row.fileSizeLimit != 0) {
            run.Write(first); // until the program ends in the middle
            run.CloseInput();
        } else {
            REQUIRE(run.Write(first));
            // The signal comes while the temporary file is being written.
            for (int wait = 0; wait < 6000 && TemporarySize(target) == 0; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            REQUIRE(TemporarySize(target) > 0);
            run.Signal(row.signal);
        }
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

// -o through symbolic links replaces the file they lead to, in that file's
// directory, and leaves every link as it was; a link to nothing makes the
// file it names; a loop of links is an error that changes nothing.
TEST_CASE("-o replaces the file a symbolic link leads to")
{
    struct Row {
        std::string name;
        std::vector<std::pair<std::string, std::string>> links; // name, what it leads to
        std::string named;                                      // the name given to -o
        std::string replaced; // the file that gets the output; empty: none
        int status;
        std::string message;
    };
    const Row rows[] = {
        {"a link beside the file", {{"link", "file"}}, "link", "file", 0, ""},
        {"a link to another directory", {{"link", "other/file"}}, "link", "other/file", 0, ""},
        {"a relative link read from its own directory",
         {{"other/link", "../file"}},
         "other/link",
         "file",
         0,
         ""},
        {"a chain of links",
         {{"first", "other/second"}, {"other/second", "../file"}},
         "first",
         "file",
         0,
         ""},
        {"a link to nothing yet", {{"link", "other/new"}}, "link", "other/new", 0, ""},
        {"a loop of links",
         {{"first", "second"}, {"second", "first"}},
         "first",
         "",
         1,
         std::strerror(ELOOP)},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const test::TemporaryDirectory dir;
        fs::create_directory(dir / "other");
        WriteFile(dir / "file", "previous");
        WriteFile(dir / "other/file", "previous");
        for (const auto &[name, leadsTo] : row.links)
            fs::create_symlink(leadsTo, dir / name);
        const ProcessResult result = test::RunProcess(
            Cli(), {"--seed", "7", "-o", (dir / row.named).string()}, WithInput("ab"));
        CHECK(result.exitCode == row.status);
        CHECK_MESSAGE(Contains(result.err, row.message), result.err);
        for (const auto &[name, leadsTo] : row.links) {
            CHECK(fs::is_symlink(fs::symlink_status(dir / name)));
            CHECK(fs::read_symlink(dir / name) == leadsTo);
        }
        for (const std::string file : {"file", "other/file", "other/new"}) {
            CAPTURE(file);
            const std::string expected = file == row.replaced  ? Reference("ab", 7)
                                         : file == "other/new" ? "<none>"
                                                               : "previous";
            CHECK((fs::exists(dir / file) ? ReadFile(dir / file) : "<none>") == expected);
        }
        // Nothing left beside the links or the file.
        std::vector<std::string> left;
        for (const auto &entry : fs::recursive_directory_iterator(dir.Path()))
            if (entry.path().filename().string().starts_with("."))
                left.push_back(entry.path().string());
        CHECK(left.empty());
    }
}

// A target that is no regular file is written where it is, never replaced by
// one: a FIFO, a terminal, a character device.
TEST_CASE("-o writes a device or a pipe in place")
{
    struct Row {
        std::string name;
        std::string kind;
    };
    const Row rows[] = {{"a FIFO", "fifo"}, {"a terminal", "terminal"}, {"/dev/null", "null"}};
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const test::TemporaryDirectory dir;
        std::string target;
        int terminal = -1;
        int held = -1;
        std::thread reader;
        std::string got;
        if (row.kind == "fifo") {
            target = (dir / "fifo").string();
            REQUIRE(mkfifo(target.c_str(), 0600) == 0);
            reader = std::thread([&] { got = ReadFile(target); });
        } else if (row.kind == "terminal") {
            terminal = posix_openpt(O_RDWR | O_NOCTTY);
            REQUIRE(terminal >= 0);
            REQUIRE(grantpt(terminal) == 0);
            REQUIRE(unlockpt(terminal) == 0);
            target = ptsname(terminal);
            // Held open so that what was written waits to be read; raw, so
            // that it comes as it was written.
            held = open(target.c_str(), O_RDWR | O_NOCTTY);
            REQUIRE(held >= 0);
            termios settings{};
            tcgetattr(held, &settings);
            cfmakeraw(&settings);
            tcsetattr(held, TCSANOW, &settings);
        } else {
            target = "/dev/null";
        }
        struct stat before {};
        REQUIRE(stat(target.c_str(), &before) == 0);
        const ProcessResult result =
            test::RunProcess(Cli(), {"--seed", "8", "-o", target}, WithInput("ab"));
        CHECK(result.exitCode == 0);
        CHECK(result.err == "");
        if (reader.joinable())
            reader.join();
        if (terminal >= 0) {
            std::array<char, 64> buffer{};
            const ssize_t count = read(terminal, buffer.data(), buffer.size());
            got.assign(buffer.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
        }
        if (row.kind != "null")
            CHECK(got == Reference("ab", 8));
        struct stat after {};
        REQUIRE(stat(target.c_str(), &after) == 0);
        CHECK(after.st_ino == before.st_ino);
        CHECK((after.st_mode & S_IFMT) == (before.st_mode & S_IFMT));
        if (terminal >= 0) {
            close(held);
            close(terminal);
        }
        CHECK(dir.Entries() ==
              (row.kind == "fifo" ? std::vector<std::string>{"fifo"} : std::vector<std::string>{}));
    }
}

namespace {

// Whether /dev/stdout may be tried here: by root only in a /dev of its own
// (a private mount namespace), so that a mistake cannot replace the real one.
bool DevStdoutCanBeTried()
{
    return geteuid() != 0 || std::system("unshare -m true >/dev/null 2>&1") == 0;
}

} // namespace

// -o /dev/stdout (or another name of the file standard output is open on)
// writes to standard output, whatever it is: a pipe, a file the shell
// truncated, a file opened for appending. /dev/stdout stays a link.
TEST_CASE("-o /dev/stdout is standard output" * doctest::skip(!DevStdoutCanBeTried()))
{
    struct Row {
        std::string name;
        std::string named;    // given to -o
        std::string redirect; // of the shell's standard output; empty: the test's pipe
        std::string previous; // what the redirected file held
        std::string expected; // in the file, or on the pipe
    };
    const std::string output = Reference("ab", 9);
    const Row rows[] = {
        {"/dev/stdout to a pipe", "/dev/stdout", "", "", output},
        {"/dev/stdout to a file", "/dev/stdout", ">", "previous", output},
        {"/dev/stdout appending to a file", "/dev/stdout", ">>", "previous", "previous" + output},
        {"/proc/self/fd/1 appending to a file", "/proc/self/fd/1", ">>", "previous",
         "previous" + output},
        {"the file itself, appended to", "<file>", ">>", "previous", "previous" + output},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const test::TemporaryDirectory dir;
        const fs::path file = dir / "out.txt";
        WriteFile(file, row.previous);
        const std::string named = row.named == "<file>" ? file.string() : row.named;
        // Then /dev/stdout must still be a link.
        std::string script = "\"$0\" --seed 9 -o " + named;
        if (!row.redirect.empty())
            script += " " + row.redirect + " " + file.string();
        script += " && test -L /dev/stdout";
        Arguments command{"/bin/sh", "-c", script, Cli()};
        if (geteuid() == 0) {
            // A /dev of its own, with the usual link.
            command = {"unshare",
                       "-m",
                       "/bin/sh",
                       "-c",
                       "mount -t tmpfs tmpfs /dev && ln -s /proc/self/fd/1 /dev/stdout && " +
                           script,
                       Cli()};
        }
        const ProcessResult result = test::RunProcess(
            command[0], Arguments(command.begin() + 1, command.end()), WithInput("ab"));
        CHECK(result.exitCode == 0);
        CHECK(result.err == "");
        CHECK((row.redirect.empty() ? result.out : ReadFile(file)) == row.expected);
        CHECK(dir.Entries() == std::vector<std::string>{"out.txt"});
    }
}

// A file this user may not write is refused with a message that says so, and
// left as it was: root tries as another user, to whom its own file and one it
// may not write are read-only, in a directory where it may make files.
TEST_CASE("-o refuses a file that another user may not write" * doctest::skip(geteuid() != 0))
{
    struct Row {
        std::string name;
        uid_t owner;
        mode_t mode;
    };
    const Row rows[] = {
        {"its own file without write permission", kNobody, 0444},
        {"root's file", 0, 0644},
    };
    const test::TemporaryDirectory programs;
    fs::permissions(programs.Path(), fs::perms(0755));
    const fs::path copy = programs / "varnelo-cli";
    fs::copy_file(Cli(), copy);
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const test::TemporaryDirectory dir;
        fs::permissions(dir.Path(), fs::perms(0777));
        const fs::path target = dir / "out.txt";
        WriteFile(target, "previous");
        REQUIRE(chown(target.c_str(), row.owner, row.owner == 0 ? 0 : kNogroup) == 0);
        REQUIRE(chmod(target.c_str(), row.mode) == 0);
        const ProcessResult result = RunCliAs(true, copy.string(), {"-o", target.string()}, "ab");
        CHECK(result.exitCode == 1);
        CHECK(result.err == "varnelo-cli: " + target.string() +
                                ": cannot be written: " + std::strerror(EACCES) + "\n");
        CHECK(ReadFile(target) == "previous");
        struct stat info {};
        REQUIRE(stat(target.c_str(), &info) == 0);
        CHECK(info.st_uid == row.owner);
        CHECK((info.st_mode & 07777) == row.mode);
        CHECK(dir.Entries() == std::vector<std::string>{"out.txt"});
    }
}

// -o puts a new file in the old one's place. Root gives it the old owner and
// group; another writer that may write the file keeps the mode less the set-user-ID or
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
        {"nobody replaces root's set-user-ID file", true, 0, 0, 04777, kNobody, kNogroup, 0777},
        {"nobody replaces root's set-ID file", true, 0, 0, 06777, kNobody, kNogroup, 0777},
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
// is, and the message says why: no replacement with other permissions, no
// temporary file left. A new file gets the mode any new file gets under the
// umask from its creation, with no change of mode that could fail.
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
        std::string umask;
        int status;
        std::string content;
        mode_t mode;
        std::string message;
    };
    const Row rows[] = {
        {"an existing file", true, "022", 1, "previous", 0640,
         "out.txt: cannot keep its permissions: " + std::string(std::strerror(EPERM))},
        {"a new file, umask 022", false, "022", 0, Reference("ab", 3), 0644, ""},
        {"a new file, umask 027", false, "027", 0, Reference("ab", 3), 0640, ""},
        {"a new file, umask 077", false, "077", 0, Reference("ab", 3), 0600, ""},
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
            test::RunProcess("/bin/sh",
                             {"-c", "umask " + row.umask + "; exec \"$0\" \"$@\"", Cli(), "--seed",
                              "3", "-o", target.string()},
                             options);
        CHECK(result.exitCode == row.status);
        CHECK(ReadFile(target) == row.content);
        CHECK(dir.Entries() == std::vector<std::string>{"out.txt"});
        CHECK(fs::status(target).permissions() == fs::perms(row.mode));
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

namespace {

// varnelo-cli --seed 12 -o target with input from a file, its address space
// limited to limit bytes; its standard error is left in errors.
int RunWithAddressLimit(rlim_t limit, const fs::path &input, const fs::path &target,
                        const fs::path &errors)
{
    const std::string program = Cli();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0)
            _exit(126);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        const rlimit space{limit, limit};
        setrlimit(RLIMIT_AS, &space);
        execl(program.c_str(), program.c_str(), "--seed", "12", "-o", target.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

// Limits on the address space from one the program cannot even be loaded
// under to one it runs under: wherever an allocation fails on the way
// (the arguments, the buffers, the output file), the run ends with its own
// message and status 1, and the target stays as it was with nothing beside it.
TEST_CASE("out of memory: a message, status 1 and the target untouched" *
          doctest::test_suite("memory"))
{
#if defined(__SANITIZE_ADDRESS__)
    test::Skip("a sanitizer's shadow memory does not fit under a limit on the address space");
    return;
#endif
    if (test::UnderEmulator()) {
        test::Skip("a limit on the address space falls on the emulator, which reserves the "
                   "program's whole address space up front");
        return;
    }
    const test::TemporaryDirectory dir;
    const fs::path input = dir / "in.txt";
    const std::string text = Text(3 << 20); // more than one chunk
    WriteFile(input, text);
    const std::string expected = Reference(text, 12);
    const test::TemporaryDirectory outputs;
    const fs::path target = outputs / "out.txt";
    const fs::path errors = dir / "errors.txt";
    int refused = 0;
    int completed = 0;
    // From 2 MB (below that the system's loader itself may crash), in steps
    // small enough to meet each allocation on the way.
    for (rlim_t limit = 2 << 20; limit <= (rlim_t{96} << 20) && completed < 3; limit += 64 << 10) {
        CAPTURE(limit);
        WriteFile(target, "previous");
        const int status = RunWithAddressLimit(limit, input, target, errors);
        const std::string message = ReadFile(errors);
        REQUIRE(WIFEXITED(status));
        // Below some limit the system's loader cannot map the program at all.
        if (WEXITSTATUS(status) == 127 && Contains(message, "error while loading shared libraries"))
            continue;
        if (WEXITSTATUS(status) == 0) {
            CHECK(message.empty());
            CHECK(ReadFile(target) == expected);
            ++completed;
        } else {
            CHECK(WEXITSTATUS(status) == 1);
            CHECK(message == "varnelo-cli: out of memory\n");
            CHECK(ReadFile(target) == "previous");
            ++refused;
        }
        CHECK(outputs.Entries() == std::vector<std::string>{"out.txt"});
    }
    MESSAGE("refused under " << refused << " limits, then ran to the end");
    CHECK(refused >= 4);
    CHECK(completed == 3);
}
