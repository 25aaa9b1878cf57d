// Windows: the shell opens the address with its default handler.
#include "links/WebLinks.h"

#include "wintext/WideText.h"

#include <windows.h>

#include <shellapi.h>

namespace varnelo {

void OpenWebPage(std::string_view prefix, std::string_view softCode, std::string_view version,
                 void *ownerWindow)
{
    const std::wstring address = win::Widen(WebPageAddress(prefix, softCode, version));
    // No verb: the address's default action. The result is not examined.
    ShellExecuteW(static_cast<HWND>(ownerWindow), nullptr, address.c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}

} // namespace varnelo
