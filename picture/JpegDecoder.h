// Decodes a JPEG held in memory to 8-bit RGB (libjpeg on Linux, WIC on Windows).
// Bad data of any kind is an error value, never the end of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace varnelo {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 3 bytes, rows top to bottom
};

struct JpegError {
    std::string message;
};

// Pictures larger than this many pixels are refused instead of allocated.
inline constexpr std::int64_t kMaxJpegPixels = 64LL * 1024 * 1024;

// Which decoder this build has: the two are not alike on every damaged picture.
enum class JpegBackend { Libjpeg, Wic };
extern const JpegBackend kJpegBackend;

// Grayscale and colour pictures, baseline or progressive, come back as RGB;
// CMYK and YCCK pictures are refused.
std::variant<RgbImage, JpegError> DecodeJpeg(std::span<const std::uint8_t> data);

} // namespace varnelo
