// The maker's two web pages, opened in the desktop's default browser and told
// which product and version is asking. Composing the address is plain C++;
// handing it to the desktop is one file per platform.
#pragma once

#include "links/SiteUrls.h"

#include <string>
#include <string_view>

namespace varnelo {

// Prefix + softCode + version, in that order, nothing escaped (all UTF-8).
std::string WebPageAddress(std::string_view prefix, std::string_view softCode,
                           std::string_view version);

// Hands the address to the desktop's default handler; a failed open is ignored.
// ownerWindow is the asking window's native handle where the platform wants one
// (a HWND on Windows); it may be null.
void OpenWebPage(std::string_view prefix, std::string_view softCode, std::string_view version,
                 void *ownerWindow = nullptr);

} // namespace varnelo
