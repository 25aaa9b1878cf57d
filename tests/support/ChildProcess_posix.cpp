// The test process runner on POSIX: posix_spawn with pipes, and one poll()
// loop over all of a child's streams so that none of them can fill up while
// another is being waited on.
#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Spawn makes the pipes, starts the program and hands back its pid with the parent's pipe ends.
// RunProcess feeds the input and collects both outputs until the streams are closed, then reaps
// the child; ChildProcess keeps the same pieces in its State, so that a test can talk to the child
// step by step. Every wait is measured against one deadline fixed at the start of the call, so
// interruptions and partial reads do not extend it. A child is reaped once, either by Reap when it
// ends in time or by KillAndReap, and State::reaped then keeps its pid from being used again.
extern char **environ;

namespace varnelo::test {
namespace {

using Clock = std::chrono::steady_clock;
using Environment = std::vector<std::pair<std::string, std::string>>;

// Owns one descriptor and closes it on destruction. Declaring the moves removes the copies, so two
// objects cannot close the same number; -1 means empty, and closing an empty one does nothing.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(Fd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Both ends close on exec, so a child gets only what it is given, and lie
// above the standard descriptors, so that dup2 onto 0, 1 or 2 never meets its
// own source (which would keep the close-on-exec flag).
bool MakePipe(Fd &readEnd, Fd &writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // These own the original pair and close it on return; the callers get the duplicates. If a
    // duplication fails, its Fd holds -1 and the last line returns false.
    const Fd first(fds[0]), second(fds[1]);
    // F_DUPFD_CLOEXEC takes the lowest free number from 3 up. If this process runs without
    // standard input, pipe2 may hand out 0, and the copy still lands on 3 or higher.
    readEnd = Fd(::fcntl(first.Get(), F_DUPFD_CLOEXEC, 3));
    writeEnd = Fd(::fcntl(second.Get(), F_DUPFD_CLOEXEC, 3));
    return readEnd.IsOpen() && writeEnd.IsOpen();
}

// Adds the flag to those already set. RunProcess needs this because a pipe reported writable may
// have room for just part of the input, and a blocking write of the rest would stall the reading
// of the outputs.
void SetNonBlocking(const Fd &fd)
{
    if (fd.IsOpen())
        ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) | O_NONBLOCK);
}

// Inherited variables named in changes are left out before the changes are appended, so a name
// does not appear twice with an old and a new value. With LANG=C inherited and a change of LANG to
// de, the list holds just LANG=de.
std::vector<std::string> MergedEnvironment(const Environment &changes)
{
    std::vector<std::string> entries;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        if (std::none_of(changes.begin(), changes.end(),
                         [&](const auto &change) { return change.first == name; }))
            entries.emplace_back(text);
    }
    for (const auto &[name, value] : changes)
        entries.push_back(name + '=' + value);
    return entries;
}

// The null-terminated array that posix_spawnp expects. It points into the strings, so they must
// outlive it and stay unmodified while it is in use.
std::vector<char *> Pointers(std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    for (std::string &text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

enum class Input { Piped, Closed };
enum class Error { Piped, Inherited };

// A pid of -1 means that nothing was started, and failure then says why.
struct Spawned {
    pid_t pid = -1;
    Fd input, output, error; // the parent's ends
    std::string failure;
};

Spawned Spawn(const std::string &program, const std::vector<std::string> &arguments,
              const Environment &environment, Input input, Error error,
              const std::string &workingDirectory = {})
{
    Spawned spawned;
    // posix_spawn reports a program it cannot start only where its child
    // shares this process's memory until the exec; qemu-user's does not, and
    // its child just ends with status 127. A path is checked here first.
    if (program.find('/') != std::string::npos && ::access(program.c_str(), X_OK) != 0) {
        spawned.failure = "cannot start " + program + ": " + std::strerror(errno);
        return spawned;
    }
    // The child's ends are closed in this process when Spawn returns. If a copy of the output's
    // write end stayed open here, reading would never reach the end of the stream after the child
    // exits.
    Fd childInput, childOutput, childError;
    if ((input == Input::Piped && !MakePipe(childInput, spawned.input)) ||
        !MakePipe(spawned.output, childOutput) ||
        (error == Error::Piped && !MakePipe(spawned.error, childError))) {
        spawned.failure = std::string("pipe: ") + std::strerror(errno);
        return spawned;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input == Input::Piped)
        posix_spawn_file_actions_adddup2(&actions, childInput.Get(), 0);
    else
        posix_spawn_file_actions_addclose(&actions, 0);
    posix_spawn_file_actions_adddup2(&actions, childOutput.Get(), 1);
    if (error == Error::Piped)
        posix_spawn_file_actions_adddup2(&actions, childError.Get(), 2);
    if (!workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());

    // The child starts as from a shell: SIGPIPE at its default (a closed
    // reader ends it) and nothing blocked, whatever this thread has blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, pipeOnly;
    sigemptyset(&none);
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipeOnly);
    // The mask and the default set above take effect only when these flags name them.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = MergedEnvironment(environment);
    // Both pointer arrays are temporaries that live until the end of this full expression, which
    // covers the call. posix_spawnp returns its error code instead of setting errno, hence
    // strerror(status) below.
    const int status = posix_spawnp(&spawned.pid, program.c_str(), &actions, &attributes,
                                    Pointers(argv).data(), Pointers(envp).data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) {
        spawned.pid = -1;
        spawned.failure = "cannot start " + program + ": " + std::strerror(status);
    }
    return spawned;
}

// A write to a pipe whose reader has gone must fail with EPIPE, not end the
// test: SIGPIPE is blocked for this thread and, if the write raised it, taken.
ssize_t WriteWithoutSigpipe(int fd, const char *data, std::size_t size)
{
    sigset_t pipeOnly, previous, pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    sigpending(&pending);
    // A SIGPIPE that was pending before the write belongs to someone else and must stay pending,
    // so it is noted here and not taken below.
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    ssize_t written;
    do
        written = ::write(fd, data, size);
    while (written < 0 && errno == EINTR);
    // The signal calls below may change errno, while the callers tell EAGAIN from a closed reader
    // by it.
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        // A zero timeout makes sigtimedwait take a pending signal or return at once. It has to run
        // before the old mask is restored, or the signal would be delivered then.
        const timespec now{};
        while (sigtimedwait(&pipeOnly, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// Milliseconds left until deadline, never negative.
int RemainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The upper bound, about 12 days, keeps the value within int for poll. Less than a whole
    // millisecond left counts as 0.
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// An exit with status 3 gives exitCode 3. An end by signal 11 sets crashed and signal to 11 and
// leaves exitCode at -1.
void Decode(int status, ProcessResult &result)
{
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.crashed = true;
        result.signal = WTERMSIG(status);
    }
}

// Waits for the child until deadline; false if it is still running then.
bool Reap(pid_t pid, Clock::time_point deadline, ProcessResult &result)
{
    // waitpid has no timeout, so the child is polled with pauses of 1, 2, 4, 8, 16 and then 20 ms:
    // a quick exit is noticed soon and a long wait costs little. The status is checked before the
    // deadline, so a child that has already ended is still reaped when no time is left.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            Decode(status, result);
            return true;
        }
        if (done < 0 && errno != EINTR)
            return true; // not ours to wait for any more
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// The pid must not have been reaped yet. The wait can block because SIGKILL cannot be caught or
// ignored. If the child ended by itself just before the kill, its own status is what gets decoded.
void KillAndReap(pid_t pid, ProcessResult &result)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Decode(status, result);
}

// Reads what is there into text; false at the end of the stream or on an error.
bool ReadAvailable(const Fd &fd, std::string &text)
{
    // One read per call, so that a stream with much to say does not keep the poll loop from the
    // others. EAGAIN and EINTR count as still open; a read of 0 bytes is the end.
    char buffer[65536];
    const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
    if (got > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    return got < 0 && (errno == EAGAIN || errno == EINTR);
}

} // namespace

ProcessResult RunProcess(const std::string &program, const std::vector<std::string> &arguments,
                         const ProcessOptions &options)
{
    ProcessResult result;
    const auto deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
    Spawned child = Spawn(program, arguments, options.environment,
                          options.closedStandardInput ? Input::Closed : Input::Piped, Error::Piped,
                          options.workingDirectory);
    // A failed start is reported through err, with exitCode still -1 and neither crashed nor
    // timedOut set.
    if (child.pid < 0) {
        result.err = child.failure;
        return result;
    }
    SetNonBlocking(child.input);
    SetNonBlocking(child.output);
    SetNonBlocking(child.error);

    const std::string &input = options.input;
    // The piece size is 0 only for empty input, and the input is closed before the loop in that
    // case.
    const std::size_t piece = options.writePiece > 0 ? options.writePiece : input.size();
    std::size_t written = 0;
    if (input.empty())
        child.input.Close();
    if (options.closeOutputAfter == 0)
        child.output.Close();

    while (child.input.IsOpen() || child.output.IsOpen() || child.error.IsOpen()) {
        pollfd fds[3];
        // Closed streams are left out of fds, so an index there does not identify a stream; owners
        // maps it back to its Fd.
        Fd *owners[3];
        nfds_t count = 0;
        for (auto [fd, events] :
             {std::pair{&child.input, POLLOUT}, std::pair{&child.output, POLLIN},
              std::pair{&child.error, POLLIN}}) {
            if (fd->IsOpen()) {
                // revents starts at 0, so after an interrupted poll the loop below finds nothing
                // to do and the streams are polled again.
                fds[count] = {fd->Get(), static_cast<short>(events), 0};
                owners[count++] = fd;
            }
        }
        const int wait = RemainingMs(deadline);
        if (wait == 0) {
            result.timedOut = true;
            break;
        }
        if (::poll(fds, count, wait) < 0 && errno != EINTR)
            break;
        for (nfds_t i = 0; i < count; ++i) {
            // poll also reports hang-ups and errors that were not asked for. They count as ready
            // too: the read or write that follows then finds the end or the error and closes the
            // stream.
            if (fds[i].revents == 0)
                continue;
            Fd &fd = *owners[i];
            if (&fd == &child.input) {
                const std::size_t size = std::min(piece, input.size() - written);
                const ssize_t done = WriteWithoutSigpipe(fd.Get(), input.data() + written, size);
                if (done > 0)
                    written += static_cast<std::size_t>(done);
                else if (errno != EAGAIN)
                    fd.Close(); // the child stopped reading
                if (written == input.size())
                    fd.Close();
            } else if (&fd == &child.output) {
                if (!ReadAvailable(fd, result.out))
                    fd.Close();
                // With a limit of 10 and a first read of 4096 bytes, out is cut to 10 and the read
                // end closed, so the child's next write meets a closed pipe. The default limit is
                // the largest size_t and is not reached.
                if (result.out.size() >= options.closeOutputAfter) {
                    result.out.resize(options.closeOutputAfter);
                    fd.Close();
                }
            } else if (!ReadAvailable(fd, result.err)) {
                fd.Close();
            }
        }
    }
    // Closed streams do not prove that the child has ended, so it gets whatever time remains
    // before it is killed.
    if (!result.timedOut && !Reap(child.pid, deadline, result))
        result.timedOut = true;
    if (result.timedOut)
        KillAndReap(child.pid, result);
    return result;
}

struct ChildProcess::State {
    pid_t pid = -1;
    Fd input, output;
    std::string pending; // read from its output, not yet taken by ReadLine
    bool reaped = false;
};

ChildProcess::ChildProcess(const std::string &program, const std::vector<std::string> &arguments,
                           const std::vector<std::pair<std::string, std::string>> &environment)
    : state_(std::make_unique<State>())
{
    // A failed start leaves pid at -1, which Started reports; the failure text is not kept.
    Spawned child = Spawn(program, arguments, environment, Input::Piped, Error::Inherited);
    state_->pid = child.pid;
    state_->input = std::move(child.input);
    state_->output = std::move(child.output);
}

ChildProcess::~ChildProcess()
{
    if (state_->pid > 0 && !state_->reaped) {
        ProcessResult ignored;
        KillAndReap(state_->pid, ignored);
    }
}

bool ChildProcess::Started() const
{
    return state_->pid > 0;
}

std::optional<std::string> ChildProcess::ReadLine(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string &pending = state_->pending;
    for (;;) {
        // Lines already buffered are served before the pipe is touched, since one read may bring
        // several. From "a\r\nb" this call returns "a" and leaves "b" for later.
        const std::size_t end = pending.find('\n');
        if (end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        if (!state_->output.IsOpen()) {
            if (pending.empty())
                return std::nullopt;
            return std::exchange(pending, {});
        }
        pollfd fd{state_->output.Get(), POLLIN, 0};
        const int ready = ::poll(&fd, 1, RemainingMs(deadline));
        // What has arrived of an unfinished line stays in pending, so a later call can complete
        // it.
        if (ready == 0)
            return std::nullopt;
        if ((ready > 0 && !ReadAvailable(state_->output, pending)) || (ready < 0 && errno != EINTR))
            state_->output.Close();
    }
}

bool ChildProcess::Write(std::string_view bytes)
{
    // This descriptor stays blocking, so write waits for room, and a short write just continues
    // with the rest. Once the input is closed, non-empty bytes give false.
    while (!bytes.empty() && state_->input.IsOpen()) {
        const ssize_t done = WriteWithoutSigpipe(state_->input.Get(), bytes.data(), bytes.size());
        if (done < 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return bytes.empty();
}

void ChildProcess::CloseInput()
{
    state_->input.Close();
}

void ChildProcess::Kill()
{
    // After reaping, the system may give the pid to another process, so it must not be signalled
    // any more. Kill does not reap; Wait or the destructor still has to.
    if (state_->pid > 0 && !state_->reaped)
        ::kill(state_->pid, SIGKILL);
}

ProcessResult ChildProcess::Wait(int timeoutMs)
{
    ProcessResult result;
    // A child that never started or was already waited for gives the default result, with exitCode
    // -1.
    if (state_->pid <= 0 || state_->reaped)
        return result;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A child that reads until the end of its input would otherwise not finish. The output is then
    // drained before reaping, because a child blocked on a full pipe could not exit.
    CloseInput();
    while (state_->output.IsOpen()) {
        pollfd fd{state_->output.Get(), POLLIN, 0};
        const int ready = ::poll(&fd, 1, RemainingMs(deadline));
        if (ready == 0) {
            result.timedOut = true;
            break;
        }
        if ((ready > 0 && !ReadAvailable(state_->output, state_->pending)) ||
            (ready < 0 && errno != EINTR))
            state_->output.Close();
    }
    if (!result.timedOut && !Reap(state_->pid, deadline, result))
        result.timedOut = true;
    if (result.timedOut)
        KillAndReap(state_->pid, result);
    state_->reaped = true;
    state_->output.Close();
    // Output collected before a timeout is handed over as well.
    result.out = std::exchange(state_->pending, {});
    return result;
}

} // namespace varnelo::test
