// Linux: the desktop's default browser through Qt (xdg-open and the portal).
#include "links/WebLinks.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace varnelo {

void OpenWebPage(std::string_view prefix, std::string_view softCode, std::string_view version,
                 void *)
{
    const std::string address = WebPageAddress(prefix, softCode, version);
    // The result is not examined: the window stays as it was either way.
    QDesktopServices::openUrl(
        QUrl(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())),
             QUrl::TolerantMode));
}

} // namespace varnelo
