// The main window, offscreen: its controls as the shared table describes them,
// the options, generation into the output box, copying out of it, and the style
// dialog.
#include "form/FormLayout.h"
#include "tests/FillerPattern.h"
#include "tests/GenerateCases.h"
#include "ui/StyleManager.h"
#include "ui/TextBox.h"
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
namespace form = varnelo::form;

namespace {

// Builds a fresh window for each test, drives it with simulated mouse and key events and reads the
// widgets back. Expected names, bounds, captions and parents come from the form table, apart from
// a few listed adjustments, so a layout change belongs in the table first. Generation tests put
// text into Memo1, click an option and Button5, and match Memo2 against a pattern, since the
// fillers vary. Style, palette and clipboard belong to the application and outlive a window, so
// the style is set again before each test.
QString U(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// The length is passed along because a string_view need not end in a null character.
QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Where the Qt window departs from the shared table, and nowhere else: the two
// letter options are 121 px wide, not 113, so that their captions fit; the status
// bar is 22 px high, not 19, taking the difference from the free space above it.
const QHash<QString, QRect> kQtAdjustments = {
    {QStringLiteral("RadioButton2"), QRect(121, 16, 121, 17)},
    {QStringLiteral("RadioButton3"), QRect(273, 16, 121, 17)},
    {QStringLiteral("StatusBar1"), QRect(0, 486, 519, 22)},
};

// The widget class that stands for each kind of control.
const char *QtClassOf(form::ControlKind kind)
{
    using enum form::ControlKind;
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // out a newly added kind. The empty string after the switch matches no widget class, so such a
    // kind also fails the comparison.
    switch (kind) {
    case StatusBar:
        return "QStatusBar";
    case PushButton:
        return "QPushButton";
    case LineEdit:
        return "QLineEdit";
    case PageControl:
        return "QTabWidget";
    case TabSheet:
        return "QWidget";
    case GroupBox:
        return "QGroupBox";
    case Memo:
        return "varnelo::TextBox";
    case RadioButton:
        return "QRadioButton";
    case Label:
    case Image:
        return "QLabel";
    }
    return "";
}

// The status tips that reach the object it watches.
class StatusTipsSeen : public QObject {
public:
    // Kept in order of arrival, so a test can compare the whole list and notice an extra tip as
    // well as a missing one.
    QStringList tips;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StatusTip)
            tips.append(static_cast<QStatusTipEvent *>(event)->tip());
        // Returning false lets the event go on to the window. Returning true would swallow the
        // tip, and the status bar would stay empty whatever the window does.
        return false;
    }
};

// Any one of these will do, depending on what is installed; the first two are the Chinese and the
// English name of one font.
const QStringList kCjkSerifFamilies = {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                       QStringLiteral("AR PL UMing CN"),
                                       QStringLiteral("Noto Serif CJK SC")};

} // namespace

// Qt Test calls init and cleanup around each test function and, for those with a _data function,
// around each row, so no test sees text or options left by another.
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
    void statusBarStaysEmpty_data();
    void statusBarStaysEmpty();
    void exitClosesTheWindow();
    void missingStyleShowsAnErrorAndKeepsTheLook();

private:
    // Owned by the test: made in init, deleted in cleanup and null in between.
    TForm1 *form_ = nullptr;
};

void TestMainWindow::init()
{
    // The last test replaces the application's palette and style sheet, so the look is set before
    // the window exists rather than assumed.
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
    for (const form::ControlRow &control : form::Controls()) {
        // Only the name goes into the row; controls() looks the table entry up again, and the row
        // name tells which control failed.
        const QString name = FromUtf8(control.name);
        QTest::newRow(qPrintable(name)) << name;
    }
}

// Each widget read back and compared with its row of the table.
void TestMainWindow::controls()
{
    QFETCH(QString, name);
    const form::ControlRow *entry = form::FindControl(name.toStdString());
    QVERIFY(entry);
    auto *control = form_->findChild<QWidget *>(name);
    QVERIFY(control);
    // This compares the exact class name, namespace included; a subclass with its own Q_OBJECT
    // would not pass as its base.
    QCOMPARE(control->metaObject()->className(), QtClassOf(entry->kind));
    const QString parent = FromUtf8(entry->parent);
    // findChild searches descendants only, so the window itself has to be recognised by its name.
    auto *parentControl =
        parent == form_->objectName() ? form_ : form_->findChild<QWidget *>(parent);
    QVERIFY(parentControl);

    // Pages leave early because QTabWidget keeps them in an inner stacked widget: their direct
    // parent is not the page control, and their geometry is not set by the table.
    if (entry->kind == form::ControlKind::TabSheet) {
        // A page: placed by its page control; the first page's caption is SoftName.
        auto *pages = qobject_cast<QTabWidget *>(parentControl);
        QVERIFY(pages);
        const int index = pages->indexOf(control);
        QVERIFY(index >= 0);
        QCOMPARE(pages->tabText(index), entry->text.empty() ? SoftName : FromUtf8(entry->text));
        QCOMPARE(pages->isTabVisible(index), entry->visible);
        return;
    }

    // isVisible would be false for a control on a page that is not current; isHidden tells whether
    // the control itself was hidden.
    QCOMPARE(!control->isHidden(), entry->visible);

    if (form_->PageControl1->indexOf(parentControl) >= 0)
        form_->PageControl1->setCurrentWidget(parentControl); // a page is laid out once shown
    QCOMPARE(control->parentWidget(), parentControl);
    const form::Bounds &b = entry->bounds;
    // An adjusted rectangle wins over the table's. RadioButton2, for instance, starts at 121 and
    // is 121 wide, so it ends at 242, 31 pixels before RadioButton3 at 273.
    QCOMPARE(control->geometry(),
             kQtAdjustments.value(name, QRect(b.left, b.top, b.width, b.height)));
    QString actual;
    // A control that matches no branch, such as the status bar, leaves the string empty, so its
    // table text must be empty too.
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        actual = button->text();
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        actual = edit->text();
    else if (auto *memo = qobject_cast<varnelo::TextBox *>(control))
        actual = memo->toPlainText();
    else if (auto *label = qobject_cast<QLabel *>(control))
        actual = label->text();
    else if (auto *frame = qobject_cast<QGroupBox *>(control))
        actual = frame->title();
    QCOMPARE(actual, FromUtf8(entry->text));
    // Only radio buttons can be checked here, so a checked mark on another kind of row is an error
    // in the table.
    if (auto *option = qobject_cast<QRadioButton *>(control))
        QCOMPARE(option->isChecked(), entry->checked);
    else
        QVERIFY(!entry->checked);
    // Every control lies within its parent.
    QVERIFY(control->parentWidget()->rect().contains(control->geometry()));
}

void TestMainWindow::window()
{
    const QString softName = FromUtf8(form::kSoftName);
    const QString version = FromUtf8(form::FindControl("Edit_SoftVer")->text);
    // Name and version are joined without a separator.
    QCOMPARE(form_->windowTitle(), softName + version);
    QCOMPARE(SoftName, softName);
    QCOMPARE(SoftCode, FromUtf8(form::kSoftCode));
    QCOMPARE(Form1, form_);
    const QSize clientSize(form::kClientWidth, form::kClientHeight);
    QCOMPARE(form_->size(), clientSize);
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(form_->minimumSize(), clientSize);
    QCOMPARE(form_->maximumSize(), clientSize);
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QCOMPARE(form_->PageControl1->tabText(0), softName);
    QCOMPARE(form_->PageControl1->tabText(1), FromUtf8(form::FindControl("TabSheet2")->text));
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
    // Controls on a page that is not current are skipped below as invisible, so each page is
    // brought to the front in turn.
    for (QWidget *page : {form_->TabSheet2, form_->TabSheet1}) {
        form_->PageControl1->setCurrentWidget(page);
        for (QWidget *control : form_->findChildren<QWidget *>()) {
            if (!control->isVisible())
                continue;
            // QFontInfo describes the font actually found, while QFont holds only the request; a
            // silent substitution shows up here.
            const QFontInfo info(control->font());
            QCOMPARE(info.pixelSize(),
                     control == form_->Label1 ? form::kLabelFontPixels : form::kWindowFontPixels);
            QVERIFY2(kCjkSerifFamilies.contains(info.family()),
                     qPrintable(control->objectName() + QLatin1Char(' ') + info.family()));
        }
    }
    const QFontMetrics metrics(form_->font());
    for (const auto *button : form_->findChildren<QAbstractButton *>()) {
        // Characters are tested one QChar at a time, which works while captions stay free of
        // surrogate pairs.
        for (const QChar character : button->text())
            QVERIFY2(metrics.inFont(character), qPrintable(button->text()));
        // Whole captions: the text fits its control.
        QVERIFY2(metrics.horizontalAdvance(button->text()) < button->width(),
                 qPrintable(button->text()));
    }
    // The label has its own, larger font, so it needs its own metrics; its text may fill the width
    // exactly, whereas a button's must stay below it.
    const QFontMetrics labelMetrics(form_->Label1->font());
    QVERIFY(labelMetrics.horizontalAdvance(form_->Label1->text()) <= form_->Label1->width());
}

void TestMainWindow::tabOrder()
{
    // Button5 comes between RadioButton2 and RadioButton3, so the order does not simply run
    // through the options.
    const QStringList expected = {"Button1",      "Edit_SoftVer", "Button2",      "PageControl1",
                                  "Memo1",        "RadioButton1", "RadioButton2", "Button5",
                                  "RadioButton3", "RadioButton4", "Memo2",        "Button3"};
    QStringList chain;
    // The focus chain is a ring that also holds other widgets, such as the inner parts of the tab
    // widget. The walk keeps the listed names only and ends on returning to Button1; the test
    // comes at the end of the loop because start and stop are the same widget.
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
    // RadioButton1 is checked in a new window, so it comes last: clicked first, it would change
    // nothing and prove nothing.
    const QList<QPair<QRadioButton *, TSuffixKind>> options = {
        {form_->RadioButton3, TSuffixKind::skUpperLetter},
        {form_->RadioButton2, TSuffixKind::skLowerLetter},
        {form_->RadioButton4, TSuffixKind::skDigitOrLetter},
        {form_->RadioButton1, TSuffixKind::skDigit}};
    for (const auto &[option, kind] : options) {
        QTest::mouseClick(option, Qt::LeftButton);
        for (const auto &[other, otherKind] : options)
            QCOMPARE(other->isChecked(), other == option);
        QCOMPARE(form_->CheckedFillerKind(), kind);
    }
}

void TestMainWindow::generate_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected"); // '#' stands for one filler
    QTest::addColumn<QString>("alphabet");
    const std::pair<const char *, varnelo::TSuffixKind> options[] = {
        {"RadioButton1", varnelo::TSuffixKind::skDigit},
        {"RadioButton2", varnelo::TSuffixKind::skLowerLetter},
        {"RadioButton3", varnelo::TSuffixKind::skUpperLetter},
        {"RadioButton4", varnelo::TSuffixKind::skDigitOrLetter},
    };
    // Pointer and length keep a null character inside the text, at which U() would stop. The cast
    // relies on QChar being a single UTF-16 unit, like char16_t.
    const auto q = [](std::u16string_view text) {
        return QString(reinterpret_cast<const QChar *>(text.data()),
                       static_cast<qsizetype>(text.size()));
    };
    // Each case runs once with each of the four options; the input and pattern stay the same and
    // only the alphabet changes.
    for (const varnelo::test::GenerateCase &row : varnelo::test::kGenerateCases)
        for (const auto &[option, kind] : options)
            QTest::addRow("%s, %s", row.name, option)
                << QString::fromLatin1(option) << q(row.input) << q(row.pattern)
                << q(varnelo::FillerAlphabet(kind));
}

void TestMainWindow::generate()
{
    QFETCH(QString, option);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(QString, alphabet);
    // Old text is put in first, so output that is appended, or not written at all, cannot pass.
    form_->Memo2->setPlainText(QStringLiteral("previous output"));
    form_->Memo1->setPlainText(input);
    QTest::mouseClick(form_->findChild<QRadioButton *>(option), Qt::LeftButton);
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    const QString output = form_->Memo2->toPlainText();
    // A '#' in the pattern accepts one character from the alphabet; the rest has to match
    // literally.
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
    // Four letters give eight characters. A break that got through would show up itself or bring a
    // filler of its own, and either would break the pattern. The digits apply because a new window
    // starts with RadioButton1 checked.
    QVERIFY(varnelo::test::MatchesFillerPattern(
        form_->Memo2->toPlainText(), QStringLiteral("a#b#c#d#"), QStringLiteral("0123456789")));
}

void TestMainWindow::generateReplacesAndChangingTheOptionAloneDoesNothing()
{
    form_->Memo1->setPlainText(QString(2000, QLatin1Char('z')));
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    const QString first = form_->Memo2->toPlainText();
    // Each of the 2000 letters is followed by one filler, which makes 4000 characters.
    QCOMPARE(first.size(), 4000);

    QTest::mouseClick(form_->RadioButton3, Qt::LeftButton);
    QCOMPARE(form_->Memo2->toPlainText(), first);

    // The output box takes typing; the next press replaces all of it.
    QTest::keyClicks(form_->Memo2, QStringLiteral("typed"));
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    const QString second = form_->Memo2->toPlainText();
    QCOMPARE(second.size(), 4000);
    // With 2000 fillers drawn afresh, now for another option, an equal result would mean that
    // nothing was generated.
    QVERIFY(second != first);
    // The input holds only z and the fillers are now upper-case letters, so generation cannot
    // spell this word by chance.
    QVERIFY(!second.contains(QStringLiteral("typed")));
}

void TestMainWindow::copyGivesExactlyTheGeneratedText()
{
    form_->Memo1->setPlainText(U(u"a\u00a0b 你\U0001F600"));
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    const QString generated = form_->Memo2->toPlainText();
    // Qt's own conversion of a text document to plain text turns a no-break space into an ordinary
    // one. Without this check, the comparison below would also pass if box and clipboard had both
    // lost it.
    QVERIFY(generated.contains(QChar(0x00a0)));
    form_->Memo2->selectAll();
    form_->Memo2->copy();
    QCOMPARE(QApplication::clipboard()->text(), generated);
}

void TestMainWindow::statusBarStaysEmpty_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the pointer over a button that has one") << QStringLiteral("hover");
    QTest::newRow("one sent to the output box") << QStringLiteral("box");
    QTest::newRow("one sent to the status bar itself") << QStringLiteral("bar");
}

// Status tips travel up to the window, where a main window would show them in
// its status bar; this window shows none.
void TestMainWindow::statusBarStaysEmpty()
{
    QFETCH(QString, how);
    const QString tip = QStringLiteral("a status tip");
    StatusTipsSeen seen;
    // The filter sits on the window, so it records only tips that have travelled all the way up
    // from the widget they were sent to.
    form_->installEventFilter(&seen);
    form_->Memo1->setPlainText(QStringLiteral("abc"));
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    if (how == QLatin1String("hover")) {
        form_->Button3->setStatusTip(tip);
        // The pointer rests on Button1 first, so that the next move really enters Button3;
        // entering is what makes Qt send the tip. Button1 has no tip and adds nothing to the list.
        QTest::mouseMove(form_->Button1);
        QTest::mouseMove(form_->Button3);
    } else {
        // sendEvent delivers before it returns, so the event can live on the stack.
        QStatusTipEvent event(tip);
        QApplication::sendEvent(
            how == QLatin1String("bar") ? static_cast<QWidget *>(form_->StatusBar1) : form_->Memo2,
            &event);
    }
    // A hover is handled through the event loop, hence the wait. Seeing the tip arrive first gives
    // the empty status bar below its meaning.
    QTRY_COMPARE(seen.tips, QStringList{tip});
    QVERIFY(form_->StatusBar1->currentMessage().isEmpty());
    QVERIFY(form_->StatusBar1->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty() ||
            !form_->StatusBar1->isSizeGripEnabled());
}

void TestMainWindow::exitClosesTheWindow()
{
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    // Closing must only hide the window, not delete it: it is still read here, and cleanup deletes
    // it afterwards.
    QVERIFY(!form_->isVisible());
}

void TestMainWindow::missingStyleShowsAnErrorAndKeepsTheLook()
{
    const QPalette paletteBefore = QApplication::palette();
    const QString styleSheetBefore = qApp->styleSheet();
    QString shownText;
    // The error box blocks inside its own event loop, so its answer has to be queued beforehand.
    // The timer fires within that loop, notes the text and accepts the box, which lets TrySetStyle
    // return.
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

    // The look left by init is wiped out first; otherwise the checks below would pass even if
    // setting the style did nothing.
    qApp->setStyleSheet(QString());
    QApplication::setPalette(QPalette(Qt::darkGray));
    QVERIFY(varnelo::TrySetStyle(QStringLiteral("Light"), true));
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0xf0, 0xf0, 0xf0));
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("QTabBar::tab")));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
