/*
 * Streams the inputs in order through one validator and one processor into one output, a chunk at
 * a time, so memory use does not grow with their size. Both are finished only after the last
 * input, which makes the inputs a single text to the processor. The output is committed as the
 * very last step, so a failure anywhere earlier returns its status without a commit.
 */
#include "cli/Run.h"

#include "cli/OutputSink.h"
#include "cli/Platform.h"
#include "cli/PrintableText.h"
#include "cli/ProgressDisplay.h"
#include "cli/Translation.h"
#include "cli/Utf8Validator.h"
#include "interleave/RandomSources.h"

#include <memory>

namespace varnelo::cli {
namespace {

constexpr std::size_t kChunkBytes = 1 << 20;

std::string DisplayName(const std::string &input)
{
    return input == "-" ? Tr("standard input") : input;
}

int Fail(int status, const std::string &message)
{
    // The newline is added after the quoting, which would turn it into U+000A.
    platform::WriteToStandardError("varnelo-cli: " + PrintableText(message) + "\n");
    return status;
}

std::string InvalidUtf8(const std::vector<std::string> &inputs, const DecodeError &error)
{
    // The index picks the right name because BeginFile is called once for each input, in list
    // order.
    return DisplayName(inputs[error.fileIndex]) + ": " +
           Fill(Tr("invalid UTF-8 at byte offset %1"), {std::to_string(error.offset)});
}

std::string NotInterleaved(const RestoreError &error)
{
    return Fill(Tr("not an interleaved text: at character offset %1, %2"),
                {std::to_string(error.characterOffset), error.problem});
}

std::optional<std::uint64_t> RegularSize(const platform::PathInfo &info)
{
    if (info.kind != platform::PathKind::RegularFile)
        return std::nullopt;
    return info.size;
}

// The size of all inputs when every one is a regular file, else 0 (unknown).
std::uint64_t TotalSize(const std::vector<std::string> &inputs)
{
    std::uint64_t total = 0;
    for (const std::string &input : inputs) {
        // The temporary File does not own the standard handle, so asking for its size leaves the
        // input open for reading later.
        const std::optional<std::uint64_t> size =
            input == "-" ? platform::File::StandardInput().RegularFileSize()
                         : RegularSize(platform::Inspect(input));
        // One input of unknown size spoils the percentage for all of them; 0 is below the
        // display's threshold and keeps it off.
        if (!size)
            return 0;
        total += *size;
    }
    return total;
}

bool OpenInput(const std::string &input, platform::File &file, std::string &problem)
{
    if (input != "-")
        return platform::File::OpenForReading(input, file, problem);
    file = platform::File::StandardInput();
    return true;
}

} // namespace

int Run(const RunOptions &options)
{
    const std::vector<std::string> inputs =
        options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs;
    // Done before the processor is made, so that any random numbers it draws come after the seed.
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
    // Process is told no buffer size, so this has to hold its largest result: 2 * 1,048,576 bytes
    // plus the slack.
    const auto processed =
        std::make_unique_for_overwrite<std::uint8_t[]>(2 * kChunkBytes + kProcessSlack);

    for (const std::string &input : inputs) {
        // Declared inside the loop, so each input is closed before the next is opened.
        platform::File file;
        std::string problem;
        // The raw name is enough here, because opening "-" cannot fail.
        if (!OpenInput(input, file, problem))
            return Fail(kIoFailure, input + ": " + problem);
        validator.BeginFile();
        for (;;) {
            std::size_t got = 0;
            if (!file.Read({chunk.get(), kChunkBytes}, got, problem))
                return Fail(kIoFailure, DisplayName(input) + ": " + problem);
            if (got == 0)
                break;
            ValidText valid;
            if (const auto bad = validator.Validate({chunk.get(), got}, valid)) {
                progress.Clear();
                return Fail(kBadInput, InvalidUtf8(inputs, *bad));
            }
            // Both pieces use the same result buffer, so each is written out before the next is
            // processed, and carried goes first to keep the text in order.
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
            // Counts input bytes, as TotalSize does; the output can be longer and would push the
            // percentage past 100.
            progress.Advance(got);
        }
    }
    progress.Clear();
    // A character still incomplete after a chunk may be completed by the next one; only after the
    // last input is it an error.
    if (const auto bad = validator.Finish())
        return Fail(kBadInput,
                    Fill(Tr("%1 (the text ends inside a character)"), {InvalidUtf8(inputs, *bad)}));
    std::size_t last = 0; // the last character's filler
    if (const auto bad = processor.Finish(processed.get(), last))
        return Fail(kBadInput, NotInterleaved(*bad));
    if (!output.Write({reinterpret_cast<const char *>(processed.get()), last}, error) ||
        !output.EndLineOnTerminal(error))
        return Fail(kIoFailure, error);
    if (!output.Commit(error))
        return Fail(kIoFailure, error);
    return kSuccess;
}

} // namespace varnelo::cli
