/*
 * Reads a window's text, asking for its length first.
 */
#include "winui/WideText.h"

#include <windows.h>

namespace varnelo::win {

std::wstring WindowText(void *window)
{
    const HWND handle = static_cast<HWND>(window);
    const int length = GetWindowTextLengthW(handle);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(handle, text.data(), length + 1);
    // The reported length can exceed the text, so only what was copied stays; none gives an empty
    // string.
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

} // namespace varnelo::win
