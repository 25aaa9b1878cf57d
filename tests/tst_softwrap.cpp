// The output box's own wrapping against the toolkit's: for the box's font and
// width, SoftLineStarts must break a paragraph exactly where QTextLayout does,
// so that every visual line is as full as the stock widget's.
#include "interleave/Interleave.h"
#include "ui/ExactPlainTextEdit.h"
#include "ui/SoftWrap.h"
#include "ui/StyleManager.h"
#include "ui/Unit1.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

using namespace varnelo;

namespace {

// Where QTextLayout starts the second, third, … line of text.
QList<qsizetype> ToolkitLineStarts(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<qsizetype> starts;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (line.textStart() > 0)
            starts.append(line.textStart());
    }
    layout.endLayout();
    return starts;
}

QString Interleaved(const QString &text, std::uint64_t seed)
{
    SeedRandom(seed);
    return QString::fromStdU16String(
        InterleaveText(text.toStdU16String(), TSuffixKind::skDigitOrLetter));
}

QString Repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

class TestSoftWrap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameBreaksAsTheToolkit_data();
    void sameBreaksAsTheToolkit();
    void outputBoxKeepsTheTextExact();
    void editingTheWrappedOutput();

private:
    TForm1 *form_ = nullptr;
};

void TestSoftWrap::initTestCase()
{
    TrySetStyle(QStringLiteral("Light"), false);
    form_ = new TForm1;
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
}

void TestSoftWrap::cleanupTestCase()
{
    delete form_;
}

void TestSoftWrap::sameBreaksAsTheToolkit_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("default text, interleaved")
        << Interleaved(Repeated(QStringLiteral("你好，"), 400), 1);
    QTest::newRow("CJK and ASCII, interleaved") << Interleaved(
        Repeated(QStringLiteral("生成随机abc数字 字母。Text tools，工具！"), 120), 2);
    QTest::newRow("English words")
        << Interleaved(Repeated(QStringLiteral("the quick brown fox jumps "), 80), 3);
    QTest::newRow("one endless word") << Interleaved(QString(3000, QLatin1Char('w')), 4);
    QTest::newRow("runs of spaces")
        << Interleaved(Repeated(QStringLiteral("ab    cd        "), 200), 5);
    QTest::newRow("full-width punctuation")
        << Interleaved(Repeated(QStringLiteral("“引号”（括号）《书名》、顿号；"), 150), 6);
    QTest::newRow("emoji") << Interleaved(
        Repeated(QString::fromUtf16(u"表情\U0001F600 ok\U0001F44D"), 200), 7);
    QTest::newRow("tabs") << Interleaved(Repeated(QStringLiteral("a\tbc\t\tdef\t"), 150), 8);
    QTest::newRow("long enough to be split between two threads")
        << Interleaved(Repeated(QStringLiteral("生成随机abc 数字，字母。"), 10000), 10);
    QTest::newRow("numbers and signs")
        << Interleaved(Repeated(QStringLiteral("$12.50, -3% (x/y) 1,000; "), 150), 9);
}

void TestSoftWrap::sameBreaksAsTheToolkit()
{
    QFETCH(QString, text);
    const QFont font = form_->Memo2->font();
    for (const qreal width : {499.0, 300.0, 123.5}) {
        const QList<qsizetype> ours = SoftLineStarts(text, font, width);
        const QList<qsizetype> toolkit = ToolkitLineStarts(text, font, width);
        QVERIFY(!toolkit.isEmpty());
        qsizetype firstDifference = 0;
        while (firstDifference < qMin(ours.size(), toolkit.size()) &&
               ours[firstDifference] == toolkit[firstDifference])
            ++firstDifference;
        QVERIFY2(
            ours == toolkit,
            qPrintable(QStringLiteral("width %1: line %2 starts at %3 here, at %4 in the toolkit")
                           .arg(width)
                           .arg(firstDifference + 1)
                           .arg(firstDifference < ours.size() ? ours[firstDifference] : -1)
                           .arg(firstDifference < toolkit.size() ? toolkit[firstDifference] : -1)));
    }
}

// A long result: select-all and copy give it exactly, and each block shows
// whole lines, as many as it was cut for.
void TestSoftWrap::outputBoxKeepsTheTextExact()
{
    form_->Memo1->setPlainText(Repeated(QString::fromUtf16(u"你好，\u00a0world ！"), 3000));
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    ExactPlainTextEdit *output = form_->Memo2;
    const QString generated = output->RawText();
    QCOMPARE(generated.size(), 2 * 3000 * 11);
    QVERIFY(output->document()->blockCount() > 1);
    // The toolkit lays each block out in exactly the lines it was cut for:
    // no line of it is short, and none is wrapped again.
    for (QTextBlock block = output->document()->firstBlock(); block.next().isValid();
         block = block.next()) {
        output->document()->documentLayout()->blockBoundingRect(block);
        QCOMPARE(block.layout()->lineCount(), ExactPlainTextEdit::kLinesPerBlock);
    }
    output->selectAll();
    output->copy();
    QCOMPARE(QApplication::clipboard()->text(), generated);
}

void TestSoftWrap::editingTheWrappedOutput()
{
    form_->Memo1->setPlainText(Repeated(QStringLiteral("长文本"), 2000));
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    ExactPlainTextEdit *output = form_->Memo2;
    const QString generated = output->RawText();
    // Typing and a line break in the middle of the wrapped text.
    QTextCursor cursor = output->textCursor();
    cursor.setPosition(output->document()->findBlockByNumber(1).position() + 3);
    output->setTextCursor(cursor);
    QTest::keyClicks(output, QStringLiteral("XY"));
    QTest::keyClick(output, Qt::Key_Return);
    const qsizetype at = output->document()->findBlockByNumber(1).position() - 1 + 3;
    QString expected = generated;
    expected.insert(at, QStringLiteral("XY") + QChar(QChar::ParagraphSeparator));
    QCOMPARE(output->RawText(), expected);
    // The next press replaces all of it.
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    QVERIFY(!output->RawText().contains(QStringLiteral("XY")));
    QCOMPARE(output->RawText().size(), generated.size());
}

QTEST_MAIN(TestSoftWrap)
#include "tst_softwrap.moc"
