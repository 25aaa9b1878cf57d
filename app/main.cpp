// Start-up: a set-ID start refused, the choice of memory pages, the
// single-instance guard, then the application, its style and title, the main
// window and the event loop.
#include "app/HugePageRestart.h"
#include "app/InstanceMutex.h"
#include "app/StartupMessages.h"
#include "ui/ApplicationTitle.h"
#include "ui/StyleManager.h"
#include "ui/Unit1.h"
#include "version/Version.h"

#include <QApplication>
#include <QIcon>
#include <QTranslator>

#include <cstdio>
#include <unistd.h>

int main(int, char *argv[])
{
    // The toolkit would end such a start with a message about a security hole
    // in the middle of connecting to the display: say plainly what is wrong.
    if (getuid() != geteuid() || getgid() != getegid()) {
        std::fputs("varnelo: refusing to run set-user-ID or set-group-ID; "
                   "start it without those permission bits\n",
                   stderr);
        return 1;
    }
    varnelo::RestartWithHugePageAllocations(argv); // huge texts go in faster
    const varnelo::InstanceClaimResult guard = varnelo::ClaimInstanceMutex();
    if (guard.claim == varnelo::InstanceClaim::HeldElsewhere)
        return 0;
    if (guard.claim == varnelo::InstanceClaim::Failed) {
        std::fprintf(stderr, "varnelo: cannot set up the single-instance lock: %s\n",
                     guard.reason.c_str());
        return 1;
    }

    // The program reads no command line: the toolkit sees the program's name only.
    int argumentCount = 1;
    char *arguments[] = {argv[0], nullptr};
    varnelo::ExitQuietlyIfTheWindowSystemFails();
    QApplication application(argumentCount, arguments);
    varnelo::RestoreMessageHandling();

    QApplication::setApplicationName(QStringLiteral("Varnelo"));
    QApplication::setApplicationVersion(QString::fromUtf8(
        varnelo::kVersion.data(), static_cast<qsizetype>(varnelo::kVersion.size())));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/varnelo.png")));
    QApplication::setQuitOnLastWindowClosed(true);

    // The toolkit's own texts (context menus, dialog buttons) in Chinese.
    QTranslator toolkitTexts;
    if (toolkitTexts.load(QStringLiteral(":/translations/qtbase_zh_CN.qm")))
        QApplication::installTranslator(&toolkitTexts);

    varnelo::TrySetStyle(QString::fromLatin1(varnelo::kLightStyleName), true);
    varnelo::SetApplicationTitle(QStringLiteral("xxxxxxxxxxx"));

    TForm1 form;
    form.show();
    QApplication::exec();
    varnelo::ReleaseInstanceMutex();

    SoftName.clear();
    SoftCode.clear();
    return 0;
}
