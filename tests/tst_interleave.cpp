// InterleaveText and DropLineBreaks: what is kept, what is dropped, and where
// the fillers go.
#include "interleave/Interleave.h"
#include "tests/FillerPattern.h"

#include <QtTest>

using namespace varnelo;

namespace {

const TSuffixKind kAllKinds[] = {TSuffixKind::skDigit, TSuffixKind::skLowerLetter,
                                 TSuffixKind::skUpperLetter, TSuffixKind::skDigitOrLetter};

} // namespace

class TestInterleave : public QObject {
    Q_OBJECT

private slots:
    void interleaveText_data();
    void interleaveText();
    void dropLineBreaks_data();
    void dropLineBreaks();
    void outOfRangeKindFallsBackToDigits();
};

void TestInterleave::interleaveText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected"); // '#' stands for one filler

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only line breaks") << "\r\n\r\n\r\n"
                                      << "";
    QTest::newRow("two lines") << "ab\r\ncd"
                               << "a#b#c#d#";
    QTest::newRow("default text") << "你好，你好，你好"
                                  << "你#好#，#你#好#，#你#好#";
    QTest::newRow("spaces and tabs") << "a b\tc"
                                     << "a# #b#\t#c#";
    QTest::newRow("lone CR") << "a\rb"
                             << "a#\r#b#";
    QTest::newRow("lone LF") << "a\nb"
                             << "a#\n#b#";
    QTest::newRow("CR CR LF") << "\r\r\n"
                              << "\r#";
    QTest::newRow("CR LF LF") << "\r\n\n"
                              << "\n#";
    QTest::newRow("CR CR LF LF stays one CR LF") << "\r\r\n\n"
                                                 << "\r#\n#";
    QTest::newRow("NUL and no-break space")
        << QString::fromUtf16(u"a\0\u00a0", 3) << QString::fromUtf16(u"a#\0#\u00a0#", 6);
    QTest::newRow("line and paragraph separators are not CR LF")
        << QString::fromUtf16(u"a\u2028b\u2029") << QString::fromUtf16(u"a#\u2028#b#\u2029#");
    QTest::newRow("emoji is one character")
        << QString::fromUtf16(u"x\U0001F600y") << QString::fromUtf16(u"x#\U0001F600#y#");
    QTest::newRow("pair joined across a CR LF")
        << QString::fromUtf16(u"\xD83D\r\n\xDE00") << QString::fromUtf16(u"\U0001F600#");
    QTest::newRow("lone high surrogate")
        << QString::fromUtf16(u"\xD83Dx") << QString::fromUtf16(u"\xD83D#x#");
    QTest::newRow("high surrogate at the end")
        << QString::fromUtf16(u"x\xD83D") << QString::fromUtf16(u"x#\xD83D#");
    QTest::newRow("lone low surrogate")
        << QString::fromUtf16(u"\xDE00") << QString::fromUtf16(u"\xDE00#");
    QTest::newRow("reversed halves")
        << QString::fromUtf16(u"\xDE00\xD83D") << QString::fromUtf16(u"\xDE00#\xD83D#");
}

// Every kind puts exactly one filler of its alphabet after every character.
void TestInterleave::interleaveText()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    for (const TSuffixKind kind : kAllKinds) {
        const QString alphabet = QString::fromStdU16String(std::u16string(SuffixAlphabet(kind)));
        const QString output =
            QString::fromStdU16String(InterleaveText(input.toStdU16String(), kind));
        QVERIFY2(test::MatchesFillerPattern(output, expected, alphabet), qPrintable(output));
    }
}

void TestInterleave::dropLineBreaks_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no breaks") << "a b\tc"
                               << "a b\tc";
    QTest::newRow("CR LF") << "a\r\nb"
                           << "ab";
    QTest::newRow("lone CR") << "a\rb"
                             << "ab";
    QTest::newRow("lone LF") << "a\nb"
                             << "ab";
    QTest::newRow("mixed runs") << "\r\r\n\n\ra\n"
                                << "a";
    QTest::newRow("line separator") << QString::fromUtf16(u"a\u2028b") << "ab";
    QTest::newRow("paragraph separator") << QString::fromUtf16(u"a\u2029b") << "ab";
    QTest::newRow("other controls and spaces stay")
        << QString::fromUtf16(u"\t\v\f\u0085\u00a0 ") << QString::fromUtf16(u"\t\v\f\u0085\u00a0 ");
    QTest::newRow("surrogate pair stays")
        << QString::fromUtf16(u"\U0001F600\n") << QString::fromUtf16(u"\U0001F600");
}

void TestInterleave::dropLineBreaks()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdU16String(DropLineBreaks(input.toStdU16String())), expected);
}

void TestInterleave::outOfRangeKindFallsBackToDigits()
{
    const auto unknown = static_cast<TSuffixKind>(42);
    QCOMPARE(QString::fromStdU16String(std::u16string(SuffixAlphabet(unknown))),
             QStringLiteral("0123456789"));
    const std::u16string output = InterleaveText(u"abc", unknown);
    QCOMPARE(output.size(), std::size_t{6});
    QVERIFY(output[1] >= u'0' && output[1] <= u'9');
}

QTEST_GUILESS_MAIN(TestInterleave)
#include "tst_interleave.moc"
