// Windows: placeholder until the WIC decoder lands.
#include "picture/JpegDecoder.h"

namespace varnelo {

std::variant<RgbImage, JpegError> DecodeJpeg(std::span<const std::uint8_t>)
{
    return JpegError{"not implemented"};
}

} // namespace varnelo
