// The window's text box as a user meets it: each line drawn exactly as the
// toolkit draws that line's text on its own (shaped, with fallback fonts,
// colour emoji and right-to-left runs in visual order), keys, the mouse, the
// clipboard with undo, and input methods.
#include "ui/StyleManager.h"
#include "ui/TextBox.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextLayout>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace varnelo;

namespace {

// Works the text boxes of one real TForm1 with Qt Test's simulated events and compares the text,
// selection, caret and pixels that result. The form is made once in initTestCase and shared by the
// tests, so each one sets the text of its box before anything else. For drawing, Drawn renders the
// box's viewport, and DrawnByToolkit builds a second picture with QTextLayout from the box's own
// line texts and origins. The comparison therefore judges shaping, colours and run order, while
// where the box chose to break and place its lines is taken as given.
QString U(const char16_t *text)
{
    // With no length passed, the text ends at its first zero unit, so a literal with a zero inside
    // would be cut there.
    return QString::fromUtf16(text);
}

// The box's viewport as it is drawn now.
QImage Drawn(TextBox *box)
{
    // Size, format and fill must match those in DrawnByToolkit, or the two images would differ
    // before any text is drawn.
    QImage image(box->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(box->palette().color(QPalette::Base));
    // DrawChildren alone leaves out the widget's window background; the fill above stands in for
    // it.
    box->viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The same lines drawn by the toolkit's own layout, one line at a time, at
// the places the box gives them.
QImage DrawnByToolkit(TextBox *box)
{
    QImage image(box->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(box->palette().color(QPalette::Base));
    QPainter painter(&image);
    painter.setPen(box->palette().color(QPalette::Text));
    const int lines = static_cast<int>(box->Model().Layout().LineCount());
    for (int line = box->FirstVisibleLine(); line < lines; ++line) {
        const QPointF origin = box->LineOrigin(line);
        // Origins are in viewport coordinates, so the first line that starts below the picture
        // ends the work; a long text costs no more than what is in view.
        if (origin.y() > image.height())
            break;
        QTextLayout layout(box->LineText(line), box->font());
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::NoWrap);
        // The base direction stays left to right whatever a line begins with: in the row with
        // Hebrew and Latin, the Hebrew run stands on the left and the Latin follows it.
        option.setTextDirection(Qt::LeftToRight);
        // A tab stop every eight spaces: with a space 4 pixels wide, the stops fall at 32, 64, 96
        // and so on.
        option.setTabStopDistance(QFontMetricsF(box->font()).horizontalAdvance(QLatin1Char(' ')) *
                                  8);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        // Each layout holds one line of the box already, so the width only has to be too large to
        // matter; a second break here would lose text.
        textLine.setLineWidth(1e6);
        layout.endLayout();
        layout.draw(&painter, origin);
    }
    return image;
}

} // namespace

// Qt Test finds the private slots through the meta-object, which is why the moc output is included
// at the end of this .cpp. A slot ending in _data fills the rows for the test of the same name.
class TestTextBoxView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void linesAreDrawnAsTheToolkitDrawsThem_data();
    void linesAreDrawnAsTheToolkitDrawsThem();
    void keysMoveAndEdit();
    void clipboardAndUndo();
    void mouseSelects();
    void inputMethodComposes();
    void contextMenuSpeaksChinese();
    void hugeTextShowsAtOnce();

private:
    // Made in initTestCase and deleted in cleanupTestCase; null until then, so the delete does no
    // harm if it was never made.
    TForm1 *form_ = nullptr;
};

void TestTextBoxView::initTestCase()
{
    TrySetStyle(QStringLiteral("Light"), false);
    form_ = new TForm1;
    form_->show();
    // A failure here makes Qt Test skip all the test functions, since they need a window on the
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(form_));
}

void TestTextBoxView::cleanupTestCase()
{
    delete form_;
}

void TestTextBoxView::init()
{
    // Runs before each data row as well, and takes the focus back from a box an earlier test typed
    // in. The toolkit's picture has no caret, so one drawn by the box would make the images
    // differ.
    form_->Button5->setFocus(); // no caret drawn in the boxes
}

void TestTextBoxView::linesAreDrawnAsTheToolkitDrawsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("thumb with tone") << U(u"\U0001F44D\U0001F3FB ok");
    QTest::newRow("flag") << U(u"\U0001F1E8\U0001F1F3 flag");
    // Three emoji of two units each and two joiners: eight UTF-16 units that a font with the glyph
    // shows as one picture.
    QTest::newRow("family") << U(u"\U0001F468\u200D\U0001F469\u200D\U0001F467 family");
    QTest::newRow("keycap") << U(u"1\uFE0F\u20E3 keycap");
    QTest::newRow("combining accent") << U(u"cafe\u0301 e\u0301");
    QTest::newRow("Arabic") << U(
        u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645");
    QTest::newRow("Hebrew") << U(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD and Latin");
    QTest::newRow("Devanagari") << U(
        u"\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E");
    QTest::newRow("Thai") << U(
        u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E0A\u0E32\u0E27\u0E42\u0E25\u0E01");
    QTest::newRow("CJK") << U(
        u"你好，你好，你好。这是一段很长的中文文本，它会在框的边上换行，一行又一行。");
    // The line feed gives two lines, the second opening with a tab, so stops are counted from the
    // start of a line too.
    QTest::newRow("tabs") << U(u"a\tb\tc\td\n\tindented");
    QTest::newRow("mixed, wrapped")
        << U(u"Varnelo \U0001F44D\U0001F3FB 你好 \u0645\u0631\u062D\u0628\u0627 e\u0301 ")
               .repeated(12);
}

void TestTextBoxView::linesAreDrawnAsTheToolkitDrawsThem()
{
    QFETCH(QString, text);
    TextBox *box = form_->Memo1;
    box->setPlainText(text);
    // setPlainText may return with lines still to be laid out, and the loop below counts the lines
    // of the whole text.
    box->FinishLayout();
    // Every unit is on a line, in order.
    QString joined;
    for (int line = 0; line < static_cast<int>(box->Model().Layout().LineCount()); ++line)
        joined += box->LineText(line);
    // LineText gives a line without its line feed, so these are taken out of the expected text. A
    // unit lost, doubled or moved at a wrap shows up here before any pixels are compared.
    QString unbroken = text;
    unbroken.remove(QLatin1Char('\n'));
    QCOMPARE(joined, unbroken);
    const QImage drawn = Drawn(box);
    const QImage expected = DrawnByToolkit(box);
    // QCOMPARE leaves the function when it fails, so the pictures have to be saved before it.
    if (drawn != expected) {
        drawn.save(QStringLiteral("textbox-drawn.png"));
        expected.save(QStringLiteral("textbox-expected.png"));
    }
    QCOMPARE(drawn, expected);
}

void TestTextBoxView::keysMoveAndEdit()
{
    TextBox *box = form_->Memo1;
    box->setPlainText(QStringLiteral("one two three"));
    box->setFocus();
    // From the start, one word to the right passes "one" and its space, which puts the caret at 4.
    QTest::keyClick(box, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(box->Model().Caret(), 4u);
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClicks(box, QStringLiteral(" four"));
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->toPlainText(), QStringLiteral("\nne two three four"));
    // The caret is at 1, just after the new line feed, and this deletes back over it. The
    // selection below would read the same with the line feed still there; only the final text, a
    // lone tab, proves it went.
    QTest::keyClick(box, Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(box->SelectedText(), QStringLiteral("ne two three four"));
    // Tab types over the selection instead of moving the focus to the next widget.
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(box->toPlainText(), QStringLiteral("\t"));
}

void TestTextBoxView::clipboardAndUndo()
{
    TextBox *box = form_->Memo1;
    box->setPlainText(QStringLiteral("keep"));
    box->setFocus();
    const QString odd = U(u"x\uFDD0\uFDD1\xD800"
                          u"y\u00A0\r\n\U0001F44D\U0001F3FB");
    QApplication::clipboard()->setText(odd);
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), QStringLiteral("keep") + odd);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("keep") + odd);
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), QString());
    // The first undo brings back the cut text and the second takes away the paste, so the paste is
    // a single step and selecting or copying adds none.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), QStringLiteral("keep") + odd);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), QStringLiteral("keep"));
    QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), QStringLiteral("keep") + odd);
}

void TestTextBoxView::mouseSelects()
{
    TextBox *box = form_->Memo2;
    box->setPlainText(QStringLiteral("alpha beta gamma"));
    const QPointF origin = box->LineOrigin(0);
    const auto at = [&](int index) {
        const double x = box->Model().XOf(static_cast<std::size_t>(index), 0);
        // Truncating could land left of the character's edge; one pixel more puts the point just
        // inside it, so that index is the nearest caret place. An edge at 30.7 gives 31.
        return QPoint(static_cast<int>(origin.x() + x) + 1,
                      static_cast<int>(origin.y()) + box->LineHeight() / 2);
    };
    // "alpha " is six units long, so index 7 lies inside "beta", between its b and e.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, at(7));
    QCOMPARE(box->Model().Caret(), 7u);
    QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, at(7));
    QCOMPARE(box->SelectedText(), QStringLiteral("beta"));
    QTest::mousePress(box->viewport(), Qt::LeftButton, {}, at(0));
    // The end of a drag is exclusive: from 0 to 5 selects units 0 to 4, without the space.
    QTest::mouseMove(box->viewport(), at(5));
    QTest::mouseRelease(box->viewport(), Qt::LeftButton, {}, at(5));
    QCOMPARE(box->SelectedText(), QStringLiteral("alpha"));
}

void TestTextBoxView::inputMethodComposes()
{
    TextBox *box = form_->Memo1;
    box->setPlainText(QStringLiteral("ab"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End);
    const QImage before = Drawn(box);
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QApplication::sendEvent(box, &composing);
    QCOMPARE(box->toPlainText(), QStringLiteral("ab")); // the preedit is not text yet
    QVERIFY(Drawn(box) != before);
    const QRect caret = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(caret.isValid());
    // The input method places its candidates by this rectangle. It is held against the viewport's
    // geometry, so it has to be in the box's coordinates, not the viewport's.
    QVERIFY(box->viewport()->geometry().intersects(caret));
    QCOMPARE(box->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("ab"));
    // Two, the place after "ab"; the composed "ni" counts neither here nor in the surrounding
    // text.
    QCOMPARE(box->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
    // An event with an empty preedit ends the composition, and its commit string goes in at the
    // caret: 2 becomes 3.
    QInputMethodEvent committed;
    committed.setCommitString(U(u"你"));
    QApplication::sendEvent(box, &committed);
    QCOMPARE(box->toPlainText(), U(u"ab你"));
    QCOMPARE(box->Model().Caret(), 3u);
}

void TestTextBoxView::contextMenuSpeaksChinese()
{
    // The entries, their captions and their rules are the controller's.
    TextBox *box = form_->Memo1;
    box->setPlainText(QStringLiteral("abc"));
    box->selectAll();
    // The menu belongs to the caller, and is examined and triggered without ever being shown.
    std::unique_ptr<QMenu> menu(box->CreateContextMenu());
    QList<QAction *> actions;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            actions << action;
    const std::vector<textbox::MenuItem> items = box->Controller().ContextMenu();
    // The loop below indexes both lists by the same i, which needs equal lengths once separators
    // are left out.
    QCOMPARE(actions.size(), static_cast<qsizetype>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        QCOMPARE(actions[static_cast<qsizetype>(i)]->text(), ToQString(items[i].caption));
        QCOMPARE(actions[static_cast<qsizetype>(i)]->isEnabled(), items[i].enabled);
    }
    QVERIFY(!actions.first()->isEnabled()); // nothing to undo after a new text
    actions[2]->trigger();                  // cut
    QCOMPARE(box->toPlainText(), QString());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc"));
}

void TestTextBoxView::hugeTextShowsAtOnce()
{
    // Only the lines in view are laid out before the box can be drawn; the
    // rest follows between events, and the scroll bar reaches the end.
    TextBox *box = form_->Memo2;
    // Nine units repeated 200000 times: 1.8 million units without a single line feed, so every
    // line but the last comes from wrapping.
    const QString text = U(u"你好，hello ").repeated(200000);
    box->setPlainText(text);
    QVERIFY(!box->Model().Layout().Done());
    QVERIFY(!Drawn(box).isNull());
    // The wait keeps the event loop running, which lets the remaining layout go on, for at most 20
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(box->Model().Layout().Done(), 20000);
    // The maximum is read only once the layout is done, when the number of lines is final.
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    const int last = static_cast<int>(box->Model().Layout().LineCount()) - 1;
    QVERIFY(box->FirstVisibleLine() <= last);
    QVERIFY(text.endsWith(box->LineText(last)));
}

QTEST_MAIN(TestTextBoxView)
#include "tst_textboxview.moc"
