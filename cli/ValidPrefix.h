// How much of a stretch of bytes is certainly valid UTF-8, found thirty-two
// bytes at a time with vector table look-ups (the method of Keiser and
// Lemire), so that the one-by-one check in Utf8Validator is left only the
// end of a chunk and the neighbourhood of an error.
#pragma once

#include <cstddef>
#include <cstdint>

namespace varnelo::cli {

// The length of a prefix of bytes[0, size) made of whole, valid characters;
// bytes[0] begins a character. It may stop short of the end, and always does
// near an invalid sequence, so that the caller checks the rest itself.
std::size_t ValidUtf8Prefix(const std::uint8_t *bytes, std::size_t size);

} // namespace varnelo::cli
