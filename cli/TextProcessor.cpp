#include "cli/TextProcessor.h"

#include "cli/PlainRun.h"
#include "cli/Translation.h"
#include "interleave/LineBreak.h"
#include "interleave/Utf8.h"

#include <algorithm>
#include <cstring>

namespace varnelo::cli {

TextProcessor::TextProcessor(ProcessOptions options)
    : options_(options), kind_(options.kind.value_or(TSuffixKind::skDigit)),
      clusters_(options.unit != TTextUnit::tuCodePoint),
      planner_({options.unit, options.keepLines, options.plainRuns})
{
    if (options.kind) {
        for (const char16_t filler : FillerAlphabet(*options.kind))
            allowedFiller_[filler] = true;
    } else {
        for (const TSuffixKind kind : kFillerKinds)
            for (const char16_t filler : FillerAlphabet(kind))
                allowedFiller_[filler] = true;
    }
    fillerSet_ = MakeByteSet(allowedFiller_);
}

std::optional<RestoreError> TextProcessor::Process(std::span<const std::uint8_t> piece,
                                                   std::uint8_t *out, std::size_t &written)
{
    if (options_.direction == Direction::Restore)
        return Restore(piece, out, written);
    written = Generate(piece, out);
    return std::nullopt;
}

void TextProcessor::PauseRunsAfter(std::size_t runBytes)
{
    if (runBytes >= kShortRun) {
        runPauseLength_ = 0;
        return;
    }
    runPauseLength_ = std::min(std::max(2 * runPauseLength_, kFirstRunPause), kLongestRunPause);
    runPause_ = runPauseLength_;
}

// Keeps the fillers not used yet and draws more behind them, in order.
void TextProcessor::RefillFillers()
{
    const std::size_t left = fillerCount_ - nextFiller_;
    std::memmove(fillers_.data(), fillers_.data() + nextFiller_, left);
    DrawFillerBytes(kind_, fillers_.data() + left, kFillerBatch - left);
    fillerCount_ = kFillerBatch;
    nextFiller_ = 0;
}

std::size_t TextProcessor::Generate(std::span<const std::uint8_t> piece, std::uint8_t *out)
{
    const std::uint8_t *const in = piece.data();
    const std::size_t size = piece.size();
    std::uint8_t *write = out;
    std::size_t at = 0;
    while (at < size) {
        if (fillerCount_ - nextFiller_ < 64)
            RefillFillers();
        const std::uint8_t *fillers = fillers_.data() + nextFiller_;
        // Whole words with vectors, as many as the fillers at hand allow
        // (up to 64 a word); the rest one byte at a time.
        const std::size_t words = std::min((size - at) / 64, (fillerCount_ - nextFiller_) / 64);
        if (options_.plainRuns && HasPlainRuns() && words > 0) {
            write += WeaveWords(planner_, in + at, words, fillers, write);
            at += 64 * words;
        } else {
            const WordPlan plan = planner_.Plan(in, size, at);
            const std::size_t count = std::min<std::size_t>(64, size - at);
            write += Weave(in + at, count, plan, fillers, write);
            at += count;
        }
        nextFiller_ = static_cast<std::size_t>(fillers - fillers_.data());
    }
    planner_.Settle(); // before the piece is gone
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
    const bool plainRuns = options_.plainRuns && HasPlainRuns();
    for (std::size_t at = 0; at < piece.size(); ++characterOffset_) {
        if (!open_ && !undecided_ && plainRuns && runPause_ > 0) {
            --runPause_;
        } else if (!open_ && !undecided_ && plainRuns) {
            // A cluster begins here: pairs of a plain character and its
            // filler go many at a time.
            const RestoreRunResult run =
                RestorePlainRun({in + at, piece.size() - at, &fillerSet_}, write, options_.unit);
            PauseRunsAfter(run.read);
            if (run.read != 0) {
                write += run.written;
                lastCharacterOffset_ = characterOffset_ + run.lastCharacterIndex;
                characterOffset_ += run.codePoints;
                // What the segmenter would remember: each character taken
                // sets all of it, so only the last one counts.
                if (clusters_) {
                    cursor_ = {};
                    cursor_.Take(detail::PropertiesOf(DecodeUtf8(in + at + run.lastCharacter)));
                }
                at += run.read;
                if (at == piece.size())
                    break;
            }
        }
        const std::uint8_t *const bytes = in + at;
        const char32_t nextCode = DecodeUtf8(bytes);
        const unsigned nextLength = Utf8SequenceLength(bytes[0]);
        at += nextLength;
        if (IsLineBreak(nextCode)) {
            if (!options_.keepLines)
                continue;
            if (undecided_) { // a line ends every cluster: it was the filler
                undecided_.reset();
                open_ = false;
            }
            if (open_)
                return RestoreError{lastCharacterOffset_,
                                    Tr("the character has no filler before the line ends")};
            std::memcpy(write, bytes, nextLength);
            write += nextLength;
            cursor_ = {};
            continue;
        }
        const detail::GraphemeProperties properties =
            clusters_ ? detail::PropertiesOf(nextCode) : detail::GraphemeProperties{};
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
            take(bytes, nextLength, properties);
            lastCharacterOffset_ = characterOffset_;
            open_ = true;
            continue;
        }
        const bool isFiller = nextLength == 1 && allowedFiller_[bytes[0]];
        if (!clusters_ || cursor_.BreaksBefore(properties)) {
            if (!isFiller) {
                const std::string_view character(reinterpret_cast<const char *>(bytes), nextLength);
                return RestoreError{characterOffset_,
                                    Fill(Tr("\"%1\" is not a filler"), {character})};
            }
            open_ = false;
        } else if (isFiller) {
            undecided_ = bytes[0];
        } else {
            take(bytes, nextLength, properties);
        }
    }
    written = static_cast<std::size_t>(write - out);
    return std::nullopt;
}

std::optional<RestoreError> TextProcessor::Finish(std::uint8_t *out, std::size_t &written)
{
    written = 0;
    if (options_.direction == Direction::Generate) {
        if (planner_.Open()) { // the last character's filler
            if (nextFiller_ == fillerCount_)
                RefillFillers();
            out[written++] = fillers_[nextFiller_++];
        }
        return std::nullopt;
    }
    if (undecided_) { // the text ends every cluster: it was the filler
        undecided_.reset();
        open_ = false;
    }
    if (open_)
        return RestoreError{lastCharacterOffset_, Tr("the last character has no filler")};
    return std::nullopt;
}

} // namespace varnelo::cli
