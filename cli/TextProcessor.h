// What varnelo-cli does to the text, piece by piece, in UTF-8: follow every
// character with a filler, or restore an interleaved text by taking the
// fillers out. Pieces hold whole, valid characters and may be cut anywhere
// between them. The fillers come from the core's generator in the order the
// window draws them, so that a seed gives the window's result.
#pragma once

#include "interleave/RandomSources.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace varnelo::cli {

enum class Direction { Generate, Restore };

struct ProcessOptions {
    Direction direction = Direction::Generate;
    std::optional<TSuffixKind> kind; // Generate: digits when unset; Restore: any kind
    bool keepLines = false;
};

struct RestoreError {
    std::uint64_t characterOffset; // counted in characters from the start of the input
    std::string problem;
};

class TextProcessor {
public:
    explicit TextProcessor(ProcessOptions options);

    // Writes the result for the next piece to out, which must hold
    // 2 * piece.size() + 4 bytes, and sets written to the number of bytes.
    std::optional<RestoreError> Process(std::span<const std::uint8_t> piece, std::uint8_t *out,
                                        std::size_t &written);

    // At the end of the input: a character still waiting for its filler is an error.
    std::optional<RestoreError> Finish() const;

private:
    std::size_t Generate(std::span<const std::uint8_t> piece, std::uint8_t *out);
    std::optional<RestoreError> Restore(std::span<const std::uint8_t> piece, std::uint8_t *out,
                                        std::size_t &written);

    ProcessOptions options_;
    TSuffixKind kind_;

    // Fillers drawn ahead in bulk; unused ones at the end change nothing.
    static constexpr std::size_t kFillerBatch = 4096;
    std::array<char16_t, kFillerBatch> fillers_{};
    std::size_t nextFiller_ = kFillerBatch;

    // Restore: the bytes that may stand as fillers.
    std::array<bool, 256> allowedFiller_{};
    bool expectingFiller_ = false;
    std::uint64_t characterOffset_ = 0;
    std::uint64_t lastCharacterOffset_ = 0;
};

} // namespace varnelo::cli
