// The single-instance guard and start-up, with real processes of the real
// binary on a real X server (run under xvfb-run).
#include "tests/ProgramUnderTest.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace varnelo::test;

// Removes what a test made outside its own temporary folders when the test
// ends, passed or failed; nothing when path is empty.
struct RemovedAtEnd {
    QString path;
    explicit RemovedAtEnd(const QString &made) : path(made) {}
    RemovedAtEnd(const RemovedAtEnd &) = delete;
    RemovedAtEnd &operator=(const RemovedAtEnd &) = delete;
    ~RemovedAtEnd()
    {
        if (!path.isEmpty() && !QFileInfo(path).isSymLink() && QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else if (!path.isEmpty())
            QFile::remove(path);
    }
};

// path, if nothing is there yet: a test that makes it removes it again.
QString IfAbsent(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink() ? QString() : path;
}

class TestSingleInstance : public QObject {
    Q_OBJECT

    // The $TMPDIR of every program started here; removed with all in it when
    // the tests end, however they end.
    QTemporaryDir temporary;

private slots:
    void initTestCase();
    void secondStartEndsSilently();
    void killedHolderReleasesTheGuard();
    void simultaneousStartsLeaveOne();
    void unusableLockPath_data();
    void unusableLockPath();
    void missingRuntimeDirFindsTheSessionLock();
    void anotherUserRunsBeside();
    void noDisplayEndsWithOneLine();
    void windowManagerHints();
};

// A program without a runtime directory gets $TMPDIR/runtime-<user> from Qt, so
// that goes into this test's own folder, not into /tmp.
void TestSingleInstance::initTestCase()
{
    QVERIFY(temporary.isValid());
    // Open to every user the program is started as, like /tmp itself.
    QCOMPARE(chmod(temporary.path().toLocal8Bit().constData(), 01777), 0);
    qputenv("TMPDIR", temporary.path().toLocal8Bit());
}

void TestSingleInstance::secondStartEndsSilently()
{
    RuntimeDir runtime;
    auto first = Start(runtime.path());
    QVERIFY2(WaitForWindow(*first), Ended(*first).constData());

    auto second = Start(runtime.path());
    QVERIFY(second->waitForFinished(kGenerousMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(second->readAllStandardOutput(), QByteArray());
    QCOMPARE(second->readAllStandardError(), QByteArray());

    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(MainWindows().size(), 1);
    Kill(*first);
}

void TestSingleInstance::killedHolderReleasesTheGuard()
{
    RuntimeDir runtime;
    auto holder = Start(runtime.path());
    QVERIFY2(WaitForWindow(*holder), Ended(*holder).constData());
    ::kill(static_cast<pid_t>(holder->processId()), SIGKILL);
    QVERIFY(holder->waitForFinished(kGenerousMs));

    auto next = Start(runtime.path());
    QVERIFY2(WaitForWindow(*next), Ended(*next).constData());
    Kill(*next);
}

void TestSingleInstance::simultaneousStartsLeaveOne()
{
    RuntimeDir runtime;
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 20; ++i)
        starts.push_back(Start(runtime.path()));

    // Nineteen end on their own; the one that holds the guard keeps running.
    auto running = [&starts] {
        return std::count_if(starts.begin(), starts.end(), [](const auto &process) {
            return process->state() != QProcess::NotRunning;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(running() <= 1, kGenerousMs);
    QProcess *survivor = nullptr;
    for (auto &process : starts) {
        if (process->state() != QProcess::NotRunning) {
            survivor = process.get();
            continue;
        }
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
        QCOMPARE(process->readAllStandardError(), QByteArray());
    }
    QVERIFY(survivor);
    QVERIFY2(WaitForWindow(*survivor), Ended(*survivor).constData());
    QCOMPARE(MainWindows().size(), 1);
    Kill(*survivor);
}

void TestSingleInstance::unusableLockPath_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("symbolic link") << "symlink"
                                   << "symbolic link";
    QTest::newRow("directory") << "directory"
                               << "directory";
    QTest::newRow("FIFO") << "fifo"
                          << "not a regular file";
    QTest::newRow("someone else's file") << "foreign"
                                         << "";
}

// The guard cannot be set up: one line naming the path, exit 1, nothing followed.
void TestSingleInstance::unusableLockPath()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    RuntimeDir runtime;
    const QString lock = runtime.lockPath();
    const QString target = runtime.path() + QStringLiteral("/target");
    const QByteArray lockBytes = lock.toLocal8Bit();
    if (kind == QLatin1String("symlink")) {
        QVERIFY(QFile::link(target, lock));
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(lock));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(lockBytes.constData(), 0600), 0);
    } else {
        if (geteuid() != 0)
            QSKIP("needs root to give the lock file to another user");
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(chown(lockBytes.constData(), 65534, 65534), 0);
    }

    auto program = Start(runtime.path());
    QVERIFY(program->waitForFinished(kGenerousMs));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 1);
    const QString message = QString::fromLocal8Bit(program->readAllStandardError());
    QCOMPARE(message.count(QLatin1Char('\n')), 1);
    QVERIFY2(message.contains(lock), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY(!QFileInfo::exists(target));
}

// Without XDG_RUNTIME_DIR the guard is found in /run/user/<uid>, the usual place.
void TestSingleInstance::missingRuntimeDirFindsTheSessionLock()
{
    const QString session = QStringLiteral("/run/user/%1").arg(geteuid());
    const RemovedAtEnd created(IfAbsent(session));
    if (!created.path.isEmpty()) {
        QVERIFY(QDir().mkpath(session));
        chmod(session.toLocal8Bit().constData(), 0700);
    }
    auto first = Start(session);
    QVERIFY2(WaitForWindow(*first), Ended(*first).constData());
    auto second = Start(QString());
    QVERIFY(second->waitForFinished(kGenerousMs));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    Kill(*first);
}

// Another user's instance does not see this user's guard.
void TestSingleInstance::anotherUserRunsBeside()
{
    if (geteuid() != 0)
        QSKIP("needs root to start a process as another user");
    RuntimeDir runtime;
    auto mine = Start(runtime.path());
    QVERIFY2(WaitForWindow(*mine), Ended(*mine).constData());

    // Without a runtime directory their guard makes /tmp/xxxxxxxxxxx-65534.
    const RemovedAtEnd theirFallback(IfAbsent(QStringLiteral("/tmp/xxxxxxxxxxx-65534")));
    // A copy of the binary that the other user can reach, shown offscreen.
    QTemporaryDir shared;
    chmod(shared.path().toLocal8Bit().constData(), 0755);
    const QString copy = shared.path() + QStringLiteral("/varnelo");
    QVERIFY(QFile::copy(QStringLiteral(VARNELO_BINARY), copy));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), shared.path());
    auto theirs = Start(QString(), environment, QStringLiteral("setpriv"),
                        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                         QStringLiteral("--clear-groups"), copy});
    // Running beside mine means still running once it holds its own guard.
    QVERIFY(!theirs->waitForFinished(3000));
    QCOMPARE(mine->state(), QProcess::Running);
    Kill(*theirs);
    Kill(*mine);
}

void TestSingleInstance::noDisplayEndsWithOneLine()
{
    RuntimeDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    auto program = Start(runtime.path(), environment);
    QVERIFY(program->waitForFinished(kGenerousMs));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 1);
    const QByteArray message = program->readAllStandardError();
    QCOMPARE(message.count('\n'), 1);
    QVERIFY(message.startsWith("varnelo: "));
}

// Fixed size and no maximise button, as the window manager sees them.
void TestSingleInstance::windowManagerHints()
{
    RuntimeDir runtime;
    auto program = Start(runtime.path());
    QVERIFY2(WaitForWindow(*program), Ended(*program).constData());
    const QString window = MainWindows(program->processId()).constFirst();
    QCOMPARE(Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window}),
             QStringLiteral("Varnelo1.0"));
    const QString hints = Run(QStringLiteral("xprop"),
                              {QStringLiteral("-id"), window, QStringLiteral("WM_NORMAL_HINTS"),
                               QStringLiteral("_MOTIF_WM_HINTS")});
    QVERIFY2(hints.contains(QStringLiteral("minimum size: 519 by 508")), qPrintable(hints));
    QVERIFY2(hints.contains(QStringLiteral("maximum size: 519 by 508")), qPrintable(hints));
    // _MOTIF_WM_HINTS = flags, functions, decorations: no maximise function (0x10)
    // or decoration (0x40), a minimise function (0x8).
    const QStringList motif = hints.section(QLatin1Char('='), -1).split(QLatin1Char(','));
    QVERIFY(motif.size() >= 3);
    bool ok = false;
    const uint functions = motif[1].trimmed().toUInt(&ok, 16);
    const uint decorations = motif[2].trimmed().toUInt(&ok, 16);
    QVERIFY(!(functions & 0x10));
    QVERIFY(functions & 0x08);
    QVERIFY(!(decorations & 0x40));
    Kill(*program);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
