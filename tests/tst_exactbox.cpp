// The window's text boxes hold every text pre-wrapped, however it comes in:
// set, pasted or typed, it reads back exactly, shows the lines the stock
// widget would show, and undo, typing, input methods, selection and copying
// work across the joins between blocks. U+FDD0 and U+FDD1, which the toolkit
// cannot hold, survive as visible stand-ins.
#include "interleave/RandomSources.h"
#include "tests/BoxLines.h"
#include "tests/FillerPattern.h"
#include "ui/ExactPlainTextEdit.h"
#include "ui/GenerateText.h"
#include "ui/StyleManager.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

using namespace varnelo;
using varnelo::test::ShownLineStarts;
using varnelo::test::StockLineStarts;
using varnelo::test::WrapWidth;

namespace {

// No length is passed, so the literal is read up to its terminating null; a U+0000 inside it would
// cut the text short.
QString U(const char16_t *text)
{
    return QString::fromUtf16(text);
}

QString Repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The four kinds of text the window is measured with, small.
QString MixedCjk()
{
    // 28 UTF-16 units, 300 times: 8400. The closing line feed leaves an empty last paragraph, so
    // the text makes 301 paragraphs.
    return Repeated(QStringLiteral("生成随机abc数字 字母。Text tools，工具！\n"), 300);
}
QString EmojiHeavy()
{
    // 26 UTF-16 units, 400 times: 10400 with no line break, hence one paragraph. Surrogate pairs,
    // a skin tone, joiners and a variation selector give many places where a split would break a
    // visible character. \U takes exactly eight hex digits, so the f after 1F467 is a letter of
    // the text.
    return Repeated(U(u"ab你\U0001F600cd\U0001F44D\U0001F3FD好e\U0001F468\u200D\U0001F469\u200D"
                      u"\U0001F467f g\u2764\uFE0F"),
                    400);
}
QString UnbrokenLine()
{
    // 26 characters, 800 times: 20800 in one paragraph, with no space at which a line could wrap.
    // The join tests rely on its being a single paragraph longer than one block.
    return Repeated(QStringLiteral("QUJDRGVmZ2hpams0NTY3ODkrLw"), 800);
}
QString MixedScripts()
{
    // 33 UTF-16 units, 300 times: 9900. Right-to-left words, combining marks and a surrogate pair
    // share a line, so line starts depend on shaping and not just on counting characters.
    return Repeated(U(u"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD cafe\u0301 \u0645\u0631\u062D"
                      u"\u0628\u0627 中文 \U0001F600 na\u0131\u0308ve\n"),
                    300);
}

// The text as copying gives it: paragraph ends as LF.
QString AsRead(QString text)
{
    // The pair goes first: "a\r\nb\rc" becomes "a\nb\nc". Were lone CRs replaced first, the CR LF
    // would turn into two line feeds and add an empty paragraph.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QString Copied(ExactPlainTextEdit *box)
{
    // Leaves the whole text selected and the clipboard overwritten, so a test that goes on to edit
    // must place the caret anew.
    box->selectAll();
    box->copy();
    return QApplication::clipboard()->text();
}

void Paste(ExactPlainTextEdit *box, const QString &text)
{
    // Goes through the clipboard and the key press, as a user's paste does, so a selection set
    // beforehand is replaced.
    QApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

void PlaceCaret(ExactPlainTextEdit *box, int fromOffset, int toOffset)
{
    // Offsets count characters of the text, positions count places in the document, where the
    // boundary between two blocks takes one even if it is a mere join. Positions therefore run
    // ahead of offsets after a join, and PositionAt has to translate. Equal offsets give a bare
    // caret.
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(box->PositionAt(fromOffset));
    cursor.setPosition(box->PositionAt(toOffset), QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
}

// Where two long texts part, for a failure message.
QByteArray FirstDifference(const QString &actual, const QString &expected)
{
    // Stops at the shorter text's end if one text is a prefix of the other; the lengths in the
    // message then tell them apart.
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    auto around = [at](const QString &text) {
        QString shown;
        for (const QChar character : text.mid(qMax<qsizetype>(0, at - 8), 16))
            shown +=
                character.unicode() < 0x80 && character.isPrint()
                    ? QString(character)
                    : QStringLiteral("\\u%1").arg(character.unicode(), 4, 16, QLatin1Char('0'));
        return shown;
    };
    // Both excerpts go into one arg call, which fills %4 and %5 together. In chained calls a "%5"
    // inside the first excerpt would be replaced by the second.
    return QStringLiteral("lengths %1 and %2, first difference at %3: \"%4\" against \"%5\"")
        .arg(actual.size())
        .arg(expected.size())
        .arg(at)
        .arg(around(actual), around(expected))
        .toUtf8();
}

// QVERIFY2 returns from the function it stands in, so this belongs directly in a test function; in
// a helper the test would carry on after a failure. Both arguments are evaluated once, which
// matters for Copied, since it changes the selection and the clipboard.
#define COMPARE_TEXT(actual, expected)                                                             \
    do {                                                                                           \
        const QString actualText = (actual), expectedText = (expected);                            \
        QVERIFY2(actualText == expectedText,                                                       \
                 FirstDifference(actualText, expectedText).constData());                           \
    } while (false)

// The offset of the join between the first two blocks of the first paragraph.
int FirstJoin(ExactPlainTextEdit *box)
{
    // Gives -1 if there is no second block or if that block starts a paragraph of its own, so a
    // join later in the document is not found.
    const QTextBlock second = box->document()->firstBlock().next();
    return second.isValid() && ContinuesParagraph(second) ? box->OffsetAt(second.position()) : -1;
}

} // namespace

// Qt Test calls the private slots by name: initTestCase once, then init before each data row, and
// cleanupTestCase at the end. A slot ending in _data fills the table for the test it is named
// after, and QFETCH reads a row by column name, so names and types must agree between the two.
class TestExactBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void textShowsTheStockLines_data();
    void textShowsTheStockLines();
    void undoRestoresTheTextBeforeThePaste_data();
    void undoRestoresTheTextBeforeThePaste();
    void editingAtAJoin_data();
    void editingAtAJoin();
    void frameMarksSurvive_data();
    void frameMarksSurvive();
    void generatingTakesTheWholeText_data();
    void generatingTakesTheWholeText();

private:
    // One window serves the whole run, so whatever a row leaves in it is still there for the next,
    // apart from what init resets.
    TForm1 *form_ = nullptr;
};

void TestExactBox::initTestCase()
{
    TrySetStyle(QStringLiteral("Light"), false);
    form_ = new TForm1;
    form_->show();
    // The tests take the wrap width from the shown box, so they wait for the window to be up. If
    // this fails, Qt Test runs none of the test functions.
    QVERIFY(QTest::qWaitForWindowExposed(form_));
}

void TestExactBox::cleanupTestCase()
{
    delete form_;
}

void TestExactBox::init()
{
    // Empties the input box alone; Memo2 keeps its last result until the next generation.
    form_->Memo1->setFocus();
    form_->Memo1->setPlainText(QString());
}

void TestExactBox::textShowsTheStockLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("how");
    const QList<std::pair<const char *, QString>> texts = {{"mixed CJK", MixedCjk()},
                                                           {"emoji", EmojiHeavy()},
                                                           {"unbroken line", UnbrokenLine()},
                                                           {"mixed scripts", MixedScripts()}};
    for (const auto &[name, text] : texts) {
        // Four texts in three ways give twelve rows. The test compares against the first two
        // strings and treats any other as the third, so a new way needs its own branch there.
        for (const char *how : {"set", "pasted", "pasted into a paragraph"})
            QTest::addRow("%s, %s", name, how) << text << QString::fromLatin1(how);
    }
    // Goes in as 8700 units and must read back as 8400, one line feed for each of the 300 pairs.
    QTest::newRow("CR LF line ends, pasted")
        << QString(MixedCjk()).replace(QLatin1Char('\n'), QStringLiteral("\r\n"))
        << QStringLiteral("pasted");
}

// Each paragraph is shown in the stock widget's lines, and reads, copies and
// feeds the generator exactly as it went in.
void TestExactBox::textShowsTheStockLines()
{
    QFETCH(QString, text);
    QFETCH(QString, how);
    ExactPlainTextEdit *box = form_->Memo1;
    QString expected = AsRead(text);
    if (how == QLatin1String("set")) {
        box->setPlainText(text);
    } else if (how == QLatin1String("pasted")) {
        Paste(box, text);
    } else {
        // Into the middle of a long paragraph that is already wrapped.
        const QString paragraph = UnbrokenLine();
        box->setPlainText(paragraph);
        PlaceCaret(box, 1000, 1000);
        Paste(box, text);
        // The first pasted line joins the 1000 characters before the caret, and the rest of the
        // paragraph follows the last pasted line. With the mixed CJK text that makes 20800 + 8400
        // = 29200 characters.
        expected = paragraph.left(1000) + expected + paragraph.mid(1000);
    }
    QCOMPARE(box->TextLength(), expected.size());
    // characterCount includes the document's closing paragraph end, which is not part of the text,
    // hence the minus one. The range is given in positions and spans the joins, yet none of them
    // may show up in the result.
    COMPARE_TEXT(box->PlainText(0, box->document()->characterCount() - 1), expected);
    QCOMPARE(ShownLineStarts(box), StockLineStarts(expected, box->font(), WrapWidth(box)));
    // The limit holds for wrapped lines within a block, so a long paragraph has to be spread over
    // several blocks.
    for (QTextBlock block = box->document()->firstBlock(); block.isValid(); block = block.next())
        QVERIFY(block.layout()->lineCount() <= ExactPlainTextEdit::kLinesPerBlock);
    QVERIFY(box->document()->blockCount() > 2);
    COMPARE_TEXT(Copied(box), expected);
    // RawText gives paragraph ends as U+2029, where PlainText and copying give LF.
    COMPARE_TEXT(box->RawText(),
                 QString(expected).replace(QLatin1Char('\n'), QChar::ParagraphSeparator));
}

void TestExactBox::undoRestoresTheTextBeforeThePaste_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("pasted");
    QTest::newRow("into an empty box") << QString() << 0 << 0 << UnbrokenLine();
    QTest::newRow("a line break into a wrapped paragraph")
        << UnbrokenLine() << 3000 << 3000 << QStringLiteral("new\nline");
    QTest::newRow("over a selection across joins and paragraphs")
        << MixedCjk() << 500 << 4000 << EmojiHeavy();
    QTest::newRow("over everything") << MixedScripts() << 0 << MixedScripts().size() << MixedCjk();
}

// Ctrl+Z gives back the text before the paste, with its lines; redo the text
// after it, with its lines.
void TestExactBox::undoRestoresTheTextBeforeThePaste()
{
    QFETCH(QString, before);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, pasted);
    ExactPlainTextEdit *box = form_->Memo1;
    box->setPlainText(before);
    PlaceCaret(box, from, to);
    Paste(box, pasted);
    // Offsets index the text directly. Replacing 500 to 4000 of 8400 characters with 10400 leaves
    // 15300, and the caret belongs at 500 + 10400 = 10900. The pasted rows have LF line ends
    // already, so AsRead is not needed.
    const QString after = before.left(from) + pasted + before.mid(to);
    // Read once and used for both comparisons below, which assumes that undo and redo leave the
    // width alone.
    const qreal width = WrapWidth(box);
    COMPARE_TEXT(box->PlainText(0, box->document()->characterCount() - 1), after);
    QCOMPARE(box->OffsetAt(box->textCursor().position()), from + pasted.size());

    // A single press must take back the whole paste, including the removal of the selection it
    // replaced and any re-wrapping into blocks.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    COMPARE_TEXT(box->PlainText(0, box->document()->characterCount() - 1), before);
    QCOMPARE(ShownLineStarts(box), StockLineStarts(before, box->font(), width));

    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    COMPARE_TEXT(box->PlainText(0, box->document()->characterCount() - 1), after);
    QCOMPARE(ShownLineStarts(box), StockLineStarts(after, box->font(), width));
}

void TestExactBox::editingAtAJoin_data()
{
    // The caret at one of the join's two places; a key, then text typed,
    // or text committed by an input method; the change that makes to the
    // text, where join is the join's offset.
    QTest::addColumn<bool>("atEndOfFirstBlock");
    // 0 means that no key is pressed and the row goes straight to typing or committing.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("committed");
    // Counted in text characters, so both caret places at the join are 0: -1 with one removed is
    // the character before the join, 0 with one removed the character after it.
    QTest::addColumn<int>("at"); // relative to the join
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    // An int, like the casts on the keys, because Qt Test checks a value's type against its
    // column's.
    const int none = Qt::NoModifier;
    QTest::newRow("Backspace after the join") << false << int(Qt::Key_Backspace) << none << ""
                                              << "" << -1 << 1 << "";
    QTest::newRow("Backspace before it") << true << int(Qt::Key_Backspace) << none << ""
                                         << "" << -1 << 1 << "";
    QTest::newRow("Delete before the join") << true << int(Qt::Key_Delete) << none << ""
                                            << "" << 0 << 1 << "";
    QTest::newRow("Delete after it") << false << int(Qt::Key_Delete) << none << ""
                                     << "" << 0 << 1 << "";
    // Left must step over a character, not merely from one side of the join to the other, so "xy"
    // lands at -1 and not at 0.
    QTest::newRow("Left, then typing") << false << int(Qt::Key_Left) << none << "xy"
                                       << "" << -1 << 0 << "xy";
    QTest::newRow("Right, then typing") << true << int(Qt::Key_Right) << none << "xy"
                                        << "" << 1 << 0 << "xy";
    QTest::newRow("typing at the join") << true << 0 << none << "xy"
                                        << "" << 0 << 0 << "xy";
    // Shift+Left selects the character before the join and "z" replaces it: were the join at 500,
    // the change would be replace(499, 1, "z").
    QTest::newRow("Shift+Left, then typing over it")
        << false << int(Qt::Key_Left) << int(Qt::ShiftModifier) << "z"
        << "" << -1 << 1 << "z";
    QTest::newRow("Enter") << false << int(Qt::Key_Return) << none << ""
                           << "" << 0 << 0 << "\n";
    QTest::newRow("Enter at the other place") << true << int(Qt::Key_Return) << none << ""
                                              << "" << 0 << 0 << "\n";
    QTest::newRow("an input method's text with a line break")
        << false << 0 << none << "" << U(u"你\n好") << 0 << 0 << U(u"你\n好");
}

// One key at a join acts on one character, as the stock widget's does at
// the end of a wrapped line; a line break typed there starts a paragraph,
// and undo takes all of it back.
void TestExactBox::editingAtAJoin()
{
    QFETCH(bool, atEndOfFirstBlock);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, typed);
    QFETCH(QString, committed);
    QFETCH(int, at);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    ExactPlainTextEdit *box = form_->Memo1;
    const QString before = UnbrokenLine();
    box->setPlainText(before);
    const int join = FirstJoin(box);
    // Also catches the -1 for a paragraph that was not split, without which the rows would test no
    // join.
    QVERIFY(join > 0);
    const QTextBlock second = box->document()->firstBlock().next();
    QTextCursor cursor = box->textCursor();
    // The end of the first block and the start of the second are neighbouring positions in the
    // document but the same offset in the text.
    cursor.setPosition(atEndOfFirstBlock ? second.position() - 1 : second.position());
    box->setTextCursor(cursor);
    if (key != 0)
        QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (!typed.isEmpty())
        QTest::keyClicks(box, typed);
    if (!committed.isEmpty()) {
        // Holds a commit string and no preedit text, as when an input method finishes. sendEvent
        // returns after the box has handled it, so the checks can follow at once.
        QInputMethodEvent event;
        event.setCommitString(committed);
        QApplication::sendEvent(box, &event);
    }
    const QString after = QString(before).replace(join + at, removed, inserted);
    COMPARE_TEXT(box->PlainText(0, box->document()->characterCount() - 1), after);
    // Shows that Enter made a true paragraph end, which comes out as U+2029, while the joins
    // around it stay out of the text.
    COMPARE_TEXT(box->RawText(),
                 QString(after).replace(QLatin1Char('\n'), QChar::ParagraphSeparator));
    // A key and the typing after it may be separate undo steps, so this goes on until none is
    // left. It must stop at the text that setPlainText put in, so that filling the box may not
    // itself be undoable.
    while (box->document()->isUndoAvailable())
        box->undo();
    COMPARE_TEXT(box->RawText(), before);
    // The text alone could match with the blocks split elsewhere; undo has to bring the join back
    // to its old offset too.
    QCOMPARE(FirstJoin(box), join);
}

void TestExactBox::frameMarksSurvive_data()
{
    QTest::addColumn<bool>("pasted");
    QTest::newRow("set") << false;
    QTest::newRow("pasted") << true;
}

// U+FDD0 and U+FDD1 are shown as U+FFFD, and everything that reads the box
// gets them back: the text, a copy, and the generator.
void TestExactBox::frameMarksSurvive()
{
    QFETCH(bool, pasted);
    ExactPlainTextEdit *box = form_->Memo1;
    const QString text =
        U(u"a\uFDD0b\n\uFDD1\uFDD0 ") + UnbrokenLine().left(2000) + U(u"\uFDD1\uFFFDz");
    if (pasted)
        Paste(box, text);
    else
        box->setPlainText(text);
    COMPARE_TEXT(box->RawText(),
                 QString(text).replace(QLatin1Char('\n'), QChar::ParagraphSeparator));
    COMPARE_TEXT(Copied(box), text);
    // Asks the document itself, past the box's own translation, to see what is really held and
    // shown.
    const QString shown = box->document()->toRawText();
    QVERIFY(!shown.contains(QChar(0xFDD0)) && !shown.contains(QChar(0xFDD1)));
    // Four marks are shown as U+FFFD, and the text has one U+FFFD of its own near the end, which
    // must read back as itself.
    QCOMPARE(shown.count(QChar(0xFFFD)), 5);

    // Typed after a stand-in: itself.
    QTextCursor cursor = box->textCursor();
    // Offset 2 is right behind the first U+FDD0, where a typed U+FFFD could be mistaken for
    // another replaced mark.
    cursor.setPosition(box->PositionAt(2));
    box->setTextCursor(cursor);
    // Has no key code, just the text, since no key on a keyboard gives this character.
    QKeyEvent replacementCharacter(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0xFFFD)));
    QApplication::sendEvent(box, &replacementCharacter);
    QCOMPARE(box->RawText().left(4), U(u"a\uFDD0\uFFFDb"));

    box->setPlainText(U(u"x\uFDD0y\uFDD1"));
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    // No seed is set here, so the fillers vary and the result is matched against a pattern with
    // the marks in their places.
    QVERIFY2(varnelo::test::MatchesFillerPattern(form_->Memo2->RawText(), U(u"x#\uFDD0#y#\uFDD1#"),
                                                 QStringLiteral("0123456789")),
             qPrintable(form_->Memo2->RawText()));
    // Holds because this result has no line break; a copy would give LF where RawText gives
    // U+2029.
    QCOMPARE(Copied(form_->Memo2), form_->Memo2->RawText());
}

void TestExactBox::generatingTakesTheWholeText_data()
{
    // The emoji and the unbroken line are single paragraphs, so their blocks come from joins
    // alone; the other two bring paragraph ends as well.
    QTest::addColumn<QString>("text");
    QTest::newRow("mixed CJK") << MixedCjk();
    QTest::newRow("emoji") << EmojiHeavy();
    QTest::newRow("unbroken line") << UnbrokenLine();
    QTest::newRow("mixed scripts") << MixedScripts();
}

// "生成" reads the input box's text whole, whatever blocks it is held in.
void TestExactBox::generatingTakesTheWholeText()
{
    QFETCH(QString, text);
    form_->Memo1->setPlainText(text);
    // Without several blocks the row would not show that the generator reads across them.
    QVERIFY(form_->Memo1->document()->blockCount() > 2);
    SeedRandom(7);
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    // Seeding again with the same number restarts the random sequence, so the direct call draws
    // what the button's run drew. Anything else drawing random numbers between a seed and its run
    // would make the two texts differ.
    SeedRandom(7);
    COMPARE_TEXT(form_->Memo2->RawText(), GenerateText(text, form_->CheckedFillerKind()));
    // The caret and the view stay at the start, as after the toolkit's setPlainText.
    const QTextCursor caret = form_->Memo2->textCursor();
    QCOMPARE(caret.position(), 0);
    QVERIFY(!caret.hasSelection());
    QCOMPARE(form_->Memo2->verticalScrollBar()->value(), 0);
}

// Creates the QApplication before the test object, and the window follows in initTestCase, since
// widgets need the application first. The moc output is included below because the Q_OBJECT class
// is defined in this source file and must be complete by then.
QTEST_MAIN(TestExactBox)
#include "tst_exactbox.moc"
