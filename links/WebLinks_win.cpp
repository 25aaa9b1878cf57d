// Windows: the shell opens the address with its default handler.
#include "links/WebLinks.h"

#include <windows.h>

#include <shellapi.h>

namespace varnelo {
namespace {

std::wstring Wide(const std::string &utf8)
{
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    return wide;
}

} // namespace

void OpenWebPage(std::string_view prefix, std::string_view softCode, std::string_view version,
                 void *ownerWindow)
{
    const std::wstring address = Wide(WebPageAddress(prefix, softCode, version));
    // No verb: the address's default action. The result is not examined.
    ShellExecuteW(static_cast<HWND>(ownerWindow), nullptr, address.c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}

} // namespace varnelo
