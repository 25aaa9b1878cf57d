// What a screen reader gets from the window's text boxes: the text exactly as
// copying gives it, the caret and the selection in the same offsets, edits
// made through the interface, and reports of typing and deleting. The toolkit
// reports edits only while a screen reader listens: typingIsReported runs
// where with_screen_reader.sh has set up an accessibility bus that says one
// does, and is skipped elsewhere.
#include "ui/StyleManager.h"
#include "ui/TextBox.h"
#include "ui/Unit1.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QtTest>

using namespace varnelo;

namespace {

// One event cut down to what the tests compare. Record fills it and Reported searches it; the text
// stays null for caret moves, which carry only a position.
struct Report {
    QAccessible::Event type;
    int position;
    QString text;
};
// Emptied by init before each test function and each data row, so a match can't come from an
// earlier case or from showing the form.
QList<Report> reports;

void Record(QAccessibleEvent *event)
{
    // Events of other widgets, such as the buttons, are dropped, as is an event without an object,
    // since the cast of null gives null.
    if (!qobject_cast<TextBox *>(event->object()))
        return;
    // The type tells which subclass the event really is, so each static_cast holds only inside its
    // own case.
    switch (event->type()) {
    case QAccessible::TextCaretMoved:
        reports.append({event->type(),
                        static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition(),
                        {}});
        break;
    case QAccessible::TextInserted: {
        const auto *insert = static_cast<QAccessibleTextInsertEvent *>(event);
        reports.append({event->type(), insert->changePosition(), insert->textInserted()});
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *remove = static_cast<QAccessibleTextRemoveEvent *>(event);
        reports.append({event->type(), remove->changePosition(), remove->textRemoved()});
        break;
    }
    // Selection changes and combined text updates end here, so a replacement reported as one
    // update would not count as an insertion or a removal.
    default:
        break;
    }
}

// Looks for a match anywhere in the list, whatever came before or after it. A null text matches
// any text, which is how caret moves are looked up.
bool Reported(QAccessible::Event type, int position, const QString &text = QString())
{
    return std::any_of(reports.begin(), reports.end(), [&](const Report &report) {
        return report.type == type && report.position == position &&
               (text.isNull() || report.text == text);
    });
}

// Leaves the whole text selected and the clipboard overwritten.
QString Copied(TextBox *box)
{
    box->selectAll();
    box->copy();
    return QApplication::clipboard()->text();
}

// Null when the box has no accessible interface or that one offers no text. The toolkit owns the
// result, so callers must not delete it.
QAccessibleTextInterface *TextOf(TextBox *box)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
    return accessible ? accessible->textInterface() : nullptr;
}

QString U(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

class TestTextAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void textIsWhatCopyingGives_data();
    void textIsWhatCopyingGives();
    void caretAndSelection();
    void editingThroughTheInterface();
    void typingIsReported();

private:
    // One form serves all the cases, and text left in its boxes carries over, so each case sets up
    // its own text first.
    TForm1 *form_ = nullptr;
};

void TestTextAccessibility::initTestCase()
{
    QAccessible::installUpdateHandler(Record);
    TrySetStyle(QStringLiteral("Light"), false);
    form_ = new TForm1;
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    // Word that a screen reader listens arrives through the event loop, so this waits for it;
    // otherwise typingIsReported could type before any reports are sent.
    if (qEnvironmentVariableIsSet("VARNELO_SCREEN_READER"))
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
}

void TestTextAccessibility::cleanupTestCase()
{
    delete form_;
}

void TestTextAccessibility::init()
{
    reports.clear();
}

void TestTextAccessibility::textIsWhatCopyingGives_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    // One dropped, added or replaced unit in these would shift the offsets after it: separators,
    // CR LF, noncharacters, joined emoji and a long unbroken run.
    const QString texts[] = {
        U(u"你好，你好，你好"),
        U(u"a\u00a0b\r\nc\u2028d\u2029e"),
        U(u"x\uFDD0\uFDD1\uFFFD y"),
        U(u"\U0001F44D\U0001F3FB\U0001F1E8\U0001F1F3\U0001F468\u200D\U0001F469\u200D\U0001F467"),
        QString(5000, QLatin1Char('w')) + QStringLiteral(" end"),
    };
    int row = 0;
    for (const QString &text : texts) {
        QTest::addRow("input %d", row) << QStringLiteral("Memo1") << text;
        // The number goes up only here, so both rows of a text share it: "input 0" and "output 0".
        QTest::addRow("output %d", row++) << QStringLiteral("Memo2") << text;
    }
}

void TestTextAccessibility::textIsWhatCopyingGives()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    form_->Memo1->setPlainText(text);
    if (box == QLatin1String("Memo2"))
        form_->Button5->click();
    auto *memo = form_->findChild<TextBox *>(box);
    QAccessibleTextInterface *accessible = TextOf(memo);
    QVERIFY(accessible);
    const QString copied = Copied(memo);
    // Offsets count UTF-16 units, not characters seen: a thumb with its tone counts as 4.
    QCOMPARE(accessible->characterCount(), copied.size());
    QCOMPARE(accessible->text(0, accessible->characterCount()), copied);
    QCOMPARE(memo->toPlainText(), copied);
    // A character is a cluster: a thumb with its tone is one.
    int start = -1, end = -1;
    accessible->textAtOffset(0, QAccessible::CharBoundary, &start, &end);
    QCOMPARE(start, 0);
    // Only a lower bound, as the first cluster is 1 unit long in the Chinese text and 4 in the
    // thumb with its tone.
    QVERIFY(end >= 1);
}

void TestTextAccessibility::caretAndSelection()
{
    TextBox *box = form_->Memo1;
    // The thumb and its tone take offsets 2 to 6, so c is at 6, d at 7 and the end at 8.
    box->setPlainText(U(u"ab\U0001F44D\U0001F3FBcd"));
    box->setFocus();
    QAccessibleTextInterface *accessible = TextOf(box);
    QTest::keyClick(box, Qt::Key_End);
    QCOMPARE(accessible->cursorPosition(), 8);
    // Three steps back from 8 stop at 7, 6 and 2, the last one passing the whole thumb.
    QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
    int start = -1, end = -1;
    QCOMPARE(accessible->selectionCount(), 1);
    accessible->selection(0, &start, &end);
    QCOMPARE(start, 2);
    QCOMPARE(end, 8);
    QCOMPARE(accessible->text(start, end), box->SelectedText());
    // With no listener no caret report is due, so the check counts only while accessibility is
    // active.
    QVERIFY(!QAccessible::isActive() || Reported(QAccessible::TextCaretMoved, 2));

    // Offset 3 lies inside the thumb and is moved back to its start at 2, which leaves only b
    // selected.
    accessible->setSelection(0, 1, 3);
    QCOMPARE(box->SelectedText(), QStringLiteral("b"));
    accessible->setCursorPosition(6);
    QCOMPARE(box->Model().Caret(), 6u);
}

void TestTextAccessibility::editingThroughTheInterface()
{
    TextBox *box = form_->Memo2;
    box->setPlainText(U(u"one \uFDD0 two"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
    QAccessibleEditableTextInterface *editable = accessible->editableTextInterface();
    QVERIFY(editable);
    // Offset 4 is the noncharacter, one unit, and the emoji put in its place takes two.
    editable->replaceText(4, 5, U(u"\U0001F600"));
    QCOMPARE(box->toPlainText(), U(u"one \U0001F600 two"));
    editable->insertText(0, QStringLiteral(">"));
    // After the insertion "one " lies at 1 to 5, so this leaves ">" and then the emoji.
    editable->deleteText(1, 5);
    QCOMPARE(box->toPlainText(), U(u">\U0001F600 two"));
    QCOMPARE(accessible->text(QAccessible::Value), box->toPlainText());
}

void TestTextAccessibility::typingIsReported()
{
    if (!qEnvironmentVariableIsSet("VARNELO_SCREEN_READER"))
        QSKIP("the toolkit reports typing only while a screen reader listens");
    TextBox *box = form_->Memo1;
    // The noncharacter counts as one unit, so the end is at 3 and x is reported there.
    box->setPlainText(U(u"\uFDD0ab"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClicks(box, QStringLiteral("x"));
    QVERIFY(Reported(QAccessible::TextInserted, 3, QStringLiteral("x")));
    QTest::keyClick(box, Qt::Key_Backspace);
    // The first Backspace takes x away at 3, the second b at 2; only the second is checked.
    QTest::keyClick(box, Qt::Key_Backspace);
    QVERIFY(Reported(QAccessible::TextRemoved, 2, QStringLiteral("b")));
}

QTEST_MAIN(TestTextAccessibility)
#include "tst_textaccessibility.moc"
