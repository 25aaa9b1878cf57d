#include "cli/OutputSink.h"

namespace varnelo::cli {

OutputSink::~OutputSink()
{
    Abandon();
}

bool OutputSink::OpenFile(const std::string &path, std::string &error)
{
    const platform::PathKind kind = platform::Inspect(path).kind;
    if (kind == platform::PathKind::Directory) {
        error = path + ": Is a directory";
        return false;
    }
    // A device or a pipe is written to directly; renaming over it would replace it.
    std::string problem;
    const bool opened =
        kind == platform::PathKind::Other
            ? platform::File::OpenForWriting(path, file_, problem)
            : platform::File::CreateTemporaryBeside(path, file_, temporaryPath_, problem);
    if (!opened) {
        error = path + ": " + problem;
        return false;
    }
    path_ = path;
    return true;
}

bool OutputSink::Write(std::string_view bytes, std::string &error)
{
    std::string problem;
    if (!file_.WriteAll(bytes, problem)) {
        error = (path_.empty() ? "standard output" : path_) + ": " + problem;
        return false;
    }
    if (!bytes.empty())
        last_ = bytes.back();
    return true;
}

bool OutputSink::EndLineOnTerminal(std::string &error)
{
    if (last_ == '\n' || !file_.IsTerminal())
        return true;
    return Write("\n", error);
}

bool OutputSink::Commit(std::string &error)
{
    std::string problem;
    if (temporaryPath_.empty()) {
        if (!file_.Close(problem)) {
            error = path_ + ": " + problem;
            return false;
        }
        return true;
    }
    if (!file_.RestorePermissions(problem) || !file_.FlushToDisk(problem) ||
        !file_.Close(problem) || !platform::MoveIntoPlace(temporaryPath_, path_, problem)) {
        error = path_ + ": " + problem;
        return false;
    }
    temporaryPath_.clear();
    return true;
}

void OutputSink::Abandon()
{
    std::string ignored;
    file_.Close(ignored);
    if (!temporaryPath_.empty())
        platform::RemoveFile(temporaryPath_);
    temporaryPath_.clear();
}

} // namespace varnelo::cli
