// Runs a program for a test as a real child process, with piped standard
// streams, on POSIX and on Windows alike. Everything is UTF-8 on this side;
// the Windows side converts to and from UTF-16 at the system boundary.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnelo::test {

struct ProcessResult {
    int exitCode = -1;
    bool crashed = false; // killed by a signal (POSIX) or ended by an exception code (Windows)
    bool timedOut = false;
    std::string out; // standard output bytes
    std::string err; // standard error bytes
    int signal = 0;  // POSIX: the signal that ended it, when crashed
};

struct ProcessOptions {
    std::string input;          // written to standard input, then it is closed
    std::size_t writePiece = 0; // write the input in pieces of this many bytes (0: all at once)
    int timeoutMs = 120000;
    std::vector<std::pair<std::string, std::string>> environment; // added or overriding
    bool closedStandardInput = false; // the child starts without standard input
    // Stop reading standard output after this many bytes and close the read end,
    // as a reader that has seen enough does; what came after is not in out.
    std::size_t closeOutputAfter = std::numeric_limits<std::size_t>::max();
    std::string workingDirectory; // UTF-8; empty: this process's
};

// Runs program (a path, UTF-8) with arguments (UTF-8) to completion. A program
// that outlives the timeout is killed, and the result says so.
ProcessResult RunProcess(const std::string &program, const std::vector<std::string> &arguments,
                         const ProcessOptions &options = {});

// A running child with piped standard input and output (standard error inherited).
class ChildProcess {
public:
    ChildProcess(const std::string &program, const std::vector<std::string> &arguments,
                 const std::vector<std::pair<std::string, std::string>> &environment = {});
    ~ChildProcess(); // kills and reaps it if still running
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool Started() const;
    // The next line of its standard output without the line end ("\n" or
    // "\r\n"); nullopt on timeout or at the end of the output. A last line
    // without a line end is returned once the output has ended.
    std::optional<std::string> ReadLine(int timeoutMs);
    // Writes to its standard input, blocking until the pipe takes it all;
    // false once the child no longer reads.
    bool Write(std::string_view bytes);
    void CloseInput();
    void Kill(); // SIGKILL / TerminateProcess
    // Closes its standard input and waits for the end; out holds what ReadLine
    // did not take. After the timeout the child is killed and timedOut is set.
    ProcessResult Wait(int timeoutMs);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace varnelo::test
