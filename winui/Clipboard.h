// The clipboard's Unicode text.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace varnelo::win {

// Puts text on the clipboard as CF_UNICODETEXT; false when it is busy.
bool CopyToClipboard(HWND owner, std::u16string_view text);

// The clipboard's text up to its terminating NUL; nothing when it holds none.
std::optional<std::u16string> ClipboardText(HWND owner);

bool ClipboardHasText();

} // namespace varnelo::win
