// The shape of UTF-8 sequences, for the front ends that read and write bytes.
#pragma once

#include <cstdint>

namespace varnelo {

// The length of the sequence a lead byte begins (1 for a continuation byte,
// which never leads valid UTF-8).
constexpr unsigned Utf8SequenceLength(std::uint8_t lead)
{
    return 1u + (lead >= 0xC0) + (lead >= 0xE0) + (lead >= 0xF0);
}

// The code point of the valid, whole sequence at bytes.
constexpr char32_t DecodeUtf8(const std::uint8_t *bytes)
{
    const std::uint8_t lead = bytes[0];
    switch (Utf8SequenceLength(lead)) {
    case 1:
        return lead;
    case 2:
        return (char32_t{lead & 0x1Fu} << 6) | (bytes[1] & 0x3Fu);
    case 3:
        return (char32_t{lead & 0x0Fu} << 12) | (char32_t{bytes[1] & 0x3Fu} << 6) |
               (bytes[2] & 0x3Fu);
    default:
        return (char32_t{lead & 0x07u} << 18) | (char32_t{bytes[1] & 0x3Fu} << 12) |
               (char32_t{bytes[2] & 0x3Fu} << 6) | (bytes[3] & 0x3Fu);
    }
}

} // namespace varnelo
