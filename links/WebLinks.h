// The maker's two web pages, opened in the desktop's default browser and told
// which product and version is asking.
#pragma once

#include "links/SiteUrls.h"

#include <QString>
#include <QUrl>

namespace varnelo {

// Prefix + softCode + version, in that order, nothing escaped.
QUrl WebPageAddress(const QString &prefix, const QString &softCode, const QString &version);

// Hands the address to the desktop's default handler; a failed open is ignored.
void OpenWebPage(const QString &prefix, const QString &softCode, const QString &version);

} // namespace varnelo
