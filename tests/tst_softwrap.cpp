// The output box's own wrapping against the toolkit's: for the box's font and
// width, SoftLineStarts must break a paragraph exactly where QTextLayout does,
// so that every visual line is as full as the stock widget's.
#include "interleave/Interleave.h"
#include "tests/BoxLines.h"
#include "ui/ExactPlainTextEdit.h"
#include "ui/SoftWrap.h"
#include "ui/StyleManager.h"
#include "ui/Unit1.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QRawFont>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <new>
#include <set>

using namespace varnelo;
using varnelo::test::ToolkitLineStarts;

namespace {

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

// Allocations of a window buffer of the break finder (100 KB or more) fail on
// request: the n-th one after arming throws, whichever thread asks.
std::atomic<int> bigAllocationsBeforeFailure{-1};

} // namespace

// Every form of the plain allocation functions, so that each pair matches
// under the address sanitizer too.
void *operator new(std::size_t size)
{
    if (size >= 100 * 1024 && bigAllocationsBeforeFailure.load() >= 0 &&
        bigAllocationsBeforeFailure.fetch_sub(1) == 0)
        throw std::bad_alloc();
    if (void *memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size)
{
    return operator new(size);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}

class TestSoftWrap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameBreaksAsTheToolkit_data();
    void sameBreaksAsTheToolkit();
    void paragraphsWrapEachByItself_data();
    void paragraphsWrapEachByItself();
    void breakingSpacesAreTheToolkitsSpaces();
    void costlyCharactersAreCountedPerLine();
    void charactersAreMeasuredOncePerBox();
    void aFailureOnEitherThreadReachesTheCaller_data();
    void aFailureOnEitherThreadReachesTheCaller();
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
    // The Yijing hexagrams follow CJK Extension A but break like letters.
    QTest::newRow("Yijing hexagrams among letters")
        << Interleaved(Repeated(QString::fromUtf16(u"\u4DC0\u4DC1\u4DC2ab\u4DFF\u4DC5 "), 300), 11);
    QTest::newRow("CJK Extension A")
        << Interleaved(Repeated(QString::fromUtf16(u"\u3400\u3401\u4DB5字"), 300), 12);
    QTest::newRow("CJK outside the BMP")
        << Interleaved(Repeated(QString::fromUtf16(u"\U00020000\U00020001\U0002A6D6x"), 300), 16);
    QTest::newRow("combining marks")
        << Repeated(QString::fromUtf16(u"e\u0301a\u0308o\u0302\u0323 ca\u0300fe\u0301 "), 300);
    QTest::newRow("combining marks, interleaved")
        << Interleaved(Repeated(QString::fromUtf16(u"e\u0301a\u0308o\u0302\u0323 "), 300), 13);
    QTest::newRow("Hebrew with points")
        << Repeated(QString::fromUtf16(u"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD "
                                       u"\u05E2\u05D5\u05B9\u05DC\u05B8\u05DD "),
                    300);
    QTest::newRow("Hebrew with points, interleaved")
        << Interleaved(Repeated(QString::fromUtf16(u"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD "
                                                   u"\u05E2\u05D5\u05B9\u05DC\u05B8\u05DD "),
                                300),
                       14);
    QTest::newRow("Arabic") << Repeated(
        QString::fromUtf16(
            u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "),
        300);
    // Scripts the toolkit shapes even with shaping off (without a font for
    // them here, as boxes); under 4,096 characters, beyond which the toolkit
    // cuts a run in two and shapes the halves apart.
    QTest::newRow("Devanagari") << Repeated(
        QString::fromUtf16(
            u"\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E "),
        250);
    QTest::newRow("Khmer") << Repeated(QString::fromUtf16(u"\u1781\u17D2\u1798\u17C2\u179A "), 300);
    QTest::newRow("Syriac") << Repeated(QString::fromUtf16(u"\u0710\u0712\u0713 "), 300);
    QTest::newRow("Thai, no spaces") << Repeated(
        QString::fromUtf16(
            u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E0A\u0E32\u0E27\u0E42\u0E25\u0E01"),
        100);
    QTest::newRow("Tibetan") << Repeated(
        QString::fromUtf16(u"\u0F56\u0F7C\u0F51\u0F0B\u0F66\u0F90\u0F51\u0F0B"), 300);
    QTest::newRow("Myanmar") << Repeated(
        QString::fromUtf16(u"\u1019\u103C\u1014\u103A\u1019\u102C "), 300);
    QTest::newRow("Mongolian") << Repeated(
        QString::fromUtf16(u"\u182E\u1823\u1829\u182D\u1824\u182F "), 300);
    QTest::newRow("Ethiopic") << Repeated(QString::fromUtf16(u"\u1230\u120B\u121D "), 300);
    const QString sequences = QString::fromUtf16(
        u"\U0001F468\u200D\U0001F469\u200D\U0001F467a\U0001F44D\U0001F3FDb\u2764\uFE0Fc"
        u"\U0001F1E8\U0001F1F3d1\uFE0F\u20E3");
    QTest::newRow("emoji sequences") << Repeated(sequences + QLatin1Char(' '), 200);
    QTest::newRow("emoji sequences, interleaved") << Interleaved(Repeated(sequences, 200), 15);
    // Words longer than a line, broken between clusters.
    QTest::newRow("base64") << Repeated(QStringLiteral("QUJDRGVmZ2hpams0NTY3ODkrLw=="), 200);
    QTest::newRow("one word of combining marks")
        << Repeated(QString::fromUtf16(u"e\u0301a\u0308\u0323o\u0302"), 600);
    QTest::newRow("one word of emoji sequences")
        << Repeated(QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F44D"
                                       u"\U0001F3FD\u2764\uFE0F"),
                    300);
    QTest::newRow("one Hebrew word with points")
        << Repeated(QString::fromUtf16(u"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD"), 300);
    QTest::newRow("one word of Hangul jamo")
        << Repeated(QString::fromUtf16(u"\u1100\u1161\u11A8"), 600);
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

// A text of several paragraphs wraps each one as if it stood alone; what ends
// a paragraph or a line starts no soft line.
void TestSoftWrap::paragraphsWrapEachByItself_data()
{
    QTest::addColumn<QString>("text");
    const QString words = Repeated(QStringLiteral("生成随机abc 数字，字母。Text tools "), 40);
    QTest::newRow("LF") << words + QLatin1Char('\n') + words + QLatin1Char('\n') + words;
    QTest::newRow("CR LF and lone CR")
        << words + QStringLiteral("\r\n") + words + QLatin1Char('\r') + words;
    QTest::newRow("paragraph and line separators")
        << words + QChar(QChar::ParagraphSeparator) + words + QChar(QChar::LineSeparator) + words;
    QTest::newRow("empty paragraphs and a word broken anywhere")
        << QStringLiteral("\n\n") + QString(900, QLatin1Char('w')) + QStringLiteral("\n\n") + words;
}

void TestSoftWrap::paragraphsWrapEachByItself()
{
    QFETCH(QString, text);
    const QFont font = form_->Memo2->font();
    constexpr qreal kWidth = 300;
    QList<qsizetype> expected;
    qsizetype start = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        const bool end = at == text.size() || text[at] == QLatin1Char('\n') ||
                         text[at] == QLatin1Char('\r') || text[at] == QChar::ParagraphSeparator ||
                         text[at] == QChar::LineSeparator;
        if (!end)
            continue;
        for (const qsizetype line : ToolkitLineStarts(text.mid(start, at - start), font, kWidth))
            expected.append(start + line);
        if (at + 1 < text.size() && text[at] == QLatin1Char('\r') &&
            text[at + 1] == QLatin1Char('\n'))
            ++at;
        start = at + 1;
    }
    QCOMPARE(SoftLineStarts(text, font, kWidth), expected);
}

// The shortcut past the ranges that hold no space gives, for every code
// point, what the toolkit's own table gives.
void TestSoftWrap::breakingSpacesAreTheToolkitsSpaces()
{
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        const bool noBreak = code == 0x00A0 || code == 0x2007 || code == 0x202F;
        if (IsBreakingSpace(code) != (QChar::isSpace(code) && !noBreak))
            QFAIL(qPrintable(
                QStringLiteral("U+%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0'))));
    }
}

// Each soft line start comes with the number of characters on the line it
// ends that the toolkit draws from a colour bitmap font.
void TestSoftWrap::costlyCharactersAreCountedPerLine()
{
    const QFont font = form_->Memo2->font();
    if (!QRawFont::fromFont(QFont(QStringLiteral("Noto Color Emoji"))).supportsCharacter(0x1F600u))
        QSKIP("no colour emoji font");
    const QString text = Repeated(QString::fromUtf16(u"ab\U0001F600c\U0001F44D\U0001F3FD "), 300);
    QList<int> costly;
    const QList<qsizetype> starts = SoftLineStarts(text, *CharacterWidths::For(font), 300, &costly);
    QCOMPARE(costly.size(), starts.size());
    qsizetype lineStart = 0;
    for (qsizetype line = 0; line < starts.size(); ++line) {
        int emoji = 0;
        for (qsizetype at = lineStart; at < starts[line]; ++at)
            emoji += text[at].isHighSurrogate();
        QCOMPARE(costly[line], emoji);
        lineStart = starts[line];
    }
}

// A box measures each character once, however many paragraphs and times it
// is met, emoji included.
void TestSoftWrap::charactersAreMeasuredOncePerBox()
{
    ExactPlainTextEdit box;
    QFont font = form_->Memo2->font();
    font.setPixelSize(17); // widths of its own, measured from nothing
    box.setFont(font);
    box.resize(400, 300);
    const auto widths = CharacterWidths::For(box.font());
    QCOMPARE(widths->MeasuredCount(), std::size_t{0});
    const QString text = Repeated(QString::fromUtf16(u"短段落 ab\U0001F600\n"), 2000);
    std::set<char32_t> distinct;
    for (const char32_t code : text.toUcs4()) {
        if (code != U'\n')
            distinct.insert(code);
    }
    box.SetWrappedText(text);
    QCOMPARE(widths->MeasuredCount(), distinct.size());
    QCOMPARE(box.RawText(), QString(text).replace(QLatin1Char('\n'), QChar::ParagraphSeparator));
    box.SetWrappedText(text + text);
    QCOMPARE(widths->MeasuredCount(), distinct.size());
}

void TestSoftWrap::aFailureOnEitherThreadReachesTheCaller_data()
{
    // The calling thread and the second one each take one window buffer;
    // which asks first varies from run to run, so each row fails one of them.
    QTest::addColumn<int>("failing");
    QTest::newRow("the first window buffer asked for") << 0;
    QTest::newRow("the second window buffer asked for") << 1;
}

// Long enough for two threads: whichever fails, the caller gets the
// exception, no thread is left running, and the next call works.
void TestSoftWrap::aFailureOnEitherThreadReachesTheCaller()
{
    QFETCH(int, failing);
    const QFont font = form_->Memo2->font();
    const QString text =
        Interleaved(Repeated(QStringLiteral("生成随机abc 数字，字母。"), 30000), 21);
    bool thrown = false;
    bigAllocationsBeforeFailure = failing;
    try {
        SoftLineStarts(text, font, 499);
    } catch (const std::bad_alloc &) {
        thrown = true;
    }
    bigAllocationsBeforeFailure = -1;
    QVERIFY(thrown);
    QCOMPARE(SoftLineStarts(text, font, 499), ToolkitLineStarts(text, font, 499));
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
