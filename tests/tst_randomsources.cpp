// The random sources: exact alphabets, every symbol reached, uniformity,
// reproducible seeding and fresh seeds in every run.
#include "interleave/Interleave.h"
#include "interleave/RandomSources.h"
#include "tests/RandomStatistics.h"

#include <QProcess>
#include <QtTest>

#include <climits>

using namespace varnelo;
Q_DECLARE_METATYPE(varnelo::TSuffixKind)

namespace {

std::u16string LongText(std::size_t length)
{
    std::u16string text;
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(i % 3 == 0 ? u'字' : static_cast<char16_t>(u'a' + i % 26));
    return text;
}

// The fillers at the odd positions of an interleaved BMP text without line breaks.
std::u16string FillersOf(const std::u16string &interleaved)
{
    std::u16string fillers;
    for (std::size_t i = 1; i < interleaved.size(); i += 2)
        fillers.push_back(interleaved[i]);
    return fillers;
}

std::u16string DrawnFillers(TSuffixKind kind, std::size_t count)
{
    std::u16string fillers(count, u'\0');
    DrawSuffixes(kind, fillers.data(), count);
    return fillers;
}

} // namespace

class TestRandomSources : public QObject {
    Q_OBJECT

private slots:
    void alphabets_data();
    void alphabets();
    void namedSourcesMatchTheirKind_data();
    void namedSourcesMatchTheirKind();
    void fillersAreUniform_data();
    void fillersAreUniform();
    void randomInRange_data();
    void randomInRange();
    void randomInRangeCoversTheFullRange();
    void goldenOutputs_data();
    void goldenOutputs();
    void sameSeedSameFillers();
    void splittingTheTextKeepsTheFillers_data();
    void splittingTheTextKeepsTheFillers();
    void wholeTextEqualsOneCharacterAtATime_data();
    void wholeTextEqualsOneCharacterAtATime();
    void hugeTextEqualsSmallPieces_data();
    void hugeTextEqualsSmallPieces();
    void bulkDrawsEqualSingleDraws_data();
    void bulkDrawsEqualSingleDraws();
    void separateRunsDrawDifferentFillers();
};

void TestRandomSources::alphabets_data()
{
    QTest::addColumn<TSuffixKind>("kind");
    QTest::addColumn<QString>("alphabet");
    QTest::newRow("digit") << TSuffixKind::skDigit << "0123456789";
    QTest::newRow("lower") << TSuffixKind::skLowerLetter << "abcdefghijklmnopqrstuvwxyz";
    QTest::newRow("upper") << TSuffixKind::skUpperLetter << "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QTest::newRow("digit or letter")
        << TSuffixKind::skDigitOrLetter << "1234567890abcdefghijklmnopqrstuvwxyz";
}

// Every filler is one character of the alphabet, and every character occurs.
void TestRandomSources::alphabets()
{
    QFETCH(TSuffixKind, kind);
    QFETCH(QString, alphabet);
    QCOMPARE(QString::fromStdU16String(std::u16string(SuffixAlphabet(kind))), alphabet);

    SeedRandom(20261215);
    QSet<QChar> seen;
    for (int i = 0; i < 5000; ++i) {
        const QString filler = QString::fromStdU16String(RandomSuffix(kind));
        QCOMPARE(filler.size(), 1);
        QVERIFY2(alphabet.contains(filler), qPrintable(filler));
        seen.insert(filler[0]);
    }
    QCOMPARE(seen.size(), alphabet.size());
}

void TestRandomSources::namedSourcesMatchTheirKind_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("alphabet");
    QTest::newRow("RandomLowerLetter") << 0 << "abcdefghijklmnopqrstuvwxyz";
    QTest::newRow("RandomUpperLetter") << 1 << "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QTest::newRow("RandomDigitOrLetter") << 2 << "1234567890abcdefghijklmnopqrstuvwxyz";
}

void TestRandomSources::namedSourcesMatchTheirKind()
{
    QFETCH(int, source);
    QFETCH(QString, alphabet);
    SeedRandom(7);
    QSet<QChar> seen;
    for (int i = 0; i < 3000; ++i) {
        const std::u16string filler = source == 0   ? RandomLowerLetter()
                                      : source == 1 ? RandomUpperLetter()
                                                    : RandomDigitOrLetter();
        QCOMPARE(filler.size(), std::size_t{1});
        QVERIFY(alphabet.contains(QChar(filler[0])));
        seen.insert(QChar(filler[0]));
    }
    QCOMPARE(seen.size(), alphabet.size());
}

void TestRandomSources::fillersAreUniform_data()
{
    alphabets_data();
}

// Single fillers and pairs of neighbouring fillers (which share a 64-bit draw)
// from the generation loop are uniform within a 0.1 % chi-square bound.
void TestRandomSources::fillersAreUniform()
{
    QFETCH(TSuffixKind, kind);
    QFETCH(QString, alphabet);
    const auto symbols = static_cast<std::size_t>(alphabet.size());

    SeedRandom(424242);
    const std::u16string fillers = FillersOf(InterleaveText(LongText(600000), kind));
    std::vector<long> singles(symbols), pairs(symbols * symbols);
    for (std::size_t i = 0; i < fillers.size(); ++i) {
        const auto index = static_cast<std::size_t>(alphabet.indexOf(QChar(fillers[i])));
        QVERIFY(index < symbols);
        ++singles[index];
        if (i % 2 == 1) {
            const auto previous = static_cast<std::size_t>(alphabet.indexOf(QChar(fillers[i - 1])));
            ++pairs[previous * symbols + index];
        }
    }
    const double single = test::ChiSquare(singles);
    const double pair = test::ChiSquare(pairs);
    QVERIFY2(single < test::ChiSquareBound(int(symbols) - 1), qPrintable(QString::number(single)));
    QVERIFY2(pair < test::ChiSquareBound(int(symbols * symbols) - 1),
             qPrintable(QString::number(pair)));
}

void TestRandomSources::randomInRange_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("digits") << 0 << 9 << 0 << 9;
    QTest::newRow("small range across zero") << -3 << 3 << -3 << 3;
    QTest::newRow("single value") << 7 << 7 << 7 << 7;
    QTest::newRow("single minimum") << INT_MIN << INT_MIN << INT_MIN << INT_MIN;
    QTest::newRow("reversed bounds") << 4 << -4 << -4 << 4;
    QTest::newRow("top of the range") << INT_MAX - 2 << INT_MAX << INT_MAX - 2 << INT_MAX;
}

// Every value of a small range is reached and nothing outside it.
void TestRandomSources::randomInRange()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, low);
    QFETCH(int, high);
    SeedRandom(99);
    QSet<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int value = RandomInRange(from, to);
        QVERIFY(value >= low && value <= high);
        seen.insert(value);
    }
    QCOMPARE(seen.size(), high - low + 1);
}

// The full 32-bit range: no overflow, and both signs and all 32 bits vary.
void TestRandomSources::randomInRangeCoversTheFullRange()
{
    SeedRandom(5);
    std::uint32_t ones = 0, zeros = 0;
    std::vector<long> buckets(16);
    for (int i = 0; i < 32000; ++i) {
        const auto value = static_cast<std::uint32_t>(RandomInRange(INT_MIN, INT_MAX));
        ones |= value;
        zeros |= ~value;
        ++buckets[value >> 28];
    }
    QCOMPARE(ones, 0xffffffffu);
    QCOMPARE(zeros, 0xffffffffu);
    QVERIFY(test::ChiSquare(buckets) < test::ChiSquareBound(15));
}

void TestRandomSources::goldenOutputs_data()
{
    QTest::addColumn<TSuffixKind>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("digit") << TSuffixKind::skDigit
                           << QString::fromUtf16(u"你9好8，0a8b6c1d8e3f9g1h5i5j3k9l6m0n6o0p1q0");
    QTest::newRow("lower") << TSuffixKind::skLowerLetter
                           << QString::fromUtf16(u"你y好w，caubrccdvejfzgehniojikzlrmanrobpeqa");
    QTest::newRow("upper") << TSuffixKind::skUpperLetter
                           << QString::fromUtf16(u"你Y好W，CaUbRcCdVeJfZgEhNiOjIkZlRmAnRoBpEqA");
    QTest::newRow("digit or letter")
        << TSuffixKind::skDigitOrLetter
        << QString::fromUtf16(u"你x好v，4asboc5dtedfzg7hiijjbkzlnm1noo2p7q1");
}

// Pinned outputs: a change to the generator or the batching shows up here.
void TestRandomSources::goldenOutputs()
{
    QFETCH(TSuffixKind, kind);
    QFETCH(QString, expected);
    SeedRandom(1);
    const QString produced =
        QString::fromStdU16String(InterleaveText(u"你好，abcdefghijklmnopq", kind));
    QCOMPARE(produced, expected);
}

void TestRandomSources::sameSeedSameFillers()
{
    const std::u16string text = LongText(1000);
    SeedRandom(123);
    const std::u16string first = InterleaveText(text, TSuffixKind::skDigitOrLetter);
    const std::int32_t firstNumber = RandomInRange(INT_MIN, INT_MAX);
    SeedRandom(123);
    QVERIFY(InterleaveText(text, TSuffixKind::skDigitOrLetter) == first);
    QCOMPARE(RandomInRange(INT_MIN, INT_MAX), firstNumber);
    SeedRandom(124);
    QVERIFY(InterleaveText(text, TSuffixKind::skDigitOrLetter) != first);
}

void TestRandomSources::splittingTheTextKeepsTheFillers_data()
{
    alphabets_data();
}

// Interleaving a text piece by piece gives the whole text's result, at every
// split between characters, even across a batch of fillers.
void TestRandomSources::splittingTheTextKeepsTheFillers()
{
    QFETCH(TSuffixKind, kind);
    const std::u16string text =
        u"ab\r\ncd你好\U0001F600\t x\ry\nz，\U00020000末尾\r\n一二三四五六七八九十";
    SeedRandom(31337);
    const std::u16string whole = InterleaveText(text, kind);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        const bool insidePair = cut > 0 && cut < text.size() &&
                                ((text[cut - 1] == u'\r' && text[cut] == u'\n') ||
                                 (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF));
        if (insidePair)
            continue;
        SeedRandom(31337);
        const std::u16string_view view(text);
        std::u16string pieces = InterleaveText(view.substr(0, cut), kind);
        pieces += InterleaveText(view.substr(cut), kind);
        QVERIFY2(pieces == whole, qPrintable(QStringLiteral("cut at %1").arg(cut)));
    }
}

void TestRandomSources::wholeTextEqualsOneCharacterAtATime_data()
{
    alphabets_data();
}

// Long runs go through the eight-at-a-time path, single characters through the
// one-by-one path; both must take the same words, rejected ones included (a
// word is rejected about once in 4,000, so this text meets dozens).
void TestRandomSources::wholeTextEqualsOneCharacterAtATime()
{
    QFETCH(TSuffixKind, kind);
    std::u16string text = LongText(100000);
    for (std::size_t at = 997; at < text.size(); at += 4099)
        text.replace(at, 2, u"\U0001F600");
    SeedRandom(2718);
    const std::u16string whole = InterleaveText(text, kind);
    SeedRandom(2718);
    std::u16string pieces;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = text[at] >= 0xD800 && text[at] <= 0xDBFF ? 2 : 1;
        pieces += InterleaveText(std::u16string_view(text).substr(at, length), kind);
        at += length;
    }
    QVERIFY(pieces == whole);
}

void TestRandomSources::hugeTextEqualsSmallPieces_data()
{
    QTest::addColumn<TSuffixKind>("kind");
    QTest::addColumn<int>("specialAt"); // where a CR LF and an emoji go, in tenths of the text
    QTest::newRow("plain, digits") << TSuffixKind::skDigit << -1;
    QTest::newRow("plain, digits or letters") << TSuffixKind::skDigitOrLetter << -1;
    QTest::newRow("care in the first half") << TSuffixKind::skLowerLetter << 2;
    QTest::newRow("care in the second half") << TSuffixKind::skUpperLetter << 8;
}

// A text large enough to be shared between two threads (2^22 units and more)
// gives what pieces small enough for one thread give, rejected words included
// (hundreds here), whether or not the first part holds units that change the
// count of fillers.
void TestRandomSources::hugeTextEqualsSmallPieces()
{
    QFETCH(TSuffixKind, kind);
    QFETCH(int, specialAt);
    std::u16string text = LongText(4500000);
    if (specialAt >= 0) {
        const std::size_t at = text.size() / 10 * static_cast<std::size_t>(specialAt);
        text.replace(at, 4, u"\r\n\U0001F600");
        text.replace(at + 1001, 2, u"\U00020000");
    }
    SeedRandom(8128);
    const std::u16string whole = InterleaveText(text, kind);
    const std::u16string afterWhole = DrawnFillers(kind, 100);
    SeedRandom(8128);
    std::u16string pieces;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.size(), at + 65536);
        while (end < text.size() &&
               (text[end - 1] == u'\r' || (text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF)))
            ++end;
        pieces += InterleaveText(std::u16string_view(text).substr(at, end - at), kind);
        at = end;
    }
    QCOMPARE(whole.size(), pieces.size());
    QVERIFY(whole == pieces);
    QVERIFY(DrawnFillers(kind, 100) == afterWhole); // and the generator goes on from the same word
}

void TestRandomSources::bulkDrawsEqualSingleDraws_data()
{
    alphabets_data();
}

// DrawSuffixes takes the same words as one RandomSuffix call after another.
void TestRandomSources::bulkDrawsEqualSingleDraws()
{
    QFETCH(TSuffixKind, kind);
    SeedRandom(1618);
    RandomSuffix(kind); // start in the middle of a draw
    std::u16string bulk(40003, u'\0');
    DrawSuffixes(kind, bulk.data(), bulk.size());
    SeedRandom(1618);
    RandomSuffix(kind);
    std::u16string single;
    for (std::size_t i = 0; i < bulk.size(); ++i)
        single += RandomSuffix(kind);
    QVERIFY(bulk == single);
}

// Two runs of a small program without a seed draw different fillers.
void TestRandomSources::separateRunsDrawDifferentFillers()
{
    auto run = [] {
        QProcess process;
        process.start(QStringLiteral(VARNELO_PRINT_FILLERS));
        if (!process.waitForFinished(30000))
            return QByteArray();
        return process.readAllStandardOutput();
    };
    const QByteArray first = run();
    const QByteArray second = run();
    QCOMPARE(first.size(), 128);
    QCOMPARE(second.size(), 128);
    QVERIFY(first != second);
}

QTEST_GUILESS_MAIN(TestRandomSources)
#include "tst_randomsources.moc"
