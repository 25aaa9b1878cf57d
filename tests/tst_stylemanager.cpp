// The built-in style: applied whole when it is there; refused, with the look
// left as it was and an error dialog when asked for, when it is unknown or
// its style sheet is missing from the resources.
#include "ui/StyleManager.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QtTest>

namespace {

const QString kSheet = QStringLiteral(":/styles/light.qss");

// What the application looks like: its style, palette and style sheet.
struct Look {
    QString style;
    QColor window;
    QString sheet;

    static Look Now()
    {
        // Under a style sheet the application's style is a wrapper without a
        // name: the style beneath it shows once the sheet is off.
        const QString sheet = qApp->styleSheet();
        qApp->setStyleSheet(QString());
        const QString style = QApplication::style()->name();
        qApp->setStyleSheet(sheet);
        return {style, QApplication::palette().color(QPalette::Window), sheet};
    }
    bool operator==(const Look &) const = default;
};

} // namespace

// The program's resources (the style sheet, the pictures) taken out of the
// application for a while, as in a build that lost them.
// Outside the unnamed namespace: the macros declare functions of the library's.
static void RemoveResources()
{
    Q_CLEANUP_RESOURCE(ui_resources);
}

static void RestoreResources()
{
    Q_INIT_RESOURCE(ui_resources);
}

class TestStyleManager : public QObject {
    Q_OBJECT

private slots:
    void init();
    void trySetStyle_data();
    void trySetStyle();
};

// A look that is not the built-in style's, before every case.
void TestStyleManager::init()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, Qt::red);
    QApplication::setPalette(palette);
    qApp->setStyleSheet(QStringLiteral("QWidget { margin: 1px; }"));
}

void TestStyleManager::trySetStyle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("sheetThere");
    QTest::addColumn<bool>("showErrors");
    QTest::addColumn<bool>("applied");
    QTest::newRow("Light") << "Light" << true << false << true;
    QTest::newRow("Light, errors shown") << "Light" << true << true << true;
    QTest::newRow("Light without its sheet") << "Light" << false << false << false;
    QTest::newRow("Light without its sheet, errors shown") << "Light" << false << true << false;
    QTest::newRow("unknown") << "Dark" << true << false << false;
    QTest::newRow("unknown, errors shown") << "Dark" << true << true << false;
    QTest::newRow("wrong case") << "light" << true << false << false;
}

void TestStyleManager::trySetStyle()
{
    QFETCH(QString, name);
    QFETCH(bool, sheetThere);
    QFETCH(bool, showErrors);
    QFETCH(bool, applied);

    QFile file(kSheet);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(file.readAll());
    file.close();
    QVERIFY(!sheet.isEmpty());
    if (!sheetThere)
        RemoveResources();
    const bool removed = !QFile::exists(kSheet);

    // A dialog the call shows is read and closed as soon as it is up.
    QString dialog;
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, this, [&dialog] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            dialog = box->text();
            box->done(QMessageBox::Ok);
        }
    });
    closer.start();
    const Look before = Look::Now();
    const bool result = varnelo::TrySetStyle(name, showErrors);
    const Look after = Look::Now();
    closer.stop();
    if (!sheetThere)
        RestoreResources();

    QCOMPARE(removed, !sheetThere);
    QCOMPARE(result, applied);
    if (applied) {
        QCOMPARE(after.style, QStringLiteral("fusion"));
        QCOMPARE(after.window, QColor(0xf0, 0xf0, 0xf0));
        QCOMPARE(after.sheet, sheet);
    } else {
        QVERIFY(after == before);
    }
    if (showErrors && !applied)
        QCOMPARE(dialog, QStringLiteral("未找到样式“%1”。").arg(name));
    else
        QCOMPARE(dialog, QString());
}

QTEST_MAIN(TestStyleManager)
#include "tst_stylemanager.moc"
