#include "picture/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace varnelo {

const JpegBackend kJpegBackend = JpegBackend::Libjpeg;

namespace {

// libjpeg's default error_exit ends the process; ours jumps back to DecodeJpeg.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

void EscapeOnError(j_common_ptr info)
{
    auto *manager = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->escape, 1);
}

// Warnings are counted by libjpeg and judged after decoding; nothing is printed.
void IgnoreMessage(j_common_ptr) {}

// Everything that must not live across setjmp is kept here, before it.
struct Decoding {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    RgbImage image;
    std::string refusal;
};

// Runs libjpeg; returns false with decoding.errors.message or .refusal set on failure.
// Kept free of objects with destructors, as longjmp may leave it at any call.
bool Decode(Decoding &decoding, std::span<const std::uint8_t> data)
{
    jpeg_decompress_struct &info = decoding.info;
    if (setjmp(decoding.errors.escape))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);

    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        decoding.refusal = "CMYK pictures are not supported";
        return false;
    }
    if (static_cast<std::int64_t>(info.image_width) * info.image_height > kMaxJpegPixels) {
        decoding.refusal = "picture too large";
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        decoding.refusal = "unexpected number of colour components";
        return false;
    }

    RgbImage &image = decoding.image;
    image.width = static_cast<int>(info.output_width);
    image.height = static_cast<int>(info.output_height);
    const std::size_t stride = std::size_t{info.output_width} * 3;
    image.pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // libjpeg patches over a truncated or damaged stream with a warning; we refuse it.
    if (decoding.errors.base.num_warnings > 0) {
        decoding.refusal = "the picture is truncated or damaged";
        return false;
    }
    return true;
}

} // namespace

std::variant<RgbImage, JpegError> DecodeJpeg(std::span<const std::uint8_t> data)
{
    if (data.empty())
        return JpegError{"no data"};
    Decoding decoding;
    decoding.info.err = jpeg_std_error(&decoding.errors.base);
    decoding.errors.base.error_exit = EscapeOnError;
    decoding.errors.base.output_message = IgnoreMessage;

    const bool decoded = Decode(decoding, data);
    jpeg_destroy_decompress(&decoding.info);
    if (decoded)
        return std::move(decoding.image);
    if (!decoding.refusal.empty())
        return JpegError{decoding.refusal};
    return JpegError{decoding.errors.message};
}

} // namespace varnelo
