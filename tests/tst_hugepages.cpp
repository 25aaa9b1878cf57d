// The program starts again once, in the same process, so that the C library
// backs its large allocations by huge pages; the setting does not reach the
// programs it starts, and a user's own tunables are left alone.
#include <QFile>
#include <QProcess>
#include <QtTest>

class TestHugePages : public QObject {
    Q_OBJECT

private slots:
    void startsAgainOnceWithTheSetting_data();
    void startsAgainOnceWithTheSetting();
};

void TestHugePages::startsAgainOnceWithTheSetting_data()
{
    QTest::addColumn<QString>("tunables");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("none of the user's") << QString() << true;
    QTest::newRow("the user's own") << QStringLiteral("glibc.malloc.tcache_count=7") << false;
}

void TestHugePages::startsAgainOnceWithTheSetting()
{
    QFETCH(QString, tunables);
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
    probe.start(QStringLiteral(VARNELO_PRINT_RESTART), {});
    QVERIFY(probe.waitForStarted(30000));
    const QString pid = QString::number(probe.processId());
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitCode(), 0);
    QStringList lines = QString::fromLatin1(probe.readAllStandardOutput())
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    QStringList expected = {QStringLiteral("start ") + pid};
    if (restarts) {
        expected << QStringLiteral("start ") + pid
                 << QStringLiteral("running %1 tunables=- started-with-hugetlb=1 thp-eligible=1")
                        .arg(pid);
    } else {
        expected << QStringLiteral("running %1 tunables=%2 started-with-hugetlb=0 thp-eligible=0")
                        .arg(pid, tunables);
    }
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator stands in for the C library's.
    for (QStringList *list : {&lines, &expected})
        list->replaceInStrings(QRegularExpression(QStringLiteral(" thp-eligible=.*")), QString());
#endif
    QCOMPARE(lines, expected);
}

QTEST_GUILESS_MAIN(TestHugePages)
#include "tst_hugepages.moc"
