// Strict streaming UTF-8 validation: bytes arrive in chunks of any size; a
// character split between chunks (or files) is handed on whole, and the first
// invalid byte is reported with its offset in the file it came from. The text
// itself stays in UTF-8: varnelo-cli works on whole characters of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace varnelo::cli {

struct DecodeError {
    std::size_t fileIndex; // which input the bad sequence starts in
    std::uint64_t offset;  // its byte offset in that input
};

// The valid text of one chunk: a character that an earlier chunk began and
// this one completed, then the whole characters of this chunk.
struct ValidText {
    std::span<const std::uint8_t> carried;
    std::span<const std::uint8_t> body;
};

class Utf8Validator {
public:
    // Starts the next input: its offsets count from 0 and a byte-order mark at
    // its start is left out of the text.
    void BeginFile();

    // Splits bytes into whole valid characters; an error stops validation. The
    // spans stay valid until the next call.
    std::optional<DecodeError> Validate(std::span<const std::uint8_t> bytes, ValidText &valid);

    // At the end of all input: an unfinished character is an error.
    std::optional<DecodeError> Finish() const;

private:
    std::size_t fileIndex_ = 0;
    std::uint64_t fileOffset_ = 0; // bytes of the current file seen so far
    bool started_ = false;

    // A character in progress: its bytes so far and where it began.
    std::uint8_t pending_[4] = {};
    unsigned pendingLength_ = 0;
    std::size_t pendingFile_ = 0;
    std::uint64_t pendingOffset_ = 0;
    std::uint8_t carried_[4] = {}; // the completed character handed on
};

} // namespace varnelo::cli
