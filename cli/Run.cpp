#include "cli/Run.h"

#include "cli/OutputSink.h"
#include "cli/ProgressDisplay.h"
#include "cli/Utf8Validator.h"
#include "interleave/RandomSources.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace varnelo::cli {
namespace {

constexpr std::size_t kChunkBytes = 1 << 20;

std::string DisplayName(const std::string &input)
{
    return input == "-" ? "standard input" : input;
}

int Fail(int status, const std::string &message)
{
    std::fprintf(stderr, "varnelo-cli: %s\n", message.c_str());
    return status;
}

std::string InvalidUtf8(const std::vector<std::string> &inputs, const DecodeError &error)
{
    return DisplayName(inputs[error.fileIndex]) + ": invalid UTF-8 at byte offset " +
           std::to_string(error.offset);
}

std::string NotInterleaved(const RestoreError &error)
{
    return "not an interleaved text: at character offset " + std::to_string(error.characterOffset) +
           ", " + error.problem;
}

// An input's descriptor, closed when the input is done with (standard input stays open).
struct InputDescriptor {
    int fd;
    ~InputDescriptor()
    {
        if (fd > STDERR_FILENO)
            close(fd);
    }
};

// The size of all inputs when every one is a regular file, else 0 (unknown).
std::uint64_t TotalSize(const std::vector<std::string> &inputs)
{
    std::uint64_t total = 0;
    for (const std::string &input : inputs) {
        struct stat info {};
        const int result = input == "-" ? fstat(STDIN_FILENO, &info) : stat(input.c_str(), &info);
        if (result != 0 || !S_ISREG(info.st_mode))
            return 0;
        total += static_cast<std::uint64_t>(info.st_size);
    }
    return total;
}

} // namespace

int Run(const RunOptions &options)
{
    const std::vector<std::string> inputs =
        options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs;
    if (options.seed)
        SeedRandom(*options.seed);

    std::string error;
    OutputSink output;
    if (!options.output.empty() && !output.OpenFile(options.output, error))
        return Fail(kIoFailure, error);

    Utf8Validator validator;
    TextProcessor processor(options.process);
    ProgressDisplay progress(TotalSize(inputs));
    // Buffers for the worst case of one chunk, allocated once and never cleared.
    const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkBytes);
    const auto processed = std::make_unique_for_overwrite<std::uint8_t[]>(2 * (kChunkBytes + 4));

    for (const std::string &input : inputs) {
        const InputDescriptor file{input == "-" ? STDIN_FILENO
                                                : open(input.c_str(), O_RDONLY | O_CLOEXEC)};
        if (file.fd < 0)
            return Fail(kIoFailure, input + ": " + std::strerror(errno));
        validator.BeginFile();
        for (;;) {
            const ssize_t got = read(file.fd, chunk.get(), kChunkBytes);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return Fail(kIoFailure, DisplayName(input) + ": " + std::strerror(errno));
            if (got == 0)
                break;
            ValidText valid;
            if (const auto bad =
                    validator.Validate({chunk.get(), static_cast<std::size_t>(got)}, valid)) {
                progress.Clear();
                return Fail(kBadInput, InvalidUtf8(inputs, *bad));
            }
            for (const auto piece : {valid.carried, valid.body}) {
                std::size_t bytes = 0;
                if (const auto bad = processor.Process(piece, processed.get(), bytes)) {
                    progress.Clear();
                    return Fail(kBadInput, NotInterleaved(*bad));
                }
                if (!output.Write({reinterpret_cast<const char *>(processed.get()), bytes},
                                  error)) {
                    progress.Clear();
                    return Fail(kIoFailure, error);
                }
            }
            progress.Advance(static_cast<std::uint64_t>(got));
        }
    }
    progress.Clear();
    if (const auto bad = validator.Finish())
        return Fail(kBadInput, InvalidUtf8(inputs, *bad) + " (the text ends inside a character)");
    if (const auto bad = processor.Finish())
        return Fail(kBadInput, NotInterleaved(*bad));
    if (!output.Commit(error))
        return Fail(kIoFailure, error);
    return kSuccess;
}

} // namespace varnelo::cli
