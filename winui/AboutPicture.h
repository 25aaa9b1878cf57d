// The about tab's picture: the JPEG built into the executable, decoded once and
// drawn stretched to the box it is given (the layout's box at the window's resolution).
#pragma once

#include <windows.h>

namespace varnelo::win {

// Resource id of the about picture's JPEG bytes (RCDATA).
inline constexpr int kAboutPictureResource = 2;

class AboutPicture {
public:
    // Decodes the built-in picture; an undecodable one leaves the box empty.
    explicit AboutPicture(HINSTANCE instance);
    ~AboutPicture();
    AboutPicture(const AboutPicture &) = delete;
    AboutPicture &operator=(const AboutPicture &) = delete;

    bool IsValid() const { return bitmap_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Draws the whole picture into box, aspect ratio not kept.
    void Draw(HDC dc, const RECT &box) const;

private:
    HBITMAP bitmap_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

} // namespace varnelo::win
