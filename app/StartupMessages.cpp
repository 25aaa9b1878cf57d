#include "app/StartupMessages.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace varnelo {
namespace {

QtMessageHandler previousHandler = nullptr;
QString lastWarning;

void StartupHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtFatalMsg) {
        // Held back: if start-up fails, the first complaint names the cause.
        if (lastWarning.isEmpty())
            lastWarning = message.section(QLatin1Char('\n'), 0, 0);
        return;
    }
    const QString cause =
        lastWarning.isEmpty() ? message.section(QLatin1Char('\n'), 0, 0) : lastWarning;
    std::fprintf(stderr, "varnelo: cannot open the display: %s\n", qUtf8Printable(cause));
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

void ExitQuietlyIfTheWindowSystemFails()
{
    previousHandler = qInstallMessageHandler(StartupHandler);
}

void RestoreMessageHandling()
{
    qInstallMessageHandler(previousHandler);
    lastWarning.clear();
}

} // namespace varnelo
