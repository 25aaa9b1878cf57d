// varnelo-cli, run as a real process: options, streaming, restore, bad input
// and failures. Expected outputs come from the same core the window uses.
#include "interleave/Interleave.h"
#include "tests/FillerPattern.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace varnelo;

namespace {

struct Result {
    int status = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

Result RunCli(const QStringList &arguments, const QByteArray &input = {}, int writeSize = 0)
{
    QProcess process;
    process.start(QStringLiteral(VARNELO_CLI), arguments);
    process.waitForStarted();
    // Standard input in pieces of writeSize bytes, to vary what each read returns.
    const qsizetype step = writeSize > 0 ? writeSize : qMax<qsizetype>(1, input.size());
    for (qsizetype at = 0; at < input.size(); at += step) {
        process.write(input.mid(at, step));
        process.waitForBytesWritten(30000);
    }
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return {process.exitCode(), process.exitStatus() == QProcess::CrashExit,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray Utf8(const char16_t *text)
{
    return QString::fromUtf16(text).toUtf8();
}

// What the window makes of text with the given seed: the reference for the CLI.
QByteArray Reference(const QByteArray &utf8, TSuffixKind kind, std::uint64_t seed)
{
    SeedRandom(seed);
    const std::u16string kept = DropLineBreaks(QString::fromUtf8(utf8).toStdU16String());
    return QString::fromStdU16String(InterleaveText(kept, kind)).toUtf8();
}

// --keep-lines: every line interleaved on its own, its terminator copied.
QByteArray KeepLinesReference(const QByteArray &utf8, std::uint64_t seed)
{
    SeedRandom(seed);
    const std::u16string text = QString::fromUtf8(utf8).toStdU16String();
    std::u16string result;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\r' || text[i] == u'\n') {
            result += InterleaveText(std::u16string_view(text).substr(lineStart, i - lineStart),
                                     TSuffixKind::skDigit);
            if (i < text.size())
                result += text[i];
            lineStart = i + 1;
        }
    }
    return QString::fromStdU16String(result).toUtf8();
}

QByteArray MixedText(int units)
{
    QString text;
    for (int i = 0; i < units; ++i)
        text += i % 3 == 0 ? QChar(0x4F60 + i % 50) : QChar(u'a' + i % 26);
    return text.toUtf8();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private slots:
    void generate_data();
    void generate();
    void seedGivesTheWindowsBytesHoweverInputArrives();
    void withoutSeedRunsDiffer();
    void filesAreOneStream();
    void chunkBoundaries_data();
    void chunkBoundaries();
    void restore_data();
    void restore();
    void restoreUndoesGenerate_data();
    void restoreUndoesGenerate();
    void badInput_data();
    void badInput();
    void outputFileIsReplacedOnlyOnSuccess();
    void outputFileFailures_data();
    void outputFileFailures();
    void closedPipeEndsQuietly();
    void versionAndHelp();
};

void TestCli::generate_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("alphabet");
    const QString digits = "0123456789", lower = "abcdefghijklmnopqrstuvwxyz";
    const QString upper = lower.toUpper(), mixed = "1234567890" + lower;
    QTest::newRow("default kind is digit") << QStringList() << QByteArray("ab") << "a#b#" << digits;
    QTest::newRow("lower") << QStringList{"-k", "lower"} << QByteArray("ab") << "a#b#" << lower;
    QTest::newRow("upper") << QStringList{"--kind", "upper"} << QByteArray("ab") << "a#b#" << upper;
    QTest::newRow("mixed") << QStringList{"-k", "mixed"} << QByteArray("ab") << "a#b#" << mixed;
    QTest::newRow("line breaks dropped, trailing too")
        << QStringList() << Utf8(u"你好\r\nab\rc\nd\u2028e\n")
        << QString::fromUtf16(u"你#好#a#b#c#d#e#") << digits;
    QTest::newRow("byte-order mark skipped")
        << QStringList() << QByteArray("\xEF\xBB\xBFxy") << "x#y#" << digits;
    QTest::newRow("a later no-break space is text") << QStringList() << QByteArray("x\xEF\xBB\xBF")
                                                    << QString::fromUtf16(u"x#\uFEFF#") << digits;
    QTest::newRow("emoji is one character")
        << QStringList() << Utf8(u"\U0001F600!") << QString::fromUtf16(u"\U0001F600#!#") << digits;
    QTest::newRow("NUL is a character")
        << QStringList() << QByteArray("a\0b", 3) << QString::fromUtf16(u"a#\0#b#", 6) << digits;
    QTest::newRow("empty input") << QStringList() << QByteArray() << "" << digits;
    QTest::newRow("keep lines") << QStringList{"--keep-lines"} << QByteArray("ab\r\ncd\n\ne\rf")
                                << "a#b#\r\nc#d#\n\ne#\rf#" << digits;
}

void TestCli::generate()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    QFETCH(QString, alphabet);
    const Result result = RunCli(arguments, input);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.err, QByteArray());
    QVERIFY2(test::MatchesFillerPattern(QString::fromUtf8(result.out), expected, alphabet),
             result.out.constData());
}

// The same input, kind and seed give the window's bytes, from a file or
// from a pipe written in odd-sized pieces.
void TestCli::seedGivesTheWindowsBytesHoweverInputArrives()
{
    QByteArray input = MixedText(300000);
    input.insert(1000, "\r\n\xF0\x9F\x98\x80");
    const QByteArray expected = Reference(input, TSuffixKind::skDigitOrLetter, 77);
    QTemporaryDir dir;
    const QString file = dir.filePath("in.txt");
    WriteFile(file, input);
    QCOMPARE(RunCli({"--seed", "77", "-k", "mixed", file}).out, expected);
    QCOMPARE(RunCli({"--seed", "77", "-k", "mixed"}, input, 4093).out, expected);
    QCOMPARE(RunCli({"--seed", "77", "-k", "mixed", "-"}, input, 1).out.size(), expected.size());
    QVERIFY(RunCli({"--seed", "78", "-k", "mixed", file}).out != expected);
}

void TestCli::withoutSeedRunsDiffer()
{
    const QByteArray input = MixedText(200);
    QVERIFY(RunCli({}, input).out != RunCli({}, input).out);
}

// Files join as cat joins them: a character split between two files is whole.
void TestCli::filesAreOneStream()
{
    QTemporaryDir dir;
    const QByteArray han = Utf8(u"你");
    WriteFile(dir.filePath("1"), QByteArray("a\r") + han.left(2));
    WriteFile(dir.filePath("2"), han.mid(2) + "\nb");
    const Result result = RunCli({"--seed", "5", dir.filePath("1"), dir.filePath("2")});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, Reference(QByteArray("a\r") + han + "\nb", TSuffixKind::skDigit, 5));
}

void TestCli::chunkBoundaries_data()
{
    QTest::addColumn<QByteArray>("input");
    const int chunk = 1 << 20; // the size of one read
    QByteArray crLf(chunk - 1, 'x');
    crLf += "\r\nyz";
    QTest::newRow("CR ends a chunk, LF starts the next") << crLf;
    for (int split = 1; split <= 3; ++split) {
        QByteArray emoji(chunk - split, 'x');
        emoji += "\xF0\x9F\x98\x80tail";
        QTest::newRow(
            qPrintable(QStringLiteral("4-byte sequence, %1 byte(s) in the first chunk").arg(split)))
            << emoji;
    }
}

// Whatever a read returns, the result is that of the whole text, in every mode.
void TestCli::chunkBoundaries()
{
    QFETCH(QByteArray, input);
    QTemporaryDir dir;
    WriteFile(dir.filePath("in"), input);
    const Result generated = RunCli({"--seed", "9", dir.filePath("in")});
    QCOMPARE(generated.status, 0);
    QVERIFY(generated.out == Reference(input, TSuffixKind::skDigit, 9));

    const Result kept = RunCli({"--seed", "9", "--keep-lines", dir.filePath("in")});
    QCOMPARE(kept.status, 0);
    QVERIFY(kept.out == KeepLinesReference(input, 9));

    WriteFile(dir.filePath("generated"), generated.out);
    const Result restored = RunCli({"--restore", dir.filePath("generated")});
    QCOMPARE(restored.status, 0);
    QVERIFY(restored.out == QByteArray(input).replace("\r\n", QByteArray()));
}

void TestCli::restore_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output"); // for status 0; else a piece of the message
    QTest::newRow("any kind") << QStringList() << QByteArray("a1bXcz") << 0 << QByteArray("abc");
    QTest::newRow("line breaks dropped")
        << QStringList() << QByteArray("a1\r\nb2\n") << 0 << QByteArray("ab");
    QTest::newRow("emoji and CJK")
        << QStringList() << Utf8(u"\U0001F600a你b") << 0 << Utf8(u"\U0001F600你");
    QTest::newRow("keep lines") << QStringList{"--keep-lines"} << QByteArray("a1b2\r\nc3\n") << 0
                                << QByteArray("ab\r\nc\n");
    QTest::newRow("kind must match") << QStringList{"--kind", "digit"} << QByteArray("a1bx") << 2
                                     << QByteArray("character offset 3, \"x\" is not a filler");
    QTest::newRow("mixed has no uppercase")
        << QStringList{"-k", "mixed"} << QByteArray("aQ") << 2 << QByteArray("character offset 1");
    QTest::newRow("filler outside every alphabet")
        << QStringList() << QByteArray("a1b-") << 2 << QByteArray("character offset 3, \"-\"");
    QTest::newRow("emoji is no filler")
        << QStringList() << Utf8(u"a\U0001F600") << 2 << QByteArray("character offset 1");
    QTest::newRow("last character without filler")
        << QStringList() << QByteArray("a1b") << 2 << QByteArray("character offset 2");
    QTest::newRow("line ends before the filler")
        << QStringList{"--keep-lines"} << QByteArray("a\n1") << 2
        << QByteArray("character offset 0");
}

void TestCli::restore()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    const Result result = RunCli(QStringList{"--restore"} + arguments, input);
    QCOMPARE(result.status, status);
    if (status == 0) {
        QCOMPARE(result.out, output);
        QCOMPARE(result.err, QByteArray());
    } else {
        QVERIFY2(result.err.contains(output), result.err.constData());
        QCOMPARE(result.err.count('\n'), 1);
    }
}

void TestCli::restoreUndoesGenerate_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"digit", "lower", "upper", "mixed"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// restore(generate(x)) is x without its line breaks.
void TestCli::restoreUndoesGenerate()
{
    QFETCH(QString, kind);
    const QByteArray text = Utf8(u"你好，\U0001F600 x\ry\r\nz") + QByteArray("\0end\t", 5) +
                            Utf8(u"末") + QByteArray("\0tail\n", 6);
    const Result generated = RunCli({"-k", kind}, text);
    QCOMPARE(generated.status, 0);
    for (const QStringList &restoreArguments :
         {QStringList{"--restore"}, QStringList{"--restore", "-k", kind}}) {
        const Result restored = RunCli(restoreArguments, generated.out);
        QCOMPARE(restored.status, 0);
        QByteArray expected = text;
        expected.replace('\r', QByteArray()).replace('\n', QByteArray());
        QCOMPARE(restored.out, expected);
    }
}

void TestCli::badInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("invalid UTF-8 at the start")
        << QStringList() << QByteArray("\xFFx") << 2
        << QByteArray("standard input: invalid UTF-8 at byte offset 0");
    QTest::newRow("invalid UTF-8 in the middle")
        << QStringList() << QByteArray("abc\xC3(def") << 2 << QByteArray("byte offset 3");
    QTest::newRow("cut off at the end")
        << QStringList() << QByteArray("abcd\xE4\xBD") << 2 << QByteArray("byte offset 4");
    QTest::newRow("overlong slash")
        << QStringList() << QByteArray("\xC0\xAF") << 2 << QByteArray("byte offset 0");
    QTest::newRow("encoded surrogate")
        << QStringList() << QByteArray("ab\xED\xA0\x80") << 2 << QByteArray("byte offset 2");
    QTest::newRow("beyond U+10FFFF")
        << QStringList() << QByteArray("\xF4\x90\x80\x80") << 2 << QByteArray("byte offset 0");
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << QByteArray() << 2 << QByteArray("--bogus");
    QTest::newRow("unknown kind") << QStringList{"-k", "octal"} << QByteArray() << 2
                                  << QByteArray("octal");
    QTest::newRow("seed not a number")
        << QStringList{"--seed", "abc"} << QByteArray() << 2 << QByteArray("--seed");
    QTest::newRow("missing file") << QStringList{"/nonexistent/file"} << QByteArray() << 1
                                  << QByteArray("/nonexistent/file: No such file or directory");
    QTest::newRow("directory as input")
        << QStringList{"/"} << QByteArray() << 1 << QByteArray("/: Is a directory");
}

void TestCli::badInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QByteArray, message);
    const Result result = RunCli(arguments, input);
    QVERIFY(!result.crashed);
    QCOMPARE(result.status, status);
    QVERIFY2(result.err.contains(message), result.err.constData());
    QCOMPARE(result.err.count('\n'), 1);
}

void TestCli::outputFileIsReplacedOnlyOnSuccess()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("out.txt");
    WriteFile(target, "previous");
    chmod(QFile::encodeName(target).constData(), 0640);

    const Result failed = RunCli({"-o", target}, QByteArray("ab\xFF"));
    QCOMPARE(failed.status, 2);
    QCOMPARE(ReadFile(target), QByteArray("previous"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});

    // Input and output the same file: the text is read whole before it is replaced.
    const Result same = RunCli({"--seed", "3", "-o", target, target});
    QCOMPARE(same.status, 0);
    QCOMPARE(ReadFile(target), Reference("previous", TSuffixKind::skDigit, 3));
    struct stat info {};
    QCOMPARE(stat(QFile::encodeName(target).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0640u);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});
}

void TestCli::outputFileFailures_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("a directory") << "." << QByteArray("Is a directory");
    QTest::newRow("no such directory") << "missing/out.txt" << QByteArray("missing/out.txt");
    QTest::newRow("disk full") << "/dev/full" << QByteArray("/dev/full");
}

void TestCli::outputFileFailures()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    const QString path = target.startsWith('/') ? target : dir.filePath(target);
    const Result result = RunCli({"-o", path}, QByteArray("abc"));
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(message), result.err.constData());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestCli::closedPipeEndsQuietly()
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("big"), MixedText(3000000));
    QProcess shell;
    shell.start(
        "bash",
        {"-c", QStringLiteral("'%1' '%2' 2>'%3' | head -c 10 >/dev/null; echo ${PIPESTATUS[0]}")
                   .arg(VARNELO_CLI, dir.filePath("big"), dir.filePath("err"))});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.readAllStandardOutput().trimmed(), QByteArray("141")); // 128 + SIGPIPE
    QCOMPARE(ReadFile(dir.filePath("err")), QByteArray());
}

void TestCli::versionAndHelp()
{
    QCOMPARE(RunCli({"--version"}).out.trimmed(), QByteArray("varnelo-cli 1.0.0.0"));
    const Result help = RunCli({"-h"});
    QCOMPARE(help.status, 0);
    for (const char *option : {"--kind", "--keep-lines", "--seed", "--restore", "--output"})
        QVERIFY(help.out.contains(option));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
