// Fuzz target for varnelo-cli's UTF-8 reader and its restore: any bytes, cut
// into chunks anywhere, must be accepted or refused cleanly, and whatever is
// accepted must come back unchanged (less its line breaks) from generate then
// restore, in pieces of any size.
#include "cli/TextProcessor.h"
#include "cli/Utf8Validator.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace varnelo;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs one piece through a processor, appending its result to out.
bool Process(cli::TextProcessor &processor, std::span<const std::uint8_t> piece, Bytes &out)
{
    const std::size_t start = out.size();
    out.resize(start + 2 * piece.size() + 4);
    std::size_t written = 0;
    const bool failed = processor.Process(piece, out.data() + start, written).has_value();
    out.resize(start + (failed ? 0 : written));
    return !failed;
}

// Feeds text to the processor in pieces of whole characters of about chunk bytes.
bool ProcessInPieces(cli::TextProcessor &processor, const Bytes &text, std::size_t chunk,
                     Bytes &out)
{
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.size(), at + chunk);
        while (end < text.size() && (text[end] & 0xC0) == 0x80)
            ++end; // not inside a character
        if (!Process(processor, std::span(text).subspan(at, end - at), out))
            return false;
        at = end;
    }
    return true;
}

Bytes WithoutLineBreaks(const Bytes &text)
{
    Bytes kept;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' || text[at] == '\n')
            continue;
        if (at + 2 < text.size() && text[at] == 0xE2 && text[at + 1] == 0x80 &&
            (text[at + 2] & 0xFE) == 0xA8) {
            at += 2;
            continue;
        }
        kept.push_back(text[at]);
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the chunk size and the options; the rest is the text.
    const std::uint8_t control = data[0];
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    const std::size_t chunk = 1 + control % 7;
    const auto kind = static_cast<TSuffixKind>((control >> 3) % 4);
    const bool keepLines = (control & 0x20) != 0;

    cli::Utf8Validator validator;
    validator.BeginFile();
    Bytes text;
    for (std::size_t at = 0; at < input.size(); at += chunk) {
        cli::ValidText valid;
        if (validator.Validate(input.subspan(at, std::min(chunk, input.size() - at)), valid))
            return 0;
        text.insert(text.end(), valid.carried.begin(), valid.carried.end());
        text.insert(text.end(), valid.body.begin(), valid.body.end());
    }
    if (validator.Finish())
        return 0;

    // Restore on arbitrary text: an error or a result, never a crash.
    cli::TextProcessor arbitrary({cli::Direction::Restore, std::nullopt, keepLines});
    Bytes ignored;
    std::uint8_t last[4];
    std::size_t lastBytes = 0;
    if (ProcessInPieces(arbitrary, text, chunk, ignored))
        (void)arbitrary.Finish(last, lastBytes);

    // Generate then restore gives back the text without line breaks, for
    // clusters and for code points.
    const TTextUnit unit = (control & 0x40) != 0 ? TTextUnit::tuCodePoint : TTextUnit::tuGrapheme;
    cli::TextProcessor generate({cli::Direction::Generate, kind, false, unit});
    cli::TextProcessor restore({cli::Direction::Restore, kind, false, unit});
    Bytes generated, restored;
    ProcessInPieces(generate, text, chunk, generated);
    if (generate.Finish(last, lastBytes))
        std::abort();
    generated.insert(generated.end(), last, last + lastBytes);
    if (!ProcessInPieces(restore, generated, chunk, restored) || restore.Finish(last, lastBytes) ||
        restored != WithoutLineBreaks(text))
        std::abort();
    return 0;
}
