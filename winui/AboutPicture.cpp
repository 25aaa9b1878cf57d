/*
 * Loads the picture from the module's resources, decodes it once into a 32-bit bitmap and
 * stretches that bitmap on each Draw. If any step of the constructor fails, bitmap_ stays null and
 * the size stays 0, and Draw then paints nothing.
 */
#include "winui/AboutPicture.h"

#include "picture/JpegDecoder.h"

#include <cstring>

namespace varnelo::win {
namespace {

// The span points into the loaded module itself: nothing is copied or freed, and it holds while
// the module stays loaded. It is empty when the resource can't be had.
std::span<const std::uint8_t> ResourceBytes(HINSTANCE instance, int id)
{
    const HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));
    if (!found)
        return {};
    const HGLOBAL loaded = LoadResource(instance, found);
    const void *bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return {};
    return {static_cast<const std::uint8_t *>(bytes), SizeofResource(instance, found)};
}

} // namespace

AboutPicture::AboutPicture(HINSTANCE instance)
{
    const auto decoded = DecodeJpeg(ResourceBytes(instance, kAboutPictureResource));
    const auto *image = std::get_if<RgbImage>(&decoded);
    if (!image || image->width <= 0 || image->height <= 0)
        return;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = image->width;
    info.bmiHeader.biHeight = -image->height; // top-down rows, as decoded
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap_)
        return;
    auto *out = static_cast<std::uint8_t *>(bits);
    const std::size_t pixels = static_cast<std::size_t>(image->width) * image->height;
    // RGB triples become the blue, green, red, filler order of a 32-bit DIB: 10, 20, 30 is stored
    // as 30, 20, 10, 255. Rows of four-byte pixels need no padding, so one index runs through the
    // whole picture.
    for (std::size_t i = 0; i < pixels; ++i) {
        out[4 * i + 0] = image->pixels[3 * i + 2];
        out[4 * i + 1] = image->pixels[3 * i + 1];
        out[4 * i + 2] = image->pixels[3 * i + 0];
        out[4 * i + 3] = 0xFF;
    }
    width_ = image->width;
    height_ = image->height;
}

AboutPicture::~AboutPicture()
{
    if (bitmap_)
        DeleteObject(bitmap_);
}

void AboutPicture::Draw(HDC dc, const RECT &box) const
{
    if (!bitmap_)
        return;
    const HDC source = CreateCompatibleDC(dc);
    const HGDIOBJ previous = SelectObject(source, bitmap_);
    // Shrunk (at 96 pixels per inch), HALFTONE averages the pixels it drops;
    // enlarged on a scaled display, each pixel becomes a block, so that the
    // code's squares keep hard edges instead of being smoothed into grey.
    const bool enlarged = box.right - box.left > width_ && box.bottom - box.top > height_;
    const int previousMode = SetStretchBltMode(dc, enlarged ? COLORONCOLOR : HALFTONE);
    // HALFTONE asks for the brush origin to be set again after the mode is chosen.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, source, 0, 0,
               width_, height_, SRCCOPY);
    SetStretchBltMode(dc, previousMode);
    // The bitmap must leave the memory DC before the DC goes, and can be selected into only one DC
    // at a time.
    SelectObject(source, previous);
    DeleteDC(source);
}

} // namespace varnelo::win
