// The link buttons end to end: the real program on a real X server hands the
// address to a stand-in xdg-open, which records it, lingers and then fails.
#include "links/SiteUrls.h"
#include "tests/ProgramUnderTest.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <csignal>

using namespace varnelo::test;

// Puts a shell script named xdg-open first on PATH, clicks a button of the running program through
// xdotool and reads back what the script was given. Two marker files carry the state: one exists
// while the script runs, the other appears once its arguments are written. The first click follows
// the script to its failing exit; the second is cut short by killing the program, after which
// another one starts in the same runtime folder. That start has to finish within the script's
// six-second sleep.
class TestLinkOpener : public QObject {
    Q_OBJECT

private slots:
    void addressReachesTheOpenerAndFailureIsQuiet();
};

void TestLinkOpener::addressReachesTheOpenerAndFailureIsQuiet()
{
    QTemporaryDir bin;
    const QString record = bin.path() + QStringLiteral("/opened");
    const QString lingering = bin.path() + QStringLiteral("/lingering");
    QFile opener(bin.path() + QStringLiteral("/xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // LINGERING is created before RECORD appears, so whoever sees the record can rely on the other
    // marker. The arguments go to a .part file that is then renamed, so the polling test cannot
    // read a half-written record.
    opener.write("#!/bin/sh\n"
                 "touch \"$LINGERING\"\n"
                 "printf '%s\\n' \"$@\" > \"$RECORD.part\" && mv \"$RECORD.part\" \"$RECORD\"\n"
                 "sleep 6\n"
                 "rm -f \"$LINGERING\"\n"
                 "exit 1\n");
    // Closing flushes the script to disk; Linux also refuses to execute a file that is still open
    // for writing.
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The folder goes in front so that its xdg-open is found first; the rest of PATH still
    // supplies touch, mv and sleep to the script.
    environment.insert(QStringLiteral("PATH"),
                       bin.path() + QLatin1Char(':') + environment.value("PATH"));
    environment.insert(QStringLiteral("RECORD"), record);
    environment.insert(QStringLiteral("LINGERING"), lingering);
    for (const char *desktop : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                "GNOME_DESKTOP_SESSION_ID", "BROWSER"})
        environment.remove(QLatin1String(desktop));

    RuntimeDir runtime;
    auto program = Start(runtime.path(), environment);
    QVERIFY2(WaitForWindow(*program), Ended(*program).constData());
    const QString window = MainWindows(program->processId()).constFirst();
    // Asked before and after the opener fails: a message box would add a window to the answer.
    auto visibleWindows = [&program] {
        return Run(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(program->processId()),
                    QStringLiteral(".*")});
    };
    const QString visibleBefore = visibleWindows();

    // "软件更新" lies at 333, 458 and is 75 × 25 pixels.
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("370"),
         QStringLiteral("470"), QStringLiteral("click"), QStringLiteral("1")});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), kGenerousMs);
    QFile recorded(record);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    // The script prints each argument on its own line, so a second non-empty argument would break
    // this comparison too.
    QCOMPARE(QString::fromUtf8(recorded.readAll()).trimmed(),
             QString::fromLatin1(varnelo::UpdateSiteUrl) + QStringLiteral("varnelokit1.0"));

    // The opener fails later; the program goes on and shows no message.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(lingering), kGenerousMs);
    // The marker goes just before the script exits, so the program gets half a second to notice
    // the failure and react.
    QTest::qWait(500);
    QCOMPARE(program->state(), QProcess::Running);
    QCOMPARE(visibleWindows(), visibleBefore);

    // Click again and kill the program while the opener still runs: the opener
    // must not have inherited the guard, so a new start succeeds.
    QFile::remove(record);
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("370"),
         QStringLiteral("470"), QStringLiteral("click"), QStringLiteral("1")});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), kGenerousMs);
    QVERIFY(QFileInfo::exists(lingering));
    ::kill(static_cast<pid_t>(program->processId()), SIGKILL);
    QVERIFY(program->waitForFinished(kGenerousMs));
    auto next = Start(runtime.path(), environment);
    QVERIFY2(WaitForWindow(*next), Ended(*next).constData());
    // Had the script ended earlier, the new start would prove nothing about an inherited guard.
    QVERIFY2(QFileInfo::exists(lingering), "the opener ended before the new start was checked");
    Kill(*next);
}

// The test has no windows of its own; it needs only the core event loop for processes and waits.
QTEST_GUILESS_MAIN(TestLinkOpener)
#include "tst_linkopener.moc"
