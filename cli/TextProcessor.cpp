#include "cli/TextProcessor.h"

#include "cli/PlainRun.h"

#include <algorithm>
#include <cstring>

namespace varnelo::cli {
namespace {

struct CodePoint {
    char32_t code;
    unsigned length;
};

// The code point at `bytes`, which is valid UTF-8 and whole.
CodePoint Decode(const std::uint8_t *bytes)
{
    const std::uint8_t lead = bytes[0];
    if (lead < 0x80)
        return {lead, 1};
    if (lead < 0xE0)
        return {(char32_t{lead & 0x1Fu} << 6) | (bytes[1] & 0x3Fu), 2};
    if (lead < 0xF0)
        return {(char32_t{lead & 0x0Fu} << 12) | (char32_t{bytes[1] & 0x3Fu} << 6) |
                    (bytes[2] & 0x3Fu),
                3};
    return {(char32_t{lead & 0x07u} << 18) | (char32_t{bytes[1] & 0x3Fu} << 12) |
                (char32_t{bytes[2] & 0x3Fu} << 6) | (bytes[3] & 0x3Fu),
            4};
}

// The line breaks a reader sees: CR, LF, U+2028 and U+2029.
bool IsLineBreak(char32_t code)
{
    return code == '\n' || code == '\r' || code == 0x2028 || code == 0x2029;
}

} // namespace

TextProcessor::TextProcessor(ProcessOptions options)
    : options_(options), kind_(options.kind.value_or(TSuffixKind::skDigit)),
      clusters_(options.unit != TTextUnit::tuCodePoint)
{
    if (options.kind) {
        for (const char16_t filler : SuffixAlphabet(*options.kind))
            allowedFiller_[filler] = true;
    } else {
        for (const TSuffixKind kind : {TSuffixKind::skDigit, TSuffixKind::skLowerLetter,
                                       TSuffixKind::skUpperLetter, TSuffixKind::skDigitOrLetter})
            for (const char16_t filler : SuffixAlphabet(kind))
                allowedFiller_[filler] = true;
    }
}

std::optional<RestoreError> TextProcessor::Process(std::span<const std::uint8_t> piece,
                                                   std::uint8_t *out, std::size_t &written)
{
    if (options_.direction == Direction::Restore)
        return Restore(piece, out, written);
    written = Generate(piece, out);
    return std::nullopt;
}

// Keeps the fillers not used yet and draws more behind them, in order.
void TextProcessor::RefillFillers()
{
    const std::size_t left = fillerCount_ - nextFiller_;
    std::memmove(fillers_.data(), fillers_.data() + nextFiller_, left);
    const std::size_t more = kFillerBatch - left;
    DrawSuffixes(kind_, drawn_.data(), more);
    std::transform(drawn_.begin(), drawn_.begin() + static_cast<std::ptrdiff_t>(more),
                   fillers_.begin() + static_cast<std::ptrdiff_t>(left),
                   [](char16_t filler) { return static_cast<std::uint8_t>(filler); });
    fillerCount_ = kFillerBatch;
    nextFiller_ = 0;
}

std::uint8_t TextProcessor::NextFiller()
{
    if (nextFiller_ == fillerCount_)
        RefillFillers();
    return fillers_[nextFiller_++];
}

std::size_t TextProcessor::Generate(std::span<const std::uint8_t> piece, std::uint8_t *out)
{
    const std::uint8_t *const in = piece.data();
    const std::size_t size = piece.size();
    std::uint8_t *write = out;
    const bool plainRuns = HasPlainRuns();
    std::size_t at = 0;
    while (at < size) {
        const CodePoint next = Decode(in + at);
        if (IsLineBreak(next.code)) {
            // Dropped, as if it were not there; or with --keep-lines it ends
            // the line's last cluster and is copied without a filler.
            if (options_.keepLines) {
                if (open_)
                    *write++ = NextFiller();
                open_ = false;
                cursor_ = {};
                std::memcpy(write, in + at, next.length);
                write += next.length;
            }
            at += next.length;
            continue;
        }
        const detail::GraphemeProperties properties =
            clusters_ ? detail::PropertiesOf(next.code) : detail::GraphemeProperties{};
        if (open_ && (!clusters_ || cursor_.BreaksBefore(properties))) {
            *write++ = NextFiller();
            open_ = false;
        }
        if (!open_ && plainRuns) {
            // A cluster begins here: characters that join nothing go many at a time.
            const std::size_t before = at;
            for (;;) {
                if (fillerCount_ - nextFiller_ < 8)
                    RefillFillers();
                const PlainRunResult run = InterleavePlainRun(
                    {in + at, size - at, fillers_.data() + nextFiller_, fillerCount_ - nextFiller_},
                    write, options_.unit);
                at += run.read;
                write += run.written;
                nextFiller_ += run.fillers;
                if (run.read == 0 || fillerCount_ - nextFiller_ >= 8)
                    break;
            }
            if (at != before) {
                // Each ended a cluster; the character after the last begins one.
                cursor_ = {};
                continue;
            }
        }
        if (clusters_)
            cursor_.Take(properties);
        std::memcpy(write, in + at, next.length);
        write += next.length;
        at += next.length;
        open_ = true;
    }
    return static_cast<std::size_t>(write - out);
}

// The original text's clusters are found again as the restored text grows:
// after a code point, the next one either goes on with its cluster or, where
// the cluster ends, must be a filler. Only a prepended mark (GB9b) lets a
// letter or digit go on with a cluster; then the code point after that one
// tells: a cluster ends before it only if the letter or digit was the filler.
std::optional<RestoreError> TextProcessor::Restore(std::span<const std::uint8_t> piece,
                                                   std::uint8_t *out, std::size_t &written)
{
    const std::uint8_t *const in = piece.data();
    std::uint8_t *write = out;
    const auto take = [&](const std::uint8_t *bytes, unsigned length,
                          detail::GraphemeProperties properties) {
        std::memcpy(write, bytes, length);
        write += length;
        if (clusters_)
            cursor_.Take(properties);
    };
    for (std::size_t at = 0; at < piece.size(); ++characterOffset_) {
        const std::uint8_t *const bytes = in + at;
        const CodePoint next = Decode(bytes);
        at += next.length;
        if (IsLineBreak(next.code)) {
            if (!options_.keepLines)
                continue;
            if (undecided_) { // a line ends every cluster: it was the filler
                undecided_.reset();
                open_ = false;
            }
            if (open_)
                return RestoreError{lastCharacterOffset_,
                                    "the character has no filler before the line ends"};
            std::memcpy(write, bytes, next.length);
            write += next.length;
            cursor_ = {};
            continue;
        }
        const detail::GraphemeProperties properties =
            clusters_ ? detail::PropertiesOf(next.code) : detail::GraphemeProperties{};
        if (undecided_) {
            if (cursor_.BreaksBefore(properties)) {
                open_ = false; // it was the filler
            } else {
                const std::uint8_t byte = *undecided_;
                take(&byte, 1, detail::PropertiesOf(byte));
            }
            undecided_.reset();
        }
        if (!open_) {
            take(bytes, next.length, properties);
            lastCharacterOffset_ = characterOffset_;
            open_ = true;
            continue;
        }
        const bool isFiller = next.length == 1 && allowedFiller_[bytes[0]];
        if (!clusters_ || cursor_.BreaksBefore(properties)) {
            if (!isFiller) {
                std::string problem(1, '"');
                problem.append(reinterpret_cast<const char *>(bytes), next.length);
                problem.append("\" is not a filler");
                return RestoreError{characterOffset_, problem};
            }
            open_ = false;
        } else if (isFiller) {
            undecided_ = bytes[0];
        } else {
            take(bytes, next.length, properties);
        }
    }
    written = static_cast<std::size_t>(write - out);
    return std::nullopt;
}

std::optional<RestoreError> TextProcessor::Finish(std::uint8_t *out, std::size_t &written)
{
    written = 0;
    if (options_.direction == Direction::Generate) {
        if (open_)
            out[written++] = NextFiller();
        open_ = false;
        return std::nullopt;
    }
    if (undecided_) { // the text ends every cluster: it was the filler
        undecided_.reset();
        open_ = false;
    }
    if (open_)
        return RestoreError{lastCharacterOffset_, "the last character has no filler"};
    return std::nullopt;
}

} // namespace varnelo::cli
