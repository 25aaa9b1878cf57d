/*
 * Writes and reads the clipboard as NUL-terminated UTF-16. Once the clipboard is open, both
 * functions run on to the one CloseClipboard, since other programs can't open it until then.
 */
#include "winui/Clipboard.h"

#include <cstring>

namespace varnelo::win {

bool CopyToClipboard(HWND owner, std::u16string_view text)
{
    if (!OpenClipboard(owner))
        return false;
    EmptyClipboard();
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    bool placed = false;
    if (memory) {
        auto *units = static_cast<char16_t *>(GlobalLock(memory));
        std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
        units[text.size()] = u'\0';
        GlobalUnlock(memory);
        // On success the system owns the memory, so it is freed here only when the clipboard
        // refused it.
        placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!placed)
            GlobalFree(memory);
    }
    CloseClipboard();
    return placed;
}

std::optional<std::u16string> ClipboardText(HWND owner)
{
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner))
        return std::nullopt;
    std::optional<std::u16string> text;
    if (const HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto *units = static_cast<const char16_t *>(GlobalLock(memory))) {
            // The block comes from another program and may lack its NUL, so its size bounds the
            // search.
            const std::size_t capacity = GlobalSize(memory) / sizeof(char16_t);
            std::size_t length = 0;
            while (length < capacity && units[length] != u'\0')
                ++length;
            text.emplace(units, length);
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    return text;
}

bool ClipboardHasText()
{
    return IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
}

} // namespace varnelo::win
