#include "picture/JpegStructure.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace varnelo {
namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;

// Markers with no length after them: TEM and the restart markers.
bool IsStandalone(std::uint8_t code)
{
    return code == 0x01 || (code >= 0xD0 && code <= 0xD7);
}

// SOF0 to SOF15, less DHT, JPG and DAC, which share the range.
bool IsFrameHeader(std::uint8_t code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

int BigEndian16(const std::uint8_t *bytes)
{
    return bytes[0] << 8 | bytes[1];
}

} // namespace

std::variant<JpegFrameSize, JpegError> ReadJpegStructure(std::span<const std::uint8_t> data)
{
    if (data.size() < 2 || data[0] != kMarker || data[1] != kStartOfImage)
        return JpegError{"not a JPEG picture"};
    const JpegError damaged{"the picture is truncated or damaged"};
    std::optional<JpegFrameSize> frame;
    std::size_t at = 2;
    for (;;) {
        // A marker: 0xFF, perhaps more 0xFF as fill, then its code.
        if (at >= data.size() || data[at] != kMarker)
            return damaged;
        while (at < data.size() && data[at] == kMarker)
            ++at;
        if (at >= data.size())
            return damaged;
        const std::uint8_t code = data[at++];
        if (code == kEndOfImage) {
            if (!frame)
                return JpegError{"the picture has no frame header"};
            return *frame;
        }
        if (IsStandalone(code))
            continue;
        if (code == 0x00 || code == kStartOfImage)
            return damaged;

        if (data.size() - at < 2)
            return damaged;
        const auto length = static_cast<std::size_t>(BigEndian16(&data[at]));
        if (length < 2 || data.size() - at < length)
            return damaged;
        if (IsFrameHeader(code)) {
            // A second frame would be a hierarchical picture, which no decoder here reads.
            if (frame || length < 8)
                return damaged;
            frame = JpegFrameSize{BigEndian16(&data[at + 5]), BigEndian16(&data[at + 3])};
        }
        at += length;
        if (code != kStartOfScan)
            continue;
        if (!frame)
            return JpegError{"a scan before the frame header"};
        // The scan's coded data ends at the first 0xFF that is neither a stuffed
        // zero nor a restart marker.
        for (;;) {
            at = static_cast<std::size_t>(
                std::find(data.begin() + static_cast<std::ptrdiff_t>(at), data.end(), kMarker) -
                data.begin());
            if (data.size() - at < 2)
                return damaged;
            const std::uint8_t next = data[at + 1];
            if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7))
                break;
            at += 2;
        }
    }
}

} // namespace varnelo
