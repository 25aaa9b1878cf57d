#include "app/StartupMessages.h"

#include "app/InstanceMutex.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace varnelo {
namespace {

// A message and where it came from, kept after the toolkit's strings are gone.
struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString message;
};

QtMessageHandler previousHandler = nullptr;
QList<HeldMessage> held;

void StartupHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        held.append(
            {type, context.file, context.function, context.category, context.line, message});
        return;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // The toolkit would name an empty display: say what is missing instead.
        std::fputs("varnelo: no display is set (DISPLAY and WAYLAND_DISPLAY are empty); start it "
                   "in a desktop session, or on a virtual screen: xvfb-run -a varnelo\n",
                   stderr);
    } else {
        // The first complaint names the cause.
        const QString cause = (held.isEmpty() ? message : held.first().message)
                                  .section(QLatin1Char('\n'), 0, 0)
                                  .trimmed();
        std::fprintf(stderr, "varnelo: cannot open the display: %s\n", qUtf8Printable(cause));
    }
    std::fflush(stderr);
    varnelo::ReleaseInstanceMutex(); // _Exit runs no clean-up of its own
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
    const QList<HeldMessage> messages = std::exchange(held, {});
    for (const HeldMessage &message : messages) {
        const QMessageLogContext context(message.file.constData(), message.line,
                                         message.function.constData(),
                                         message.category.constData());
        qt_message_output(message.type, context, message.message);
    }
}

} // namespace varnelo
