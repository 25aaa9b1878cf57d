// The link buttons: the addresses they compose and what reaches the desktop.
#include "links/WebLinks.h"
#include "ui/Unit1.h"
#include "version/Version.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace varnelo;

// Catches what the link buttons ask the desktop to open: for the length of the run, http and https
// addresses go to recordUrl, which adds them to opened_, instead of to a browser. One test checks
// the addresses WebPageAddress composes directly; the others click the buttons of a TForm1 and
// compare the list. The list is shared, so tests that click clear it first.
class TestWebLinks : public QObject {
    Q_OBJECT

public slots:
    // QDesktopServices calls this by name, so it must stay a slot taking one QUrl.
    void recordUrl(const QUrl &url) { opened_ << url.toString(QUrl::FullyEncoded); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void builtInAddresses();
    void addressFollowsTheVersionText();
    void buttonsOpenTheirPages_data();
    void buttonsOpenTheirPages();

private:
    QStringList opened_;
};

void TestWebLinks::initTestCase()
{
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "recordUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "recordUrl");
}

void TestWebLinks::cleanupTestCase()
{
    // The handlers point at this object, so they are taken back before it goes.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void TestWebLinks::builtInAddresses()
{
    const std::string version(varnelo::kShortVersion);
    const QUrl update(QString::fromStdString(WebPageAddress(UpdateSiteUrl, "varnelokit", version)));
    const QUrl tools(
        QString::fromStdString(WebPageAddress(TextToolSiteUrl, "varnelokit", version)));
    for (const QUrl &url : {update, tools}) {
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.path(), QStringLiteral("/"));
        QVERIFY(url.toString().endsWith(QStringLiteral("/?v=varnelokit1.0")));
    }
    QVERIFY(update.host() != tools.host());
    // With the hosts made equal nothing else may differ, so the two addresses are told apart by
    // host alone.
    QUrl sameHost = tools;
    sameHost.setHost(update.host());
    QCOMPARE(sameHost, update);
}

void TestWebLinks::addressFollowsTheVersionText()
{
    TForm1 form;
    // The address must follow the edit's text at the time of the click, not the built-in version:
    // 2.5 ends it in "varnelokit2.5".
    form.Edit_SoftVer->setText(QStringLiteral("2.5"));
    opened_.clear();
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QCOMPARE(opened_,
             QStringList{QString::fromLatin1(UpdateSiteUrl) + QStringLiteral("varnelokit2.5")});
}

void TestWebLinks::buttonsOpenTheirPages_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("软件更新") << "Button2" << QString::fromLatin1(UpdateSiteUrl);
    QTest::newRow("在线文本工具") << "Button3" << QString::fromLatin1(TextToolSiteUrl);
}

// Each click opens the page again, and the window stays as it was.
void TestWebLinks::buttonsOpenTheirPages()
{
    QFETCH(QString, button);
    QFETCH(QString, prefix);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    opened_.clear();
    // Found by object name, so the rows depend on the names the form gives its buttons.
    auto *pushButton = form.findChild<QPushButton *>(button);
    QTest::mouseClick(pushButton, Qt::LeftButton);
    QTest::mouseClick(pushButton, Qt::LeftButton);
    const QString expected = prefix + QStringLiteral("varnelokit1.0");
    // Two clicks must leave two equal entries; a button that went dead after the first would leave
    // one.
    QCOMPARE(opened_, QStringList({expected, expected}));
    QVERIFY(form.isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

QTEST_MAIN(TestWebLinks)
#include "tst_weblinks.moc"
