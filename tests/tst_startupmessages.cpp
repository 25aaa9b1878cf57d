// What the toolkit says while the application object is built: held back
// while start-up may yet fail, then passed on once it has succeeded, each
// message once, in order, with where it came from.
#include "app/StartupMessages.h"

#include <QLoggingCategory>
#include <QtTest>

namespace {

Q_LOGGING_CATEGORY(startupCategory, "varnelo.startup.test")

struct Passed {
    QtMsgType type;
    QString message;
    QString category;
    int line;
    bool operator==(const Passed &) const = default;
};
QList<Passed> passed;

// Release builds of the toolkit leave the line out of the context.
int LineIfRecorded(int line)
{
    return QT_MESSAGELOG_LINE != 0 ? line : 0;
}

void Capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    passed.append({type, message, QString::fromLatin1(context.category), context.line});
}

} // namespace

class TestStartupMessages : public QObject {
    Q_OBJECT

private slots:
    void heldBackThenPassedOnOnce();
};

void TestStartupMessages::heldBackThenPassedOnOnce()
{
    const QtMessageHandler testHandler = qInstallMessageHandler(Capture);
    passed.clear();
    varnelo::ExitQuietlyIfTheWindowSystemFails();
    // As if the toolkit said these while it connected to the window system.
    const int warningLine = LineIfRecorded(__LINE__ + 1);
    qWarning("a warning while the application is built");
    const int categoryLine = LineIfRecorded(__LINE__ + 1);
    qCWarning(startupCategory) << "a warning of a category";
    const int infoLine = LineIfRecorded(__LINE__ + 1);
    qInfo("some information");
    const QList<Passed> heldBack = passed;
    varnelo::RestoreMessageHandling();
    const QList<Passed> afterStartup = passed;
    const int laterLine = LineIfRecorded(__LINE__ + 1);
    qWarning("a warning after start-up");
    const QList<Passed> all = passed;
    qInstallMessageHandler(testHandler);

    QVERIFY(heldBack.isEmpty());
    const QList<Passed> expected = {
        {QtWarningMsg, QStringLiteral("a warning while the application is built"),
         QStringLiteral("default"), warningLine},
        {QtWarningMsg, QStringLiteral("a warning of a category"),
         QStringLiteral("varnelo.startup.test"), categoryLine},
        {QtInfoMsg, QStringLiteral("some information"), QStringLiteral("default"), infoLine}};
    QCOMPARE(afterStartup, expected);
    const QList<Passed> later = {{QtWarningMsg, QStringLiteral("a warning after start-up"),
                                  QStringLiteral("default"), laterLine}};
    QCOMPARE(all, expected + later);
}

QTEST_GUILESS_MAIN(TestStartupMessages)
#include "tst_startupmessages.moc"
