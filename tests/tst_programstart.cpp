// How the real program starts, seen from outside on a real X server: it keeps
// its name after starting itself again for huge pages, it starts through the
// dynamic loader too, and a set-ID copy refuses to run with a plain message.
#include "tests/DynamicLoader.h"
#include "tests/ProgramUnderTest.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace varnelo::test;

namespace {

bool HugePagesOnAdvice()
{
    QFile modes(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return modes.open(QIODevice::ReadOnly) && modes.readAll().contains("[madvise]");
}

QByteArray ProcessFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestProgramStart : public QObject {
    Q_OBJECT

private slots:
    void keepsTheNameItWasStartedBy_data();
    void keepsTheNameItWasStartedBy();
    void setIdCopyRefusesToRun_data();
    void setIdCopyRefusesToRun();
};

void TestProgramStart::keepsTheNameItWasStartedBy_data()
{
    QTest::addColumn<bool>("throughTheLoader");
    QTest::newRow("by its path") << false;
    QTest::newRow("through the loader") << true;
}

// Started by its path it starts itself again for huge pages (where the system
// gives them on advice) and is still "varnelo" to ps, top and pgrep; started
// through the loader, it shows its window without starting again.
void TestProgramStart::keepsTheNameItWasStartedBy()
{
    QFETCH(bool, throughTheLoader);
    const QString binary = QStringLiteral(VARNELO_BINARY);
    const QString loader = DynamicLoader();
    RuntimeDir runtime;
    auto program =
        throughTheLoader
            ? Start(runtime.path(), QProcessEnvironment::systemEnvironment(), loader, {binary})
            : Start(runtime.path());
    QVERIFY2(WaitForWindow(*program), Ended(*program).constData());
    const qint64 pid = program->processId();

    const QString name = QFileInfo(throughTheLoader ? loader : binary).fileName().left(15);
    QCOMPARE(QString::fromLocal8Bit(ProcessFile(pid, "comm")).trimmed(), name);
    QCOMPARE(Run(QStringLiteral("ps"), {QStringLiteral("-o"), QStringLiteral("comm="),
                                        QStringLiteral("-p"), QString::number(pid)}),
             name);
    const bool restarted =
        ProcessFile(pid, "environ")
            .split('\0')
            .contains(QByteArrayLiteral("GLIBC_TUNABLES=glibc.malloc.hugetlb=1"));
    QCOMPARE(restarted, HugePagesOnAdvice() && !throughTheLoader);
    Kill(*program);
}

void TestProgramStart::setIdCopyRefusesToRun_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("set-user-ID") << 04755;
    QTest::newRow("set-group-ID") << 02755;
}

// A copy owned by another user and group, with the set-ID bit, started by root.
void TestProgramStart::setIdCopyRefusesToRun()
{
    QFETCH(int, mode);
    if (geteuid() != 0)
        QSKIP("needs root to give a copy of the program to another user");
    // Where the file system honours set-ID bits: the temporary folder or this build's.
    QString folder;
    for (const QString &candidate :
         {QDir::tempPath(), QFileInfo(QStringLiteral(VARNELO_BINARY)).absolutePath()}) {
        struct statvfs facts {};
        if (statvfs(candidate.toLocal8Bit().constData(), &facts) == 0 &&
            !(facts.f_flag & ST_NOSUID)) {
            folder = candidate;
            break;
        }
    }
    if (folder.isEmpty())
        QSKIP("no file system here honours set-ID bits");
    QTemporaryDir dir(folder + QStringLiteral("/set-id-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("varnelo"));
    QVERIFY(QFile::copy(QStringLiteral(VARNELO_BINARY), copy));
    const QByteArray path = copy.toLocal8Bit();
    QCOMPARE(chown(path.constData(), 65534, 65534), 0);
    QCOMPARE(chmod(path.constData(), static_cast<mode_t>(mode)), 0);
    QCOMPARE(chmod(dir.path().toLocal8Bit().constData(), 0755), 0);

    RuntimeDir runtime;
    auto program = Start(runtime.path(), QProcessEnvironment::systemEnvironment(), copy);
    QVERIFY(program->waitForFinished(kGenerousMs));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 1);
    QByteArray message = program->readAllStandardError();
#if defined(__SANITIZE_ADDRESS__)
    // The leak checker cannot look into a set-ID process and says so at its end.
    message.truncate(message.indexOf('\n') + 1);
#endif
    QCOMPARE(message, QByteArrayLiteral("varnelo: refusing to run set-user-ID or set-group-ID; "
                                        "start it without those permission bits\n"));
    QVERIFY(MainWindows().isEmpty());
}

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_programstart.moc"
