// Where varnelo-cli writes: standard output, or a file that is replaced only
// when everything has been written (a temporary file beside it, renamed over
// it on success and removed on any failure). A symbolic link leads to the file
// that is replaced; a device or pipe, or the file standard output is open on,
// is written to directly; a file this process may not write is refused.
#pragma once

#include "cli/Platform.h"

#include <string>
#include <string_view>

namespace varnelo::cli {

class OutputSink {
public:
    OutputSink() = default; // standard output
    OutputSink(const OutputSink &) = delete;
    OutputSink &operator=(const OutputSink &) = delete;
    ~OutputSink();

    // Prepares the temporary file for path; false with error set if it cannot.
    bool OpenFile(const std::string &path, std::string &error);

    // Writes all bytes; false with error set on failure.
    bool Write(std::string_view bytes, std::string &error);

    // Ends the text with a line break when it goes to standard output, that is
    // a terminal, and does not end with one, so that the shell's prompt starts
    // on a line of its own. Files, pipes and a terminal named by -o get the
    // text's own bytes only.
    bool EndLineOnTerminal(std::string &error);

    // Puts the file in place (or flushes standard output); false with error set.
    bool Commit(std::string &error);

private:
    void Abandon();

    platform::File file_ = platform::File::StandardOutput();
    std::string path_;   // as the user named it, for messages
    std::string target_; // the file replaced, once links are followed
    std::string temporaryPath_;
    char last_ = '\n';           // the last byte written; nothing written is a line already ended
    bool standardOutput_ = true; // written through standard output
};

} // namespace varnelo::cli
