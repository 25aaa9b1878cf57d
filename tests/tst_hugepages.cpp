// The program starts again once, in the same process and under its own name,
// so that the C library backs its large allocations by huge pages; it then
// has the environment it was given, which is what the programs it starts
// inherit. A user's own tunables are left alone, and a start through the
// dynamic loader is not repeated.
#include "tests/DynamicLoader.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

using varnelo::test::DynamicLoader;

class TestHugePages : public QObject {
    Q_OBJECT

private slots:
    void startsAgainOnceWithTheSetting_data();
    void startsAgainOnceWithTheSetting();
};

void TestHugePages::startsAgainOnceWithTheSetting_data()
{
    QTest::addColumn<QString>("tunables");
    QTest::addColumn<bool>("throughTheLoader");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("none of the user's") << QString() << false << true;
    QTest::newRow("the user's own")
        << QStringLiteral("glibc.malloc.tcache_count=7") << false << false;
    QTest::newRow("the user's own huge-page setting")
        << QStringLiteral("glibc.malloc.hugetlb=1") << false << false;
    QTest::newRow("started through the loader") << QString() << true << false;
}

void TestHugePages::startsAgainOnceWithTheSetting()
{
    QFETCH(QString, tunables);
    QFETCH(bool, throughTheLoader);
    QFETCH(bool, restarts);
    QFile modes(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!modes.open(QIODevice::ReadOnly) || !modes.readAll().contains("[madvise]"))
        QSKIP("this system gives huge pages always or never, not on advice");

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("GLIBC_TUNABLES"));
    if (!tunables.isEmpty())
        environment.insert(QStringLiteral("GLIBC_TUNABLES"), tunables);
    probe.setProcessEnvironment(environment);
    const QString program = QStringLiteral(VARNELO_PRINT_RESTART);
    if (throughTheLoader) {
        const QString loader = DynamicLoader();
        QVERIFY2(QFileInfo(loader).isExecutable(), qPrintable(loader));
        probe.start(loader, {program});
    } else {
        probe.start(program, {});
    }
    QVERIFY(probe.waitForStarted(30000));
    const QString pid = QString::number(probe.processId());
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitCode(), 0);
    const QStringList lines = QString::fromLocal8Bit(probe.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const qsizetype running = lines.indexOf(QRegularExpression(QStringLiteral("running .*")));
    QVERIFY2(running > 0, qPrintable(lines.join(QLatin1Char('\n'))));

    // Started again: the same process, under the name it was started by (the
    // program's, or the loader's), with the setting from the start.
    QStringList starts = lines.first(running);
    QStringList expectedStarts = {QStringLiteral("start ") + pid};
    if (restarts)
        expectedStarts << expectedStarts.first();
    QCOMPARE(starts, expectedStarts);
    const QString name =
        QFileInfo(throughTheLoader ? DynamicLoader() : program).fileName().left(15);
    const bool withSetting = restarts || tunables == QStringLiteral("glibc.malloc.hugetlb=1");
    QString state = lines[running];
    QString expectedState =
        QStringLiteral("running %1 name=%2 started-with-hugetlb=%3 thp-eligible=%3")
            .arg(pid, name)
            .arg(withSetting ? 1 : 0);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator stands in for the C library's.
    for (QString *text : {&state, &expectedState})
        text->remove(QRegularExpression(QStringLiteral(" thp-eligible=.*")));
#endif
    QCOMPARE(state, expectedState);

    // The environment is the one it was given: nothing added, nothing taken.
    QStringList environmentSeen = lines.sliced(running + 1);
    QStringList given;
    for (const QString &variable : environment.toStringList())
        given << QStringLiteral("env ") + variable;
    QStringList environmentGiven =
        given.join(QLatin1Char('\n')).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    environmentSeen.sort();
    environmentGiven.sort();
    QCOMPARE(environmentSeen, environmentGiven);
}

QTEST_GUILESS_MAIN(TestHugePages)
#include "tst_hugepages.moc"
