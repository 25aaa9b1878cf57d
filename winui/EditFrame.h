// The edit control's frame under the visual styles: a themed border in place
// of the sunken client edge, so that a box of our own looks like the system's.
#pragma once

#include <windows.h>

namespace varnelo::win {

class EditFrame {
public:
    explicit EditFrame(HWND window);
    ~EditFrame();
    EditFrame(const EditFrame &) = delete;
    EditFrame &operator=(const EditFrame &) = delete;

    // WM_THEMECHANGED: the theme is opened again.
    void Reopen();
    // WM_NCPAINT: the border, then what the default handling paints (the scroll bar).
    LRESULT Paint(WPARAM region);
    // The border shows the focus: drawn again when it comes and goes.
    void Refresh();

private:
    HWND window_;
    void *theme_ = nullptr;
};

} // namespace varnelo::win
