// Fuzz target for varnelo-cli's UTF-8 reader and its restore: any bytes, cut
// into chunks anywhere, must be accepted or refused cleanly, and whatever is
// accepted must come back unchanged (less its line breaks) from generate then
// restore, in pieces of any size. The reader's verdict, in small chunks and in
// one piece (where its eight-bytes-at-a-time path runs), must be that of a
// plain decoder that checks one sequence at a time.
#include "cli/TextProcessor.h"
#include "cli/Utf8Validator.h"
#include "interleave/LineBreak.h"
#include "interleave/Utf8.h"
#include "tests/fuzz/TextInPieces.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

using namespace varnelo;
using fuzz::Bytes;
using fuzz::ProcessInPieces;

namespace {

// The offset of the first sequence that is not well-formed UTF-8 (overlong,
// a surrogate, beyond U+10FFFF, or cut off by the end), decoded the plain way
// and sharing nothing with the reader under test; none if all are.
std::optional<std::size_t> FirstInvalidSequence(std::span<const std::uint8_t> bytes)
{
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000}; // by length
    for (std::size_t at = 0; at < bytes.size();) {
        const std::uint8_t lead = bytes[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = lead >= 0xF8   ? 0
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC0 ? 2
                                                  : 0;
        if (length == 0)
            return at; // a continuation byte, or no lead byte at all
        char32_t code = lead & (0x7Fu >> length);
        for (std::size_t i = 1; i < length; ++i) {
            if (at + i >= bytes.size() || (bytes[at + i] & 0xC0) != 0x80)
                return at;
            code = (code << 6) | (bytes[at + i] & 0x3Fu);
        }
        if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return at;
        at += length;
    }
    return std::nullopt;
}

// Runs the reader over input in chunks of chunk bytes: the offset it refuses
// at, or none with the text it passed on.
std::optional<std::size_t> Validate(std::span<const std::uint8_t> input, std::size_t chunk,
                                    Bytes &text)
{
    cli::Utf8Validator validator;
    validator.BeginFile();
    for (std::size_t at = 0; at < input.size(); at += chunk) {
        cli::ValidText valid;
        if (const auto bad =
                validator.Validate(input.subspan(at, std::min(chunk, input.size() - at)), valid))
            return static_cast<std::size_t>(bad->offset);
        text.insert(text.end(), valid.carried.begin(), valid.carried.end());
        text.insert(text.end(), valid.body.begin(), valid.body.end());
    }
    if (const auto bad = validator.Finish())
        return static_cast<std::size_t>(bad->offset);
    return std::nullopt;
}

Bytes WithoutLineBreaks(const Bytes &text)
{
    Bytes kept;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(text[at]);
        if (!IsLineBreak(DecodeUtf8(&text[at])))
            kept.insert(kept.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                        text.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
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

    // The reader agrees with the plain decoder, in small chunks and in one piece,
    // and passes on the input less a byte-order mark at its start.
    const std::optional<std::size_t> expected = FirstInvalidSequence(input);
    Bytes text, whole;
    if (Validate(input, chunk, text) != expected ||
        Validate(input, input.size() + 1, whole) != expected)
        std::abort();
    if (expected)
        return 0;
    const bool mark = input.size() >= 3 && input[0] == 0xEF && input[1] == 0xBB && input[2] == 0xBF;
    if (text != whole ||
        !std::equal(text.begin(), text.end(), input.begin() + (mark ? 3 : 0), input.end()))
        std::abort();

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
