// varnelo-cli, run as a real process: options, streaming, restore, bad input,
// file names and failures, the same on Linux and on Windows. Expected outputs
// come from the same core the window uses.
#include "interleave/Interleave.h"
#include "tests/FillerPattern.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DoctestStrings.h"
#include "tests/support/EmbeddedFile.h"
#include "tests/support/SystemFacts.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TextFiles.h"
#include "tests/support/ThisProgram.h"
#include "tests/support/Unicode.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace varnelo;
using namespace std::string_literals;
using test::ProcessResult;
using test::ReadFile;
using test::SplitLines;
using test::WriteFile;
using Arguments = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

const std::string &Cli()
{
    static const std::string path = test::ProgramBesideThisOne(VARNELO_CLI);
    return path;
}

ProcessResult RunCli(const Arguments &arguments, const std::string &input = {},
                     std::size_t writePiece = 0)
{
    test::ProcessOptions options;
    options.input = input;
    options.writePiece = writePiece;
    return test::RunProcess(Cli(), arguments, options);
}

std::string Utf8(std::u16string_view text)
{
    return test::Utf8(text);
}

// A path as varnelo-cli takes it on its command line.
std::string Argument(const fs::path &path)
{
    return test::PathToUtf8(path);
}

// What the window makes of text with the given seed: the reference for the CLI.
std::string Reference(const std::string &utf8, TSuffixKind kind, std::uint64_t seed)
{
    SeedRandom(seed);
    return Utf8(InterleaveText(DropLineBreaks(test::Utf16(utf8)), kind));
}

// --keep-lines: every line interleaved on its own, its terminator copied.
std::string KeepLinesReference(const std::string &utf8, std::uint64_t seed)
{
    SeedRandom(seed);
    const std::u16string text = test::Utf16(utf8);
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
    return Utf8(result);
}

std::string MixedText(std::size_t units)
{
    std::u16string text;
    for (std::size_t i = 0; i < units; ++i)
        text += i % 3 == 0 ? static_cast<char16_t>(0x4F60 + i % 50)
                           : static_cast<char16_t>(u'a' + i % 26);
    return Utf8(text);
}

std::string Replaced(std::string text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string Joined(const Arguments &arguments)
{
    std::string line;
    for (const std::string &argument : arguments)
        line += (line.empty() ? "" : " ") + argument;
    return line;
}

bool Contains(const std::string &text, const std::string &piece)
{
    return text.find(piece) != std::string::npos;
}

std::size_t Lines(const std::string &text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// "same", or where two long byte strings part: a failure that stays readable.
std::string Difference(const std::string &actual, const std::string &expected)
{
    if (actual == expected)
        return "same";
    const auto parted =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
           ", first difference at byte " + std::to_string(parted.first - actual.begin());
}

const std::u16string kDigits = u"0123456789";
const std::u16string kLower = u"abcdefghijklmnopqrstuvwxyz";
const std::u16string kUpper = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::u16string kMixed = u"1234567890abcdefghijklmnopqrstuvwxyz";

} // namespace

// Each row runs once with the text on standard input and once from a file.
TEST_CASE("generate")
{
    struct Row {
        std::string name;
        Arguments arguments;
        std::string input;
        std::u16string expected; // '#' stands for one filler
        std::u16string alphabet;
    };
    const Row rows[] = {
        {"default kind is digit", {}, "ab", u"a#b#", kDigits},
        {"lower", {"-k", "lower"}, "ab", u"a#b#", kLower},
        {"upper", {"--kind", "upper"}, "ab", u"a#b#", kUpper},
        {"mixed", {"-k", "mixed"}, "ab", u"a#b#", kMixed},
        {"line breaks dropped, trailing too",
         {},
         Utf8(u"你好\r\nab\rc\nd\u2028e\n"),
         u"你#好#a#b#c#d#e#",
         kDigits},
        {"byte-order mark skipped", {}, "\xEF\xBB\xBFxy", u"x#y#", kDigits},
        {"a later no-break space is text", {}, "x\xEF\xBB\xBF", u"x#\uFEFF#", kDigits},
        {"emoji is one character", {}, Utf8(u"\U0001F600!"), u"\U0001F600#!#", kDigits},
        {"NUL is a character", {}, "a\0b"s, u"a#\0#b#"s, kDigits},
        {"a 0x1A byte is a character, not the end of the input",
         {},
         "a\x1A"
         "b\x1A",
         u"a#\x1A#b#\x1A#",
         kDigits},
        {"empty input", {}, "", u"", kDigits},
        {"keep lines", {"--keep-lines"}, "ab\r\ncd\n\ne\rf", u"a#b#\r\nc#d#\n\ne#\rf#", kDigits},
        {"keep lines: LF stays LF", {"--keep-lines"}, "ab\ncd\n", u"a#b#\nc#d#\n", kDigits},
        {"keep lines: CR LF stays CR LF",
         {"--keep-lines"},
         "ab\r\ncd\r\n",
         u"a#b#\r\nc#d#\r\n",
         kDigits},
        {"keep lines: no line end added", {"--keep-lines"}, "ab\ncd", u"a#b#\nc#d#", kDigits},
        {"keep lines: a 0x1A byte stays",
         {"--keep-lines"},
         "\x1A\r\n\x1A",
         u"\x1A#\r\n\x1A#",
         kDigits},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const test::TemporaryDirectory dir;
        WriteFile(dir / "in.txt", row.input);
        Arguments fromFile = row.arguments;
        fromFile.push_back(Argument(dir / "in.txt"));
        for (const auto &[way, result] :
             {std::pair{"standard input"s, RunCli(row.arguments, row.input)},
              std::pair{"a file"s, RunCli(fromFile)}}) {
            CAPTURE(way);
            CHECK(result.exitCode == 0);
            CHECK(result.err == "");
            CHECK_MESSAGE(
                test::MatchesFillerPattern(test::Utf16(result.out), row.expected, row.alphabet),
                result.out);
        }
    }
}

// The same input, kind and seed give the window's bytes, from a file or
// from a pipe written in odd-sized pieces.
TEST_CASE("--seed gives the window's bytes however the input arrives")
{
    std::string input = MixedText(300000);
    input.insert(1000, "\r\n\xF0\x9F\x98\x80");
    const std::string expected = Reference(input, TSuffixKind::skDigitOrLetter, 77);
    const test::TemporaryDirectory dir;
    const std::string file = Argument(dir / "in.txt");
    WriteFile(dir / "in.txt", input);
    CHECK(Difference(RunCli({"--seed", "77", "-k", "mixed", file}).out, expected) == "same");
    CHECK(Difference(RunCli({"--seed", "77", "-k", "mixed"}, input, 4093).out, expected) == "same");
    // A byte at a time, every read a byte: a shorter stretch holding the same
    // CR LF and emoji, as each one-byte write is a round trip through the
    // system (a third of a millisecond under Wine).
    const std::string start = input.substr(0, 16000);
    CHECK(Difference(RunCli({"--seed", "77", "-k", "mixed", "-"}, start, 1).out,
                     Reference(start, TSuffixKind::skDigitOrLetter, 77)) == "same");
    CHECK(RunCli({"--seed", "78", "-k", "mixed", file}).out != expected);
}

TEST_CASE("runs without --seed differ")
{
    const std::string input = MixedText(200);
    CHECK(RunCli({}, input).out != RunCli({}, input).out);
}

// Files join as cat joins them: a character split between two files is whole.
TEST_CASE("files are one stream")
{
    const test::TemporaryDirectory dir;
    const std::string han = Utf8(u"你");
    WriteFile(dir / "1", "a\r" + han.substr(0, 2));
    WriteFile(dir / "2", han.substr(2) + "\nb");
    const ProcessResult result = RunCli({"--seed", "5", Argument(dir / "1"), Argument(dir / "2")});
    CHECK(result.exitCode == 0);
    CHECK(result.out == Reference("a\r" + han + "\nb", TSuffixKind::skDigit, 5));
}

// Whatever a read returns, the result is that of the whole text, in every mode.
TEST_CASE("chunk boundaries")
{
    struct Row {
        std::string name;
        std::string input;
    };
    const std::size_t chunk = 1 << 20; // the size of one read
    std::vector<Row> rows{
        {"CR ends a chunk, LF starts the next", std::string(chunk - 1, 'x') + "\r\nyz"}};
    for (std::size_t split = 1; split <= 3; ++split)
        rows.push_back({"4-byte sequence, " + std::to_string(split) + " byte(s) in the first chunk",
                        std::string(chunk - split, 'x') + "\xF0\x9F\x98\x80tail"});
    // Clusters that the read boundary cuts: the second chunk goes on with them.
    rows.push_back({"thumb in the first chunk, its skin tone in the next",
                    std::string(chunk - 4, 'x') + Utf8(u"👍🏻tail")});
    rows.push_back({"ZWJ sequence across the boundary",
                    std::string(chunk - 5, 'x') + Utf8(u"👨‍👩‍👧!")});
    rows.push_back({"flag across the boundary", std::string(chunk - 4, 'x') + Utf8(u"🇨🇳🇺🇸")});
    rows.push_back({"letter, CR LF, accent across the boundary",
                    std::string(chunk - 2, 'x') + Utf8(u"e\r\n\u0301z")});
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const test::TemporaryDirectory dir;
        const std::string in = Argument(dir / "in");
        WriteFile(dir / "in", row.input);
        const ProcessResult generated = RunCli({"--seed", "9", in});
        CHECK(generated.exitCode == 0);
        CHECK(Difference(generated.out, Reference(row.input, TSuffixKind::skDigit, 9)) == "same");

        const ProcessResult kept = RunCli({"--seed", "9", "--keep-lines", in});
        CHECK(kept.exitCode == 0);
        CHECK(Difference(kept.out, KeepLinesReference(row.input, 9)) == "same");

        WriteFile(dir / "generated", generated.out);
        const ProcessResult restored = RunCli({"--restore", Argument(dir / "generated")});
        CHECK(restored.exitCode == 0);
        CHECK(Difference(restored.out, Replaced(row.input, "\r\n", "")) == "same");
    }
}

TEST_CASE("restore")
{
    struct Row {
        std::string name;
        Arguments arguments;
        std::string input;
        int status;
        std::string output; // for status 0; else a piece of the message
    };
    const Row rows[] = {
        {"any kind", {}, "a1bXcz", 0, "abc"},
        {"line breaks dropped", {}, "a1\r\nb2\n", 0, "ab"},
        {"emoji and CJK", {}, Utf8(u"\U0001F600a你b"), 0, Utf8(u"\U0001F600你")},
        {"keep lines", {"--keep-lines"}, "a1b2\r\nc3\n", 0, "ab\r\nc\n"},
        {"a 0x1A byte is a character",
         {},
         "\x1A"
         "1a2",
         0,
         "\x1A"
         "a"},
        {"kind must match",
         {"--kind", "digit"},
         "a1bx",
         2,
         "character offset 3, \"x\" is not a filler"},
        {"mixed has no uppercase", {"-k", "mixed"}, "aQ", 2, "character offset 1"},
        {"filler outside every alphabet", {}, "a1b-", 2, "character offset 3, \"-\""},
        {"emoji is no filler", {}, Utf8(u"a\U0001F600"), 2, "character offset 1"},
        {"last character without filler", {}, "a1b", 2, "character offset 2"},
        {"line ends before the filler", {"--keep-lines"}, "a\n1", 2, "character offset 0"},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        Arguments arguments{"--restore"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const ProcessResult result = RunCli(arguments, row.input);
        CHECK(result.exitCode == row.status);
        if (row.status == 0) {
            CHECK(result.out == row.output);
            CHECK(result.err == "");
        } else {
            CHECK_MESSAGE(Contains(result.err, row.output), result.err);
            CHECK(Lines(result.err) == 1);
        }
    }
}

// restore(generate(x)) is x without its line breaks.
TEST_CASE("restore undoes generate")
{
    const std::string text =
        Utf8(u"你好，\U0001F600 x\ry\r\nz") + "\0end\t"s + Utf8(u"末") + "\0tail\n"s;
    std::string expected = Replaced(Replaced(text, "\r", ""), "\n", "");
    for (const std::string kind : {"digit", "lower", "upper", "mixed"}) {
        CAPTURE(kind);
        const ProcessResult generated = RunCli({"-k", kind}, text);
        CHECK(generated.exitCode == 0);
        for (const Arguments &restoreArguments :
             {Arguments{"--restore"}, Arguments{"--restore", "-k", kind}}) {
            const std::string command = Joined(restoreArguments);
            CAPTURE(command);
            const ProcessResult restored = RunCli(restoreArguments, generated.out);
            CHECK(restored.exitCode == 0);
            CHECK(restored.out == expected);
        }
    }
}

// Characters as a reader sees them, made and taken apart again; with
// --unit code-point, one filler per code point as before.
TEST_CASE("--unit: clusters by default, code points on request")
{
    struct Row {
        std::string name;
        Arguments arguments;
        std::string input;
        std::u16string expected; // '#' stands for one digit
    };
    const Row rows[] = {
        {"thumb with skin tone, flag", {}, Utf8(u"好👍🏻🇨🇳"), u"好#👍🏻#🇨🇳#"},
        {"family, keycap, accent",
         {},
         Utf8(u"👨‍👩‍👧1️⃣e\u0301"),
         u"👨‍👩‍👧#1️⃣#e\u0301#"},
        {"explicitly", {"--unit", "grapheme"}, Utf8(u"🇨🇳"), u"🇨🇳#"},
        {"code points",
         {"--unit", "code-point"},
         Utf8(u"好👍🏻🇨🇳"),
         u"好#👍#🏻#🇨#🇳#"},
        {"a dropped line break leaves the accent on its letter", {}, "e\n\xCC\x81", u"e\u0301#"},
        {"a kept line break parts them", {"--keep-lines"}, "e\n\xCC\x81", u"e#\n\u0301#"},
        {"a mark at the start stands alone", {}, Utf8(u"\u0301\u200Da"), u"\u0301\u200D#a#"},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const ProcessResult result = RunCli(row.arguments, row.input);
        CHECK(result.exitCode == 0);
        CHECK(result.err == "");
        CHECK_MESSAGE(test::MatchesFillerPattern(test::Utf16(result.out), row.expected, kDigits),
                      result.out);
    }
    const ProcessResult bad = RunCli({"--unit", "word"}, "ab");
    CHECK(bad.exitCode == 2);
    CHECK_MESSAGE(Contains(bad.err, "--unit"), bad.err);
}

TEST_CASE("--unit: restore takes out one filler per cluster")
{
    struct Row {
        std::string name;
        Arguments arguments;
        std::string input;
        int status;
        std::string output; // for status 0; else a piece of the message
    };
    const Row rows[] = {
        {"clusters", {}, Utf8(u"👍🏻1🇨🇳2e\u03013"), 0, Utf8(u"👍🏻🇨🇳e\u0301")},
        {"a prepended mark joins a letter that is not the filler",
         {},
         Utf8(u"\u0600a1\u06002\t3"),
         0,
         Utf8(u"\u0600a\u0600\t")},
        {"code points", {"--unit", "code-point"}, Utf8(u"👍1🏻2"), 0, Utf8(u"👍🏻")},
        {"clusters read as code points",
         {"--unit", "code-point"},
         Utf8(u"👍🏻1"),
         2,
         "character offset 1"},
        {"a cluster without its filler", {}, Utf8(u"👍🏻1🇨🇳"), 2, "character offset 3"},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        Arguments arguments{"--restore"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const ProcessResult result = RunCli(arguments, row.input);
        CHECK(result.exitCode == row.status);
        if (row.status == 0)
            CHECK(result.out == row.output);
        else
            CHECK_MESSAGE(Contains(result.err, row.output), result.err);
    }

    // restore(generate(x)) is x without its line breaks, for every unit and kind.
    std::string text =
        Utf8(u"好👍🏻🇨🇳👨‍👩‍👧1️⃣e\u0301 नमस्ते "
             u"ที่นี่ "
             u"\u1100\u1161\u11A8");
    text += Utf8(u"\u0600a\u0600\t\u200D\u0301x\r\n\u0301y\n") + "\0end"s;
    const std::string expected = Replaced(Replaced(text, "\r", ""), "\n", "");
    for (const char *unit : {"grapheme", "code-point"}) {
        for (const char *kind : {"digit", "lower", "upper", "mixed"}) {
            CAPTURE(unit);
            CAPTURE(kind);
            const ProcessResult generated = RunCli({"--unit", unit, "-k", kind}, text);
            CHECK(generated.exitCode == 0);
            const ProcessResult restored = RunCli({"--restore", "--unit", unit}, generated.out);
            CHECK(restored.exitCode == 0);
            CHECK(restored.out == expected);
        }
    }
}

// With a seed, the window's bytes for text full of clusters, however the
// input arrives, and the core's code points with --unit code-point; every
// emoji sequence Unicode lists comes back whole.
TEST_CASE("--unit: the window's bytes for text full of clusters")
{
    const std::u16string clusters[] = {
        u"👍🏻", u"🇨🇳",   u"👨‍👩‍👧", u"1️⃣",
        u"e\u0301",  u"\r\n", u"\u0915\u093F",       u"\u1100\u1161\u11A8"};
    std::u16string text;
    for (std::size_t i = 0; text.size() < 300000; ++i)
        text += i % 7 == 3 ? clusters[i % std::size(clusters)]
                           : std::u16string(1, static_cast<char16_t>(i % 3 == 0 ? 0x4F60 + i % 50
                                                                                : u'a' + i % 26));
    const std::string input = Utf8(text);
    const std::string expected = Reference(input, TSuffixKind::skLowerLetter, 12);
    CHECK(Difference(RunCli({"--seed", "12", "-k", "lower"}, input).out, expected) == "same");
    CHECK(Difference(RunCli({"--seed", "12", "-k", "lower"}, input, 4093).out, expected) == "same");
    SeedRandom(12);
    const std::string codePoints = Utf8(
        InterleaveText(DropLineBreaks(text), TSuffixKind::skLowerLetter, TTextUnit::tuCodePoint));
    CHECK(Difference(RunCli({"--seed", "12", "-k", "lower", "--unit", "code-point"}, input).out,
                     codePoints) == "same");

    std::string sequences;
    const auto emojiTest = test::EmbeddedFile("emoji-test.txt");
    for (const std::string_view line :
         SplitLines({reinterpret_cast<const char *>(emojiTest.data()), emojiTest.size()})) {
        const std::size_t semicolon = line.find(';');
        if (line.empty() || line[0] == '#' || semicolon == std::string_view::npos ||
            line.find("; fully-qualified") == std::string_view::npos)
            continue;
        std::u16string sequence;
        std::string codes(line.substr(0, semicolon));
        for (std::size_t at = 0, end = 0;
             (at = codes.find_first_not_of(' ', end)) != std::string::npos;) {
            end = std::min(codes.find(' ', at), codes.size());
            const auto code =
                static_cast<char32_t>(std::stoul(codes.substr(at, end - at), nullptr, 16));
            test::AppendUtf16(sequence, code);
        }
        sequences += Utf8(sequence);
    }
    CHECK(sequences.size() > 30000);
    CHECK(Difference(RunCli({"--seed", "13"}, sequences).out,
                     Reference(sequences, TSuffixKind::skDigit, 13)) == "same");
}

// Long input is checked thirty-two bytes at a time: every kind of bad
// sequence, and the valid sequences at the edges of the ranges, where a block
// or its halves end, give what the byte-by-byte check gives.
TEST_CASE("invalid UTF-8 deep in the input")
{
    struct Row {
        std::string name;
        std::string bytes;
        std::size_t errorAt = 0; // within the bytes
    };
    const Row invalid[] = {
        {"stray continuation", "\x80"},
        {"lead without continuation", "\xC3("},
        {"three-byte lead cut short", "\xE4\xBD("},
        {"overlong two bytes", "\xC1\xBF"},
        {"overlong three bytes", "\xE0\x9F\xBF"},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
        {"no such lead", "\xF8\x88\x80\x80\x80"},
        {"five bytes for a four-byte lead", "\xF0\x9F\x98\x80\x80", 4},
    };
    // U+0080, U+0800, U+D7FF, U+E000, U+10000, U+10FFFF.
    const std::string edges = "\xC2\x80\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80"
                              "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF";
    const std::string before = MixedText(100); // 166 bytes: the next byte is 6 into a block
    for (const std::size_t shift : {std::size_t{0}, std::size_t{8}, std::size_t{25}}) {
        CAPTURE(shift);
        const std::string start = before + std::string(shift, 'a');
        const std::string valid = start + edges + edges + MixedText(60);
        const ProcessResult result = RunCli({"--seed", "2"}, valid);
        CHECK(result.exitCode == 0);
        CHECK(result.out == Reference(valid, TSuffixKind::skDigit, 2));
        for (const Row &row : invalid) {
            CAPTURE(row.name);
            const ProcessResult refused = RunCli({}, start + row.bytes + MixedText(60));
            CHECK(refused.exitCode == 2);
            CHECK_MESSAGE(
                Contains(refused.err, "byte offset " + std::to_string(start.size() + row.errorAt)),
                refused.err);
        }
    }
}

TEST_CASE("bad input")
{
    struct Row {
        std::string name;
        Arguments arguments;
        std::string input;
        int status;
        std::string message;
    };
    const Row rows[] = {
        {"invalid UTF-8 at the start",
         {},
         "\xFFx",
         2,
         "standard input: invalid UTF-8 at byte offset 0"},
        {"invalid UTF-8 in the middle", {}, "abc\xC3(def", 2, "byte offset 3"},
        {"cut off at the end", {}, "abcd\xE4\xBD", 2, "byte offset 4"},
        {"overlong slash", {}, "\xC0\xAF", 2, "byte offset 0"},
        {"encoded surrogate", {}, "ab\xED\xA0\x80", 2, "byte offset 2"},
        {"beyond U+10FFFF", {}, "\xF4\x90\x80\x80", 2, "byte offset 0"},
        {"unknown option", {"--bogus"}, "", 2, "--bogus"},
        {"unknown kind", {"-k", "octal"}, "", 2, "octal"},
        {"seed not a number", {"--seed", "abc"}, "", 2, "--seed"},
        {"missing file",
         {"/nonexistent/file"},
         "",
         1,
         "/nonexistent/file: " + test::SystemPhrase(test::Problem::NoSuchDirectory)},
        {"directory as input", {"/"}, "", 1, "/: Is a directory"},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const ProcessResult result = RunCli(row.arguments, row.input);
        CHECK_FALSE(result.crashed);
        CHECK(result.exitCode == row.status);
        CHECK_MESSAGE(Contains(result.err, row.message), result.err);
        CHECK(Lines(result.err) == 1);
    }
}

// Names and messages are UTF-8 on every system, also where the system's own
// calls take UTF-16.
TEST_CASE("file names in Chinese")
{
    const test::TemporaryDirectory dir;
    WriteFile(dir / "中文.txt", "ab");

    const ProcessResult opened = RunCli({"--seed", "4", Argument(dir / "中文.txt")});
    CHECK(opened.exitCode == 0);
    CHECK(opened.out == Reference("ab", TSuffixKind::skDigit, 4));

    const std::string missing = Argument(dir / "中文缺失.txt");
    const ProcessResult failed = RunCli({missing});
    CHECK(failed.exitCode == 1);
    CHECK_MESSAGE(
        Contains(failed.err, missing + ": " + test::SystemPhrase(test::Problem::NoSuchFile)),
        failed.err);
    CHECK(Lines(failed.err) == 1);

    const ProcessResult written =
        RunCli({"--seed", "4", "-o", Argument(dir / "输出.txt"), Argument(dir / "中文.txt")});
    CHECK(written.exitCode == 0);
    CHECK(ReadFile(dir / "输出.txt") == Reference("ab", TSuffixKind::skDigit, 4));
    CHECK(dir.Entries() == std::vector<std::string>{"中文.txt", "输出.txt"});
}

// Options begin with a dash on every system, so a path from the root written
// with slashes is a path. Where the system finds this directory there (Linux;
// Windows from the same drive) the run succeeds; where it looks elsewhere
// (Wine reads such a path as a Unix one) the run fails as a missing file
// fails, never as a bad option would.
TEST_CASE("a path from the root is a path, not an option")
{
    const test::TemporaryDirectory dir;
    WriteFile(dir / "in.txt", "ab");
    std::string fromRoot = Argument(dir.Path().relative_path());
    std::replace(fromRoot.begin(), fromRoot.end(), '\\', '/');
    fromRoot = "/" + fromRoot;
    CHECK(fromRoot.front() == '/');
    struct Row {
        std::string name;
        std::string directory; // the input's and output's
    };
    const Row rows[] = {
        {"absolute, as the system writes it", Argument(dir.Path())},
        {"from the root, with slashes", fromRoot},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        CAPTURE(row.directory);
        std::error_code unreachable;
        const bool reachable =
            fs::equivalent(test::PathFromUtf8(row.directory), dir.Path(), unreachable);
        CAPTURE(reachable);
        const ProcessResult result =
            RunCli({"--seed", "6", "-o", row.directory + "/out.txt", row.directory + "/in.txt"});
        if (reachable) {
            CHECK(result.exitCode == 0);
            CHECK(result.err == "");
            CHECK(ReadFile(dir / "out.txt") == Reference("ab", TSuffixKind::skDigit, 6));
        } else {
            CHECK(result.exitCode == 1);
            CHECK_MESSAGE(Contains(result.err, row.directory + "/"), result.err);
            CHECK_FALSE(Contains(result.err, "--help"));
        }
        fs::remove(dir / "out.txt");
    }
}

// -o writes a temporary file beside its target and puts it in place only when
// everything succeeded: the target is replaced whole or not at all, keeps its
// permissions, and nothing else is left in its directory.
TEST_CASE("-o replaces its file only when everything succeeded")
{
    const std::string big = MixedText(1500000); // more than one chunk is written first
    struct Row {
        std::string name;
        Arguments arguments; // <target> and <missing> stand for those paths
        std::string input;
        int status;
        std::string content;
    };
    const Row rows[] = {
        {"replaces an existing file",
         {"--seed", "3", "-o", "<target>"},
         "ab",
         0,
         Reference("ab", TSuffixKind::skDigit, 3)},
        {"input and output the same file: read whole before it is replaced",
         {"--seed", "3", "-o", "<target>", "<target>"},
         "",
         0,
         Reference("previous", TSuffixKind::skDigit, 3)},
        {"a big replacement",
         {"--seed", "3", "-o", "<target>"},
         big,
         0,
         Reference(big, TSuffixKind::skDigit, 3)},
        {"invalid UTF-8 leaves it untouched", {"-o", "<target>"}, "ab\xFF", 2, "previous"},
        {"invalid UTF-8 after a written chunk leaves it untouched",
         {"-o", "<target>"},
         big + "\xFF",
         2,
         "previous"},
        {"a missing input leaves it untouched", {"-o", "<target>", "<missing>"}, "", 1, "previous"},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const test::TemporaryDirectory dir;
        const fs::path target = dir / "out.txt";
        WriteFile(target, "previous");
        fs::permissions(target,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const fs::perms permissions = fs::status(target).permissions();
        Arguments arguments = row.arguments;
        for (std::string &argument : arguments) {
            if (argument == "<target>")
                argument = Argument(target);
            else if (argument == "<missing>")
                argument = Argument(dir / "missing.txt");
        }
        const ProcessResult result = RunCli(arguments, row.input);
        CHECK(result.exitCode == row.status);
        CHECK(Difference(ReadFile(target), row.content) == "same");
        CHECK(fs::status(target).permissions() == permissions);
        CHECK(dir.Entries() == std::vector<std::string>{"out.txt"});
    }
}

TEST_CASE("-o failures leave nothing behind")
{
    struct Row {
        std::string name;
        std::string target; // in the temporary directory unless absolute
        std::string message;
    };
    std::vector<Row> rows{{"a directory", ".", "Is a directory"},
                          {"no such directory", "missing/out.txt", "missing/out.txt"}};
    if (const auto device = test::FullDevice())
        rows.push_back({"disk full", *device, *device});
    else
        MESSAGE("no device that is always full on this system: that row is left out");
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const test::TemporaryDirectory dir;
        const std::string path =
            test::PathFromUtf8(row.target).is_absolute() ? row.target : Argument(dir / row.target);
        const ProcessResult result = RunCli({"-o", path}, "abc");
        CHECK(result.exitCode == 1);
        CHECK_MESSAGE(Contains(result.err, row.message), result.err);
        CHECK(dir.Entries().empty());
    }
}

// -o - is standard output, as - is standard input; an empty name is a mistake
// in the arguments, never standard output by accident. Nothing is made in the
// working directory either way.
TEST_CASE("-o names a file, or - for standard output")
{
    struct Row {
        std::string name;
        Arguments arguments;
        int status;
        std::string out;
        std::string message;
    };
    const std::string expected = Reference("ab", TSuffixKind::skDigit, 5);
    const Row rows[] = {
        {"-o -", {"--seed", "5", "-o", "-"}, 0, expected, ""},
        {"--output=-", {"--seed", "5", "--output=-"}, 0, expected, ""},
        {"-o with an empty name", {"--seed", "5", "-o", ""}, 2, "", "-o: an empty name"},
        {"--output= with nothing after it", {"--seed", "5", "--output="}, 2, "", "--output"},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const test::TemporaryDirectory dir;
        test::ProcessOptions options;
        options.input = "ab";
        options.workingDirectory = Argument(dir.Path());
        const ProcessResult result = test::RunProcess(Cli(), row.arguments, options);
        CHECK(result.exitCode == row.status);
        CHECK(result.out == row.out);
        CHECK_MESSAGE(Contains(result.err, row.message), result.err);
        CHECK(Lines(result.err) == (row.message.empty() ? 0u : 1u));
        CHECK(dir.Entries().empty());
    }
}

// A file this process may not write is left as it is, with a message that
// says so: a read-only file on Windows, one without write permission for this
// user on POSIX, where root writes any (tst_cli_posix tries another user).
TEST_CASE("-o refuses a read-only file" * doctest::skip(test::WritesReadOnlyFiles()))
{
    const test::TemporaryDirectory dir;
    const fs::path target = dir / "out.txt";
    WriteFile(target, "previous");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const ProcessResult result = RunCli({"-o", Argument(target)}, "ab");
    CHECK(result.exitCode == 1);
    CHECK_MESSAGE(Contains(result.err, Argument(target) + ": cannot be written: "), result.err);
    CHECK(Lines(result.err) == 1);
    CHECK(ReadFile(target) == "previous");
    CHECK(fs::status(target).permissions() ==
          (fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read));
    CHECK(dir.Entries() == std::vector<std::string>{"out.txt"});
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add); // to be removed
}

// A reader that has seen enough closes its end of the pipe, and varnelo-cli
// ends as any tool there ends then, without a word.
TEST_CASE("a reader that closes early ends varnelo-cli quietly")
{
    const test::TemporaryDirectory dir;
    WriteFile(dir / "big", MixedText(3000000));
    test::ProcessOptions options;
    options.closeOutputAfter = 10;
    const ProcessResult result = test::RunProcess(Cli(), {Argument(dir / "big")}, options);
    CAPTURE(result.exitCode);
    CAPTURE(result.signal);
    CHECK_FALSE(result.timedOut);
    CHECK(test::EndedByClosedReader(result));
    CHECK(result.out.size() == 10);
    CHECK(result.err == "");
}

TEST_CASE("--version and --help")
{
    const ProcessResult version = RunCli({"--version"});
    CHECK(version.exitCode == 0);
    CHECK(Replaced(version.out, "\n", "") == "varnelo-cli " VARNELO_PROJECT_VERSION);
    const ProcessResult help = RunCli({"-h"});
    CHECK(help.exitCode == 0);
    for (const std::string option :
         {"--kind", "--keep-lines", "--seed", "--restore", "--output", "--unit"}) {
        CAPTURE(option);
        CHECK(Contains(help.out, option));
    }
}

// --seed is a decimal number from 0 to 2^64 - 1, written with digits only;
// leading zeros change nothing. Anything else is refused, never wrapped,
// clamped or read in another base.
TEST_CASE("--seed takes decimal digits only")
{
    struct Row {
        std::string name;
        std::string seed;
        std::optional<std::uint64_t> value; // none: refused
    };
    const Row rows[] = {
        {"zero", "0", 0},
        {"a small number", "5", 5},
        {"leading zeros", "007", 7},
        {"leading zero is not octal", "010", 10},
        {"the largest", "18446744073709551615", 18446744073709551615ULL},
        {"one past the largest", "18446744073709551616", std::nullopt},
        {"far past the largest", "99999999999999999999999", std::nullopt},
        {"negative", "-1", std::nullopt},
        {"negative zero", "-0", std::nullopt},
        {"plus sign", "+5", std::nullopt},
        {"hexadecimal", "0x10", std::nullopt},
        {"exponent", "1e3", std::nullopt},
        {"empty", "", std::nullopt},
        {"leading space", " 5", std::nullopt},
        {"trailing space", "5 ", std::nullopt},
        {"letters", "abc", std::nullopt},
        {"fullwidth digit", Utf8(u"\uFF15"), std::nullopt},
    };
    const std::string input = "seeded";
    for (const Row &row : rows) {
        CAPTURE(row.name);
        for (const Arguments &arguments :
             {Arguments{"--seed", row.seed}, Arguments{"--seed=" + row.seed}}) {
            const std::string command = Joined(arguments);
            CAPTURE(command);
            const ProcessResult result = RunCli(arguments, input);
            if (row.value) {
                CHECK(result.exitCode == 0);
                CHECK(result.err == "");
                CHECK(result.out == Reference(input, TSuffixKind::skDigit, *row.value));
            } else {
                CHECK(result.exitCode == 2);
                CHECK(result.out == "");
                // "--seed=" with nothing after it is refused by the option parser itself.
                const std::string message =
                    arguments.size() == 1 && row.seed.empty()
                        ? "--seed"
                        : "--seed: \"" + row.seed + "\" is not a decimal number";
                CHECK_MESSAGE(Contains(result.err, message), result.err);
                CHECK(Lines(result.err) == 1);
            }
        }
    }
}

// A program started without standard input must not take the input from a
// file of its own: -o's temporary file would otherwise be read as the input
// and the target replaced by nothing. Reading the missing input is an error;
// a run that does not read it goes on.
TEST_CASE("no standard input")
{
    struct Row {
        std::string name;
        Arguments arguments; // <target> and <input> stand for those paths
        int status;
        std::string content; // the target's afterwards
        std::string message;
    };
    const Row rows[] = {
        {"-o, reading standard input", {"-o", "<target>"}, 1, "keep\n", "standard input: "},
        {"-o, reading - ", {"-o", "<target>", "-"}, 1, "keep\n", "standard input: "},
        {"-o, after a file", {"-o", "<target>", "<input>", "-"}, 1, "keep\n", "standard input: "},
        {"-o, reading a file only",
         {"--seed", "8", "-o", "<target>", "<input>"},
         0,
         Reference("ab", TSuffixKind::skDigit, 8),
         ""},
        {"to standard output", {}, 1, "keep\n", "standard input: "},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const test::TemporaryDirectory dir;
        WriteFile(dir / "out.txt", "keep\n");
        WriteFile(dir / "in.txt", "ab");
        Arguments arguments = row.arguments;
        for (std::string &argument : arguments) {
            if (argument == "<target>")
                argument = Argument(dir / "out.txt");
            else if (argument == "<input>")
                argument = Argument(dir / "in.txt");
        }
        test::ProcessOptions options;
        options.closedStandardInput = true;
        const ProcessResult result = test::RunProcess(Cli(), arguments, options);
        CHECK_FALSE(result.crashed);
        CHECK(result.exitCode == row.status);
        CHECK(ReadFile(dir / "out.txt") == row.content);
        CHECK(dir.Entries() == std::vector<std::string>{"in.txt", "out.txt"});
        if (row.status == 0) {
            CHECK(result.err == "");
        } else {
            CHECK(result.out == "");
            CHECK_MESSAGE(Contains(result.err, row.message), result.err);
            CHECK(Lines(result.err) == 1);
        }
    }
}

// A message that quotes the input or names a file shows a control character
// as U+XXXX, never raw: the terminal would act on it (ESC starts an escape
// sequence, and 0x9B is one on its own).
TEST_CASE("messages show control characters as U+XXXX")
{
    struct Row {
        std::string name;
        Arguments arguments;
        std::string input;
        std::string shown;
    };
    const Row rows[] = {
        {"escape", {"--restore"}, "a\x1B[2J", "\"U+001B\" is not a filler"},
        {"tab", {"--restore"}, "a\t", "\"U+0009\" is not a filler"},
        {"delete", {"--restore"}, "a\x7F", "\"U+007F\" is not a filler"},
        {"C1 control", {"--restore"}, "a\xC2\x9B", "\"U+009B\" is not a filler"},
        {"first C1 control", {"--restore"}, "a\xC2\x80", "\"U+0080\" is not a filler"},
        {"a character after the controls stays", {"--restore"}, "a\xC2\xA0", "\"\xC2\xA0\""},
        {"a file name",
         {"missing\x1B]0;title\x07\n.txt"},
         "",
         "missingU+001B]0;titleU+0007U+000A.txt: "},
        {"an unknown kind", {"-k", "\x1B[31m"}, "", "U+001B[31m"},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const ProcessResult result = RunCli(row.arguments, row.input);
        CHECK(result.exitCode != 0);
        CHECK_MESSAGE(Contains(result.err, row.shown), result.err);
        CHECK(Lines(result.err) == 1);
        const std::string message = result.err.substr(0, result.err.size() - 1);
        const bool raw = std::any_of(message.begin(), message.end(), [](char byte) {
            const auto code = static_cast<unsigned char>(byte);
            return code < 0x20 || code == 0x7F;
        });
        CHECK_FALSE(raw);
        CHECK_FALSE(Contains(message, "\xC2\x9B"));
        CHECK_FALSE(Contains(message, "\xC2\x80"));
    }
}
