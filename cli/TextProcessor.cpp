#include "cli/TextProcessor.h"

#include "cli/Utf8Validator.h"

#include <cstring>

namespace varnelo::cli {
namespace {

// The line breaks a reader sees: CR, LF, U+2028 and U+2029 (E2 80 A8/A9).
bool IsLineBreak(const std::uint8_t *character, unsigned length)
{
    return character[0] == '\n' || character[0] == '\r' ||
           (length == 3 && character[0] == 0xE2 && character[1] == 0x80 &&
            (character[2] & 0xFE) == 0xA8);
}

void CopyCharacter(const std::uint8_t *from, unsigned length, std::uint8_t *to)
{
    for (unsigned i = 0; i < length; ++i)
        to[i] = from[i];
}

} // namespace

TextProcessor::TextProcessor(ProcessOptions options)
    : options_(options), kind_(options.kind.value_or(TSuffixKind::skDigit))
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

std::size_t TextProcessor::Generate(std::span<const std::uint8_t> piece, std::uint8_t *out)
{
    const std::uint8_t *const in = piece.data();
    const std::size_t size = piece.size();
    // Locals, not members: stores through the byte pointer could alias members.
    std::uint8_t *write = out;
    char16_t *const fillers = fillers_.data();
    std::size_t nextFiller = nextFiller_;
    const bool keepLines = options_.keepLines;
    std::size_t at = 0;
    while (at < size) {
        // Four bytes at once where they are there: the character is in them,
        // and telling its length and whether it is a line break takes
        // arithmetic, not branches that mixed text would mispredict.
        std::uint32_t word = 0;
        if (at + 4 <= size)
            std::memcpy(&word, in + at, 4);
        else
            std::memcpy(&word, in + at, size - at);
        const std::uint32_t lead = word & 0xFFu;
        const unsigned length = 1u + (lead >= 0xC0u) + (lead >= 0xE0u) + (lead >= 0xF0u);
        const bool isBreak =
            (lead == '\n') | (lead == '\r') | ((word & 0x00FEFFFFu) == 0x00A880E2u);
        if (isBreak) {
            // Dropped, or with --keep-lines copied as it is, without a filler.
            if (keepLines) {
                CopyCharacter(in + at, length, write);
                write += length;
            }
            at += length;
            continue;
        }
        std::memcpy(write, &word, 4); // the bytes past the character are overwritten next
        if (nextFiller == kFillerBatch) {
            DrawSuffixes(kind_, fillers, kFillerBatch);
            nextFiller = 0;
        }
        write[length] = static_cast<std::uint8_t>(fillers[nextFiller++]); // every filler is ASCII
        write += length + 1;
        at += length;
    }
    nextFiller_ = nextFiller;
    return static_cast<std::size_t>(write - out);
}

std::optional<RestoreError> TextProcessor::Restore(std::span<const std::uint8_t> piece,
                                                   std::uint8_t *out, std::size_t &written)
{
    const std::uint8_t *const in = piece.data();
    std::uint8_t *write = out;
    for (std::size_t at = 0; at < piece.size(); ++characterOffset_) {
        const unsigned length = SequenceLength(in[at]);
        const std::uint8_t *const character = in + at;
        at += length;
        if (IsLineBreak(character, length)) {
            if (!options_.keepLines)
                continue;
            if (expectingFiller_)
                return RestoreError{lastCharacterOffset_,
                                    "the character has no filler before the line ends"};
            CopyCharacter(character, length, write);
            write += length;
            continue;
        }
        if (!expectingFiller_) {
            CopyCharacter(character, length, write);
            write += length;
            lastCharacterOffset_ = characterOffset_;
            expectingFiller_ = true;
            continue;
        }
        if (length != 1 || !allowedFiller_[character[0]]) {
            std::string problem(1, '"');
            problem.append(reinterpret_cast<const char *>(character), length);
            problem.append("\" is not a filler");
            return RestoreError{characterOffset_, problem};
        }
        expectingFiller_ = false;
    }
    written = static_cast<std::size_t>(write - out);
    return std::nullopt;
}

std::optional<RestoreError> TextProcessor::Finish() const
{
    if (expectingFiller_)
        return RestoreError{lastCharacterOffset_, "the last character has no filler"};
    return std::nullopt;
}

} // namespace varnelo::cli
