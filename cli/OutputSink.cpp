#include "cli/OutputSink.h"

#include "cli/Translation.h"

namespace varnelo::cli {

OutputSink::~OutputSink()
{
    Abandon();
}

bool OutputSink::OpenFile(const std::string &path, std::string &error)
{
    path_ = path;
    // The file standard output is already open on (/dev/stdout, or a file the
    // shell redirected it to) is written through it, appended to if it was
    // opened for appending.
    if (platform::IsStandardOutput(path))
        return true;
    standardOutput_ = false;
    const platform::PathKind kind = platform::Inspect(path).kind;
    if (kind == platform::PathKind::Directory) {
        error = path + ": " + Tr("Is a directory");
        return false;
    }
    // A device or a pipe is written to directly; renaming over it would replace it.
    std::string problem;
    if (kind == platform::PathKind::Other) {
        if (platform::File::OpenForWriting(path, file_, problem))
            return true;
        error = path + ": " + problem;
        return false;
    }
    // A link stays a link: the file it leads to is replaced, beside itself.
    bool ready = platform::FollowLinks(path, target_, problem);
    if (ready && kind == platform::PathKind::RegularFile && !platform::MayWrite(target_, problem)) {
        problem = Fill(Tr("cannot be written: %1"), {problem});
        ready = false;
    }
    if (!ready || !platform::File::CreateTemporaryBeside(target_, file_, temporaryPath_, problem)) {
        error = path + ": " + problem;
        return false;
    }
    return true;
}

bool OutputSink::Write(std::string_view bytes, std::string &error)
{
    std::string problem;
    if (!file_.WriteAll(bytes, problem)) {
        error = (path_.empty() ? std::string(Tr("standard output")) : path_) + ": " + problem;
        return false;
    }
    if (!bytes.empty())
        last_ = bytes.back();
    return true;
}

bool OutputSink::EndLineOnTerminal(std::string &error)
{
    if (last_ == '\n' || !standardOutput_ || !file_.IsTerminal())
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
        !file_.KeepWhenClosed(problem) || !file_.Close(problem) ||
        !platform::MoveIntoPlace(temporaryPath_, target_, problem)) {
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
