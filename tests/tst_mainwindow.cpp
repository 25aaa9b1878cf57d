// The main window, offscreen: its controls, texts and geometry, the options,
// generation into the output box, copying out of it, and the style dialog.
#include "tests/FillerPattern.h"
#include "ui/ExactPlainTextEdit.h"
#include "ui/StyleManager.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabWidget>
#include <QtTest>

using varnelo::TSuffixKind;

namespace {

QString U(const char16_t *text)
{
    return QString::fromUtf16(text);
}

const QStringList kCjkSerifFamilies = {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                       QStringLiteral("AR PL UMing CN"),
                                       QStringLiteral("Noto Serif CJK SC")};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void controls_data();
    void controls();
    void window();
    void fonts();
    void tabOrder();
    void optionsAreExclusive();
    void generate_data();
    void generate();
    void typedLineBreaksAreDropped();
    void generateReplacesAndChangingTheOptionAloneDoesNothing();
    void copyGivesExactlyTheGeneratedText();
    void statusBarStaysEmpty();
    void exitClosesTheWindow();
    void missingStyleShowsAnErrorAndKeepsTheLook();

private:
    TForm1 *form_ = nullptr;
};

void TestMainWindow::init()
{
    varnelo::TrySetStyle(QStringLiteral("Light"), false);
    form_ = new TForm1;
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
}

void TestMainWindow::cleanup()
{
    delete form_;
    form_ = nullptr;
}

void TestMainWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shown");
    auto row = [](const char *name, const char *parent, QRect geometry, const QString &text,
                  bool shown = true) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << geometry
                            << text << shown;
    };
    // The status bar takes 22 px instead of 19 from the free space above it.
    row("StatusBar1", "Form1", QRect(0, 486, 519, 22), QString());
    row("Button1", "Form1", QRect(423, 458, 75, 25), QStringLiteral("退出"));
    row("Edit_SoftVer", "Form1", QRect(8, 462, 121, 20), QStringLiteral("1.0"), false);
    row("Button2", "Form1", QRect(333, 458, 75, 25), QStringLiteral("软件更新"));
    row("PageControl1", "Form1", QRect(0, 0, 519, 452), QString());
    row("Button3", "Form1", QRect(212, 458, 103, 25), QStringLiteral("在线文本工具"));
    row("GroupBox1", "TabSheet1", QRect(0, 0, 511, 193), QString());
    row("Memo1", "GroupBox1", QRect(2, 14, 507, 139), QStringLiteral("你好，你好，你好"));
    row("GroupBox2", "TabSheet1", QRect(0, 193, 511, 72), QString());
    row("RadioButton1", "GroupBox2", QRect(16, 16, 81, 17), QStringLiteral("随机数字"));
    // The two letter options are 121 px wide, not 113, so that their captions fit.
    row("RadioButton2", "GroupBox2", QRect(121, 16, 121, 17), QStringLiteral("随机字母（小写）"));
    row("Button5", "GroupBox2", QRect(419, 25, 75, 25), QStringLiteral("生成"));
    row("RadioButton3", "GroupBox2", QRect(273, 16, 121, 17), QStringLiteral("随机字母（大写）"));
    row("RadioButton4", "GroupBox2", QRect(16, 39, 113, 17), QStringLiteral("随机数字+字母"));
    row("GroupBox3", "TabSheet1", QRect(0, 265, 511, 156), QString());
    row("Memo2", "GroupBox3", QRect(2, 14, 507, 107), QString());
    row("Label1", "TabSheet2", QRect(152, 48, 208, 16),
        QStringLiteral("扫描微信二维码订制高级需求"));
    row("Image1", "TabSheet2", QRect(136, 104, 233, 233), QString());
}

void TestMainWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, shown);
    auto *control = form_->findChild<QWidget *>(name);
    QVERIFY(control);
    if (parent == QLatin1String("TabSheet2"))
        form_->PageControl1->setCurrentWidget(form_->TabSheet2); // laid out once shown
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(!control->isHidden(), shown);
    QString actual;
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        actual = button->text();
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        actual = edit->text();
    else if (auto *memo = qobject_cast<varnelo::ExactPlainTextEdit *>(control))
        actual = memo->RawText();
    else if (auto *label = qobject_cast<QLabel *>(control))
        actual = label->text();
    else if (auto *frame = qobject_cast<QGroupBox *>(control))
        actual = frame->title();
    QCOMPARE(actual, text);
    // Every control lies within its parent, every page within the page control.
    QVERIFY(control->parentWidget()->rect().contains(control->geometry()));
}

void TestMainWindow::window()
{
    QCOMPARE(form_->windowTitle(), QStringLiteral("Varnelo1.0"));
    QCOMPARE(SoftName, QStringLiteral("Varnelo"));
    QCOMPARE(SoftCode, QStringLiteral("varnelokit"));
    QCOMPARE(Form1, form_);
    QCOMPARE(form_->size(), QSize(519, 508));
    QCOMPARE(form_->minimumSize(), QSize(519, 508));
    QCOMPARE(form_->maximumSize(), QSize(519, 508));
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QCOMPARE(form_->PageControl1->tabText(0), QStringLiteral("Varnelo"));
    QCOMPARE(form_->PageControl1->tabText(1), QStringLiteral("关于"));
    QCOMPARE(form_->PageControl1->currentWidget(), form_->TabSheet1);
    QVERIFY(form_->RadioButton1->isChecked());
    QVERIFY(form_->TabSheet1->height() >= 421);
    QVERIFY(!form_->Image1->pixmap().isNull());
    QCOMPARE(form_->Image1->pixmap().size(), QSize(246, 231));
    QVERIFY(form_->Image1->hasScaledContents());
}

// A CJK serif face at 12 px (16 px for Label1) with a glyph for every caption character.
void TestMainWindow::fonts()
{
    for (QWidget *page : {form_->TabSheet2, form_->TabSheet1}) {
        form_->PageControl1->setCurrentWidget(page);
        for (QWidget *control : form_->findChildren<QWidget *>()) {
            if (!control->isVisible())
                continue;
            const QFontInfo info(control->font());
            QCOMPARE(info.pixelSize(), control == form_->Label1 ? 16 : 12);
            QVERIFY2(kCjkSerifFamilies.contains(info.family()),
                     qPrintable(control->objectName() + QLatin1Char(' ') + info.family()));
        }
    }
    const QFontMetrics metrics(form_->font());
    for (const auto *button : form_->findChildren<QAbstractButton *>()) {
        for (const QChar character : button->text())
            QVERIFY2(metrics.inFont(character), qPrintable(button->text()));
        // Whole captions: the text fits its control.
        QVERIFY2(metrics.horizontalAdvance(button->text()) < button->width(),
                 qPrintable(button->text()));
    }
    const QFontMetrics labelMetrics(form_->Label1->font());
    QVERIFY(labelMetrics.horizontalAdvance(form_->Label1->text()) <= form_->Label1->width());
}

void TestMainWindow::tabOrder()
{
    const QStringList expected = {"Button1",      "Edit_SoftVer", "Button2",      "PageControl1",
                                  "Memo1",        "RadioButton1", "RadioButton2", "Button5",
                                  "RadioButton3", "RadioButton4", "Memo2",        "Button3"};
    QStringList chain;
    QWidget *widget = form_->Button1;
    do {
        if (expected.contains(widget->objectName()))
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != form_->Button1);
    QCOMPARE(chain, expected);
}

void TestMainWindow::optionsAreExclusive()
{
    const QList<QPair<QRadioButton *, TSuffixKind>> options = {
        {form_->RadioButton3, TSuffixKind::skUpperLetter},
        {form_->RadioButton2, TSuffixKind::skLowerLetter},
        {form_->RadioButton4, TSuffixKind::skDigitOrLetter},
        {form_->RadioButton1, TSuffixKind::skDigit}};
    for (const auto &[option, kind] : options) {
        QTest::mouseClick(option, Qt::LeftButton);
        for (const auto &[other, otherKind] : options)
            QCOMPARE(other->isChecked(), other == option);
        QCOMPARE(form_->CheckedSuffixKind(), kind);
    }
}

void TestMainWindow::generate_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected"); // '#' stands for one filler
    QTest::addColumn<QString>("alphabet");
    const QString digits = QStringLiteral("0123456789");
    const QString lower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const QString upper = lower.toUpper();
    const QString mixed = QStringLiteral("1234567890") + lower;
    QTest::newRow("default text, digits")
        << "RadioButton1" << U(u"你好，你好，你好") << U(u"你#好#，#你#好#，#你#好#") << digits;
    QTest::newRow("two lines, lowercase") << "RadioButton2"
                                          << "ab\ncd"
                                          << "a#b#c#d#" << lower;
    QTest::newRow("pasted CR LF, uppercase") << "RadioButton3"
                                             << "ab\r\ncd"
                                             << "a#b#c#d#" << upper;
    QTest::newRow("lone CR, mixed") << "RadioButton4"
                                    << "a\rb"
                                    << "a#b#" << mixed;
    QTest::newRow("spaces and tabs") << "RadioButton1"
                                     << "a b\tc"
                                     << "a# #b#\t#c#" << digits;
    QTest::newRow("no-break space kept")
        << "RadioButton1" << U(u"a\u00a0b") << U(u"a#\u00a0#b#") << digits;
    QTest::newRow("emoji is one character")
        << "RadioButton4" << U(u"x\U0001F600") << U(u"x#\U0001F600#") << mixed;
    QTest::newRow("empty") << "RadioButton1"
                           << ""
                           << "" << digits;
    QTest::newRow("only line breaks") << "RadioButton1"
                                      << "\n\n\r\n"
                                      << "" << digits;
}

void TestMainWindow::generate()
{
    QFETCH(QString, option);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(QString, alphabet);
    form_->Memo2->setPlainText(QStringLiteral("previous output"));
    form_->Memo1->setPlainText(input);
    QTest::mouseClick(form_->findChild<QRadioButton *>(option), Qt::LeftButton);
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    const QString output = form_->Memo2->RawText();
    QVERIFY2(varnelo::test::MatchesFillerPattern(output, expected, alphabet), qPrintable(output));
}

// Enter and Shift+Enter typed into the input box are line breaks too.
void TestMainWindow::typedLineBreaksAreDropped()
{
    form_->Memo1->clear();
    QTest::keyClicks(form_->Memo1, QStringLiteral("ab"));
    QTest::keyClick(form_->Memo1, Qt::Key_Return);
    QTest::keyClicks(form_->Memo1, QStringLiteral("c"));
    QTest::keyClick(form_->Memo1, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(form_->Memo1, QStringLiteral("d"));
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    QVERIFY(varnelo::test::MatchesFillerPattern(form_->Memo2->RawText(), QStringLiteral("a#b#c#d#"),
                                                QStringLiteral("0123456789")));
}

void TestMainWindow::generateReplacesAndChangingTheOptionAloneDoesNothing()
{
    form_->Memo1->setPlainText(QString(2000, QLatin1Char('z')));
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    const QString first = form_->Memo2->RawText();
    QCOMPARE(first.size(), 4000);

    QTest::mouseClick(form_->RadioButton3, Qt::LeftButton);
    QCOMPARE(form_->Memo2->RawText(), first);

    // The output box takes typing; the next press replaces all of it.
    QTest::keyClicks(form_->Memo2, QStringLiteral("typed"));
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    const QString second = form_->Memo2->RawText();
    QCOMPARE(second.size(), 4000);
    QVERIFY(second != first);
    QVERIFY(!second.contains(QStringLiteral("typed")));
}

void TestMainWindow::copyGivesExactlyTheGeneratedText()
{
    form_->Memo1->setPlainText(U(u"a\u00a0b 你\U0001F600"));
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    const QString generated = form_->Memo2->RawText();
    QVERIFY(generated.contains(QChar(0x00a0)));
    form_->Memo2->selectAll();
    form_->Memo2->copy();
    QCOMPARE(QApplication::clipboard()->text(), generated);
}

void TestMainWindow::statusBarStaysEmpty()
{
    form_->Memo1->setPlainText(QStringLiteral("abc"));
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    QStatusTipEvent tip(QStringLiteral("a status tip"));
    QApplication::sendEvent(form_->Memo2, &tip);
    QVERIFY(form_->StatusBar1->currentMessage().isEmpty());
    QVERIFY(form_->StatusBar1->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty() ||
            !form_->StatusBar1->isSizeGripEnabled());
}

void TestMainWindow::exitClosesTheWindow()
{
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    QVERIFY(!form_->isVisible());
}

void TestMainWindow::missingStyleShowsAnErrorAndKeepsTheLook()
{
    const QPalette paletteBefore = QApplication::palette();
    const QString styleSheetBefore = qApp->styleSheet();
    QString shownText;
    QTimer::singleShot(0, this, [&shownText] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shownText = box->text();
            box->accept();
        }
    });
    QVERIFY(!varnelo::TrySetStyle(QStringLiteral("Carbon"), true));
    QVERIFY2(shownText.contains(QStringLiteral("Carbon")), qPrintable(shownText));
    QCOMPARE(QApplication::palette(), paletteBefore);
    QCOMPARE(qApp->styleSheet(), styleSheetBefore);

    qApp->setStyleSheet(QString());
    QApplication::setPalette(QPalette(Qt::darkGray));
    QVERIFY(varnelo::TrySetStyle(QStringLiteral("Light"), true));
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0xf0, 0xf0, 0xf0));
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("QTabBar::tab")));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
