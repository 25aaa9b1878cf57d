// What varnelo-cli does to the text, piece by piece, in UTF-8: follow every
// character with a filler, or restore an interleaved text by taking the
// fillers out. A character is a grapheme cluster as in the window (or, on
// request, a code point). Pieces hold whole, valid code points and may be cut
// anywhere between them, also inside a cluster: what the segmenter knows goes
// on to the next piece, and a cluster's filler is written once the next code
// point (or the end) shows that the cluster is complete. Generating plans
// where the fillers go 64 bytes at a time (WeavePlan), then writes them.
// The fillers come from the core's generator in the order the window draws
// them, so that a seed gives the window's result.
#pragma once

#include "cli/PlainRun.h"
#include "cli/Weave.h"
#include "cli/WeavePlan.h"
#include "interleave/GraphemeBreak.h"
#include "interleave/Interleave.h"
#include "interleave/RandomSources.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace varnelo::cli {

enum class Direction { Generate, Restore };

// What Process may write past its result.
inline constexpr std::size_t kProcessSlack = kWeaveSlack;

struct ProcessOptions {
    Direction direction = Direction::Generate;
    std::optional<TSuffixKind> kind; // Generate: digits when unset; Restore: any kind
    bool keepLines = false;
    TTextUnit unit = TTextUnit::tuGrapheme;
    // False: every code point through the segmenter, and no vector
    // instructions, for the fuzz target that holds the fast ways to it.
    bool plainRuns = true;
};

struct RestoreError {
    std::uint64_t characterOffset; // counted in code points from the start of the input
    std::string problem;
};

class TextProcessor {
public:
    explicit TextProcessor(ProcessOptions options);

    // Writes the result for the next piece to out, which must hold
    // 2 * piece.size() + kProcessSlack bytes, and sets written to the number
    // of bytes.
    std::optional<RestoreError> Process(std::span<const std::uint8_t> piece, std::uint8_t *out,
                                        std::size_t &written);

    // At the end of the input: writes what still waits to out (which must
    // hold 4 bytes): the last character's filler, when generating. When
    // restoring, a character still waiting for its filler is an error.
    std::optional<RestoreError> Finish(std::uint8_t *out, std::size_t &written);

private:
    std::size_t Generate(std::span<const std::uint8_t> piece, std::uint8_t *out);
    std::optional<RestoreError> Restore(std::span<const std::uint8_t> piece, std::uint8_t *out,
                                        std::size_t &written);
    void PauseRunsAfter(std::size_t runBytes);
    void RefillFillers();

    ProcessOptions options_;
    TSuffixKind kind_;
    bool clusters_;

    // Generating: where the text stands, and fillers drawn ahead in bulk, as
    // bytes (every filler is ASCII); unused ones at the end change nothing.
    WeavePlanner planner_;
    static constexpr std::size_t kFillerBatch = 4096;
    std::array<std::uint8_t, kFillerBatch + kWeaveSlack> fillers_{};
    std::size_t fillerCount_ = 0;
    std::size_t nextFiller_ = 0;

    // Restoring: where the text stands, the segmenter's memory, and whether
    // the last cluster is still open (its filler not yet read).
    detail::GraphemeCursor cursor_;
    bool open_ = false;

    // Restoring: where plain runs are short (emoji, Indic scripts), trying one at every
    // cluster costs more than it saves: after a run shorter than kShortRun
    // bytes, the next clusters go one by one, twice as many after each short
    // run in a row (from kFirstRunPause up to kLongestRunPause).
    static constexpr std::size_t kShortRun = 16;
    static constexpr unsigned kFirstRunPause = 8;
    static constexpr unsigned kLongestRunPause = 256;
    unsigned runPause_ = 0;       // clusters left before the next try
    unsigned runPauseLength_ = 0; // the last pause's length; 0 after a long run

    // Restore: the bytes that may stand as fillers; a byte that may be a
    // filler or may belong to the cluster, until the next code point tells.
    std::array<bool, 256> allowedFiller_{};
    ByteSet fillerSet_; // the same, for plain runs
    std::optional<std::uint8_t> undecided_;
    std::uint64_t characterOffset_ = 0;
    std::uint64_t lastCharacterOffset_ = 0;
};

} // namespace varnelo::cli
