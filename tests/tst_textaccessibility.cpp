// What a screen reader gets from the window's text boxes: the text as copying
// gives it, whose offsets count its characters and never the joins between
// the blocks a long paragraph is held in; and reports of typing, deleting,
// caret movement and selection in the same offsets. The toolkit reports
// typing only while a screen reader listens: typingIsReported runs where
// with_screen_reader.sh has set up an accessibility bus that says one does,
// and is skipped elsewhere.
#include "ui/ExactPlainTextEdit.h"
#include "ui/StyleManager.h"
#include "ui/Unit1.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTextBlock>
#include <QtTest>

using namespace varnelo;

namespace {

// The text reports the boxes send, as the platform would get them.
struct Report {
    QAccessible::Event type;
    int position;   // the caret, or where the text changed
    int start, end; // of a selection
    QString text;   // inserted or removed
};
QList<Report> reports;

void Record(QAccessibleEvent *event)
{
    if (!qobject_cast<ExactPlainTextEdit *>(event->object()))
        return;
    switch (event->type()) {
    case QAccessible::TextCaretMoved: {
        const auto *caret = static_cast<QAccessibleTextCursorEvent *>(event);
        reports.append({event->type(), caret->cursorPosition(), 0, 0, {}});
        break;
    }
    case QAccessible::TextSelectionChanged: {
        const auto *selection = static_cast<QAccessibleTextSelectionEvent *>(event);
        reports.append({event->type(),
                        selection->cursorPosition(),
                        selection->selectionStart(),
                        selection->selectionEnd(),
                        {}});
        break;
    }
    case QAccessible::TextInserted: {
        const auto *insert = static_cast<QAccessibleTextInsertEvent *>(event);
        reports.append({event->type(), insert->changePosition(), 0, 0, insert->textInserted()});
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *remove = static_cast<QAccessibleTextRemoveEvent *>(event);
        reports.append({event->type(), remove->changePosition(), 0, 0, remove->textRemoved()});
        break;
    }
    default:
        break;
    }
}

bool Reported(QAccessible::Event type, int position, const QString &text = QString())
{
    return std::any_of(reports.begin(), reports.end(), [&](const Report &report) {
        return report.type == type && report.position == position &&
               (text.isNull() || report.text == text);
    });
}

QString Copied(ExactPlainTextEdit *box)
{
    box->selectAll();
    box->copy();
    const QString text = QApplication::clipboard()->text();
    QTextCursor cursor = box->textCursor();
    cursor.clearSelection();
    box->setTextCursor(cursor);
    return text;
}

QAccessibleTextInterface *TextOf(QWidget *box)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
    return accessible ? accessible->textInterface() : nullptr;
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
    void offsetsAroundAJoin_data();
    void offsetsAroundAJoin();
    void caretAndSelection();
    void reportsCountOffsets();
    void typingIsReported_data();
    void typingIsReported();
    void editingThroughTheInterface();

private:
    // The output box after generating from units characters, and its first join.
    int Generate(int units);

    TForm1 *form_ = nullptr;
};

void TestTextAccessibility::initTestCase()
{
    // Before any box exists: the boxes' recounting hands its reports on to this.
    QAccessible::installUpdateHandler(Record);
    TrySetStyle(QStringLiteral("Light"), false);
    form_ = new TForm1;
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    // The bridge learns from the bus that a screen reader listens.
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

int TestTextAccessibility::Generate(int units)
{
    QString input;
    for (int i = 0; i < units; ++i)
        input += QChar(i % 3 == 0 ? u'文' : u'a' + i % 26);
    form_->Memo1->setPlainText(input);
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    const QTextBlock second = form_->Memo2->document()->firstBlock().next();
    return form_->Memo2->OffsetAt(second.position());
}

void TestTextAccessibility::textIsWhatCopyingGives_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("output") << QStringLiteral("Memo2");
    QTest::newRow("input") << QStringLiteral("Memo1");
}

// The whole text, as a reader gets it, with as many characters as a copy.
void TestTextAccessibility::textIsWhatCopyingGives()
{
    QFETCH(QString, box);
    Generate(10000);
    form_->Memo1->setPlainText(form_->Memo1->RawText() + QStringLiteral("\nsecond\u2028line"));
    auto *memo = form_->findChild<ExactPlainTextEdit *>(box);
    QAccessibleTextInterface *text = TextOf(memo);
    QVERIFY(text);
    QVERIFY(memo->document()->blockCount() > 2);
    const QString copied = Copied(memo);
    QCOMPARE(text->characterCount(), copied.size());
    QCOMPARE(text->text(0, text->characterCount()), copied);
    QCOMPARE(QAccessible::queryAccessibleInterface(memo)->text(QAccessible::Value), copied);
    if (box == QLatin1String("Memo2"))
        QCOMPARE(text->characterCount(), 20000);
}

void TestTextAccessibility::offsetsAroundAJoin_data()
{
    QTest::addColumn<int>("step"); // from the join
    QTest::newRow("before the join") << -1;
    QTest::newRow("at the join") << 0;
    QTest::newRow("after the join") << 1;
}

// Around a join each offset is one character, where the box shows it.
void TestTextAccessibility::offsetsAroundAJoin()
{
    QFETCH(int, step);
    const int join = Generate(3000);
    ExactPlainTextEdit *box = form_->Memo2;
    QAccessibleTextInterface *text = TextOf(box);
    const QString copied = Copied(box);
    const int offset = join + step;
    int start = -1, end = -1;
    QCOMPARE(text->textAtOffset(offset, QAccessible::CharBoundary, &start, &end),
             copied.mid(offset, 1));
    QCOMPARE(start, offset);
    QCOMPARE(end, offset + 1);
    QCOMPARE(text->text(offset - 1, offset + 2), copied.mid(offset - 1, 3));
    QCOMPARE(text->textAfterOffset(offset, QAccessible::CharBoundary, &start, &end),
             copied.mid(offset + 1, 1));
    QCOMPARE(text->textBeforeOffset(offset, QAccessible::CharBoundary, &start, &end),
             copied.mid(offset - 1, 1));
    // Where it is drawn, once in view: the character at the join starts a
    // line of its own.
    text->scrollToSubstring(offset, offset + 1);
    const QRect rect = text->characterRect(offset);
    QCOMPARE(text->offsetAtPoint(rect.center()), offset);
    const QString line = text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(line, copied.mid(start, end - start));
    QVERIFY(start <= offset && offset < end);
    if (step == 0)
        QCOMPARE(start, join);
    if (step == -1)
        QCOMPARE(end, join);
}

void TestTextAccessibility::caretAndSelection()
{
    const int join = Generate(3000);
    ExactPlainTextEdit *box = form_->Memo2;
    QAccessibleTextInterface *text = TextOf(box);
    const QTextBlock second = box->document()->firstBlock().next();
    // Either place of the caret at the join is the one offset.
    for (const int position : {second.position() - 1, second.position()}) {
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(position);
        box->setTextCursor(cursor);
        QCOMPARE(text->cursorPosition(), join);
    }
    text->setCursorPosition(join + 2);
    QCOMPARE(box->textCursor().position(), second.position() + 2);
    text->setSelection(0, join - 2, join + 3);
    QCOMPARE(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, join - 2);
    QCOMPARE(end, join + 3);
    box->copy();
    QCOMPARE(QApplication::clipboard()->text(), text->text(join - 2, join + 3));
    QCOMPARE(QApplication::clipboard()->text().size(), 5);
    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);
}

// The reports the toolkit makes in document positions reach the platform in
// offsets.
void TestTextAccessibility::reportsCountOffsets()
{
    if (!QAccessible::isActive())
        QSKIP("no screen reader listens here; tests/with_screen_reader.sh sets one up");
    const int join = Generate(3000);
    ExactPlainTextEdit *box = form_->Memo2;
    const int second = box->document()->firstBlock().next().position();
    QAccessibleTextCursorEvent caret(box, second + 2);
    QAccessible::updateAccessibility(&caret);
    QVERIFY(Reported(QAccessible::TextCaretMoved, join + 2));
    // From the first place of the caret at the join to one character past it.
    QAccessibleTextSelectionEvent selection(box, second - 1, second + 1);
    QAccessible::updateAccessibility(&selection);
    QCOMPARE(reports.last().start, join);
    QCOMPARE(reports.last().end, join + 1);
    QTextCursor edit(box->document());
    edit.setPosition(second);
    edit.insertText(QStringLiteral("xy"));
    QAccessibleTextInsertEvent insert(box, second, QStringLiteral("xy"));
    QAccessible::updateAccessibility(&insert);
    QVERIFY(Reported(QAccessible::TextInserted, join, QStringLiteral("xy")));
}

void TestTextAccessibility::typingIsReported_data()
{
    // The caret at one of the join's places, a key, and what is reported.
    QTest::addColumn<bool>("atEndOfFirstBlock");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("at"); // relative to the join
    QTest::addColumn<QString>("text");
    QTest::newRow("typing") << false << int(Qt::Key_Z) << int(Qt::NoModifier)
                            << int(QAccessible::TextInserted) << 0 << "z";
    QTest::newRow("typing at the other place") << true << int(Qt::Key_Z) << int(Qt::NoModifier)
                                               << int(QAccessible::TextInserted) << 0 << "z";
    QTest::newRow("the caret moved by typing") << false << int(Qt::Key_Z) << int(Qt::NoModifier)
                                               << int(QAccessible::TextCaretMoved) << 1 << "";
    QTest::newRow("Backspace") << false << int(Qt::Key_Backspace) << int(Qt::NoModifier)
                               << int(QAccessible::TextRemoved) << -1 << " ";
    QTest::newRow("Delete") << true << int(Qt::Key_Delete) << int(Qt::NoModifier)
                            << int(QAccessible::TextRemoved) << 0 << " ";
    QTest::newRow("Right") << true << int(Qt::Key_Right) << int(Qt::NoModifier)
                           << int(QAccessible::TextCaretMoved) << 1 << "";
    QTest::newRow("Left") << false << int(Qt::Key_Left) << int(Qt::NoModifier)
                          << int(QAccessible::TextCaretMoved) << -1 << "";
    QTest::newRow("Shift+Left") << false << int(Qt::Key_Left) << int(Qt::ShiftModifier)
                                << int(QAccessible::TextSelectionChanged) << -1 << "";
}

void TestTextAccessibility::typingIsReported()
{
    if (!QAccessible::isActive())
        QSKIP("no screen reader listens here; tests/with_screen_reader.sh sets one up");
    QFETCH(bool, atEndOfFirstBlock);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, type);
    QFETCH(int, at);
    QFETCH(QString, text);
    const int join = Generate(3000);
    ExactPlainTextEdit *box = form_->Memo2;
    box->setFocus();
    const QTextBlock second = box->document()->firstBlock().next();
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(atEndOfFirstBlock ? second.position() - 1 : second.position());
    box->setTextCursor(cursor);
    reports.clear();
    QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY2(Reported(QAccessible::Event(type), join + at, text.isEmpty() ? QString() : text),
             qPrintable(QStringLiteral("%1 reports, none of type %2 at %3")
                            .arg(reports.size())
                            .arg(type, 0, 16)
                            .arg(join + at)));
    if (type == QAccessible::TextSelectionChanged) {
        const Report &report = reports.last();
        QCOMPARE(std::minmax(report.start, report.end), std::minmax(join - 1, join));
    }
}

// Text a reader's tools insert or delete goes where the offsets say.
void TestTextAccessibility::editingThroughTheInterface()
{
    const int join = Generate(3000);
    ExactPlainTextEdit *box = form_->Memo2;
    QAccessibleEditableTextInterface *editable =
        QAccessible::queryAccessibleInterface(box)->editableTextInterface();
    QVERIFY(editable);
    QString expected = Copied(box);
    editable->insertText(join, QStringLiteral("AB"));
    expected.insert(join, QStringLiteral("AB"));
    QCOMPARE(Copied(box), expected);
    editable->deleteText(join - 1, join + 3);
    expected.remove(join - 1, 4);
    QCOMPARE(Copied(box), expected);
    editable->replaceText(join - 5, join, QStringLiteral("\n"));
    expected.replace(join - 5, 5, QStringLiteral("\n"));
    QCOMPARE(Copied(box), expected);
    QCOMPARE(TextOf(box)->characterCount(), expected.size());
}

QTEST_MAIN(TestTextAccessibility)
#include "tst_textaccessibility.moc"
