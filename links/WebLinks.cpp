#include "links/WebLinks.h"

#include <QDesktopServices>

namespace varnelo {

QUrl WebPageAddress(const QString &prefix, const QString &softCode, const QString &version)
{
    return QUrl(prefix + softCode + version, QUrl::TolerantMode);
}

void OpenWebPage(const QString &prefix, const QString &softCode, const QString &version)
{
    // The result is not examined: the window stays as it was either way.
    QDesktopServices::openUrl(WebPageAddress(prefix, softCode, version));
}

} // namespace varnelo
