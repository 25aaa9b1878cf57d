// Walks a JPEG's markers without decoding anything: the frame's declared size,
// known before any decoder is handed the bytes, and whether the data is whole.
#pragma once

#include "picture/JpegDecoder.h"

#include <cstdint>
#include <span>
#include <variant>

namespace varnelo {

struct JpegFrameSize {
    int width = 0;
    int height = 0;
};

// The size in the frame header, if the data runs from the start-of-image marker
// through well-formed segments and scans to the end-of-image marker; an error
// value otherwise (not a JPEG, truncated, a scan before any frame header).
std::variant<JpegFrameSize, JpegError> ReadJpegStructure(std::span<const std::uint8_t> data);

} // namespace varnelo
