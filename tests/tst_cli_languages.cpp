// varnelo-cli in Chinese and in English, as a real process: the user's
// settings choose the language of --help and of every message (the locale's
// variables on Linux, the interface language on Windows, which Wine takes from
// the same variables), while the output, the exit statuses and the offsets in
// the messages stay the same in every language. Runs under
// tests/with_chinese_locale.sh, which provides the Chinese locale.
#include "interleave/Interleave.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DoctestSkip.h"
#include "tests/support/DoctestStrings.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TextFiles.h"
#include "tests/support/ThisProgram.h"
#include "tests/support/Unicode.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace varnelo;
using test::ProcessResult;
using Arguments = std::vector<std::string>;
using Environment = std::vector<std::pair<std::string, std::string>>;

namespace {

const std::string &Cli()
{
    static const std::string path = test::ProgramBesideThisOne(VARNELO_CLI);
    return path;
}

bool Contains(const std::string &text, const std::string &piece)
{
    return text.find(piece) != std::string::npos;
}

std::size_t Lines(const std::string &text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The numbers a message holds (offsets, limits), in order of size: the same in
// every language, wherever its words put them.
std::vector<std::string> Numbers(const std::string &text)
{
    std::vector<std::string> numbers;
    for (std::size_t at = text.find_first_of("0123456789"); at != std::string::npos;) {
        const std::size_t end = std::min(text.find_first_not_of("0123456789", at), text.size());
        numbers.push_back(text.substr(at, end - at));
        at = text.find_first_of("0123456789", end);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The locale's variables as a user sets them; any not named is set empty, which
// both gettext and Wine take as unset, so that the environment the tests run
// in plays no part.
Environment Settings(const Environment &named)
{
    Environment settings = {{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}};
    for (const auto &[name, value] : named) {
        for (auto &setting : settings) {
            if (setting.first == name)
                setting.second = value;
        }
    }
    // The folder of a Chinese locale made for the test, where the system has none.
    if (const char *made = std::getenv("VARNELO_CHINESE_LOCPATH"); made && *made)
        settings.emplace_back("LOCPATH", made);
    return settings;
}

ProcessResult RunCli(const Arguments &arguments, const Environment &settings,
                     const std::string &input = {})
{
    test::ProcessOptions options;
    options.input = input;
    options.environment = settings;
    return test::RunProcess(Cli(), arguments, options);
}

struct Language {
    std::string name;
    Environment settings;
    bool chinese;
};

// On Linux every program reads the locale's variables afresh, so one test
// process tries each way of setting them. Under Wine a program takes its
// interface language from the program that started it, whatever the
// environment it is given, and the first one took it from the Unix locale:
// there this whole test runs in Chinese (with_chinese_locale.sh
// --whole-process), and tst_cli runs the program in English.
#ifdef _WIN32
constexpr bool kLanguagePerProcess = false;
#else
constexpr bool kLanguagePerProcess = true;
#endif

std::vector<Language> Languages()
{
    if (!kLanguagePerProcess)
        return {{"the interface language Wine took from LC_ALL=zh_CN.UTF-8", {}, true}};
    return {
        {"LANG=zh_CN.UTF-8", Settings({{"LANG", "zh_CN.UTF-8"}}), true},
        {"LC_ALL=zh_CN.UTF-8 over LANG=C", Settings({{"LC_ALL", "zh_CN.UTF-8"}, {"LANG", "C"}}),
         true},
        {"LC_MESSAGES=zh_CN.UTF-8 over LANG=C.UTF-8",
         Settings({{"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "C.UTF-8"}}), true},
        // gettext reads LANGUAGE before the locale, but not in the plain C locale.
        {"LANGUAGE=zh_CN over LANG=C.UTF-8", Settings({{"LANGUAGE", "zh_CN"}, {"LANG", "C.UTF-8"}}),
         true},
        {"LANGUAGE=zh_CN in the C locale", Settings({{"LANGUAGE", "zh_CN"}, {"LANG", "C"}}), false},
        {"LANG=C", Settings({{"LANG", "C"}}), false},
        {"LANG=C.UTF-8", Settings({{"LANG", "C.UTF-8"}}), false},
    };
}

const Environment kEnglish = Settings({{"LC_ALL", "C"}});

bool ChineseLocaleAtHand()
{
    if (std::getenv(kLanguagePerProcess ? "VARNELO_CHINESE_LOCALE" : "VARNELO_CHINESE_PROCESS"))
        return true;
    test::Skip(kLanguagePerProcess
                   ? "no Chinese locale: run through tests/with_chinese_locale.sh, which makes one"
                   : "not in Chinese: run through tests/with_chinese_locale.sh --whole-process");
    return false;
}

// What the window makes of text with the given seed: what the command line
// writes in every language.
std::string Reference(const std::string &utf8, TSuffixKind kind, std::uint64_t seed)
{
    SeedRandom(seed);
    return test::Utf8(InterleaveText(DropLineBreaks(test::Utf16(utf8)), kind));
}

std::string WithoutLineEnds(std::string text)
{
    std::erase(text, '\n');
    std::erase(text, '\r');
    return text;
}

} // namespace

// Every language gives the same output and status, and a message in its own
// words with the same numbers in it; where no Chinese applies, the English is
// word for word the C locale's.
TEST_CASE("messages in the user's language")
{
    if (!ChineseLocaleAtHand())
        return;
    const test::TemporaryDirectory dir;
    test::WriteFile(dir / "输入.txt", "你好");
    const std::string input = test::PathToUtf8(dir / "输入.txt");
    const std::string folder = test::PathToUtf8(dir.Path());

    struct Row {
        std::string name;
        Arguments arguments;
        std::string input;
        int status;
        std::string chinese; // in the Chinese message; empty for none
    };
    const std::string offset = "不是插入过填充字符的文本：在字符偏移量 ";
    const Row rows[] = {
        {"a seeded run", {"--seed", "7", "-k", "mixed", input}, "", 0, ""},
        {"--version", {"--version"}, "", 0, ""},
        {"an unknown option", {"--bogus"}, "", 2, "--bogus: 没有此选项（参见 varnelo-cli --help）"},
        {"an unknown kind", {"-k", "octal"}, "", 2, "--kind: “octal”不是填充字符的种类"},
        {"an unknown unit", {"--unit", "word"}, "", 2, "--unit: “word”不是有效的单位"},
        {"a missing value", {"--seed"}, "", 2, "--seed: 缺少参数值"},
        {"an option twice", {"-o", "a", "-o", "b"}, "", 2, "--output: 只能指定一次"},
        {"a value for a switch", {"--restore=abc"}, "", 2, "--restore: 此开关选项不接受参数值"},
        {"a bad seed",
         {"--seed", "abc"},
         "",
         2,
         "--seed: “abc”不是 0 到 18446744073709551615 之间的十进制数"},
        {"an empty -o", {"-o", ""}, "", 2, "-o: 空文件名不指向任何文件；- 表示标准输出"},
        {"invalid UTF-8", {}, "abc\xC3(def", 2, "标准输入: 字节偏移量 3 处的 UTF-8 编码无效"},
        {"invalid UTF-8 after a file",
         {"--seed", "5", input, "-"},
         "\xFF",
         2,
         "标准输入: 字节偏移量 0 处的 UTF-8 编码无效"},
        {"a character cut off",
         {"--seed", "3"},
         "abcd\xE4\xBD",
         2,
         "标准输入: 字节偏移量 4 处的 UTF-8 编码无效（文本在一个字符的中间结束）"},
        {"not a filler", {"--restore"}, "a1b!", 2, offset + "3 处，“!”不是填充字符"},
        {"no last filler", {"--restore"}, "a1b", 2, offset + "2 处，最后一个字符没有填充字符"},
        {"no filler before the line ends",
         {"--restore", "--keep-lines"},
         "a1b\nc2",
         2,
         offset + "2 处，该字符在行尾之前没有填充字符"},
        {"-o names a folder", {"-o", folder}, "ab", 1, folder + ": 是一个目录"},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        ProcessResult english;
        if (kLanguagePerProcess) {
            english = RunCli(row.arguments, kEnglish, row.input);
            CHECK(english.exitCode == row.status);
        }
        for (const Language &language : Languages()) {
            CAPTURE(language.name);
            const ProcessResult result = RunCli(row.arguments, language.settings, row.input);
            CHECK_FALSE(result.crashed);
            CHECK(result.exitCode == row.status);
            CHECK(Lines(result.err) == (row.chinese.empty() ? 0u : 1u));
            if (row.name == "a seeded run")
                CHECK(result.out == Reference("你好", TSuffixKind::skDigitOrLetter, 7));
            if (row.name == "--version")
                CHECK(WithoutLineEnds(result.out) == "varnelo-cli " VARNELO_PROJECT_VERSION);
            if (!kLanguagePerProcess) {
                if (row.chinese.empty())
                    CHECK(result.err == "");
                else
                    CHECK_MESSAGE(Contains(result.err, "varnelo-cli: " + row.chinese), result.err);
                continue;
            }
            CHECK(result.out == english.out);
            if (!language.chinese || row.chinese.empty()) {
                CHECK(result.err == english.err);
                continue;
            }
            CHECK_MESSAGE(Contains(result.err, "varnelo-cli: " + row.chinese), result.err);
            CHECK(result.err != english.err);
            CHECK(Numbers(result.err) == Numbers(english.err));
        }
    }
}

// --help in Chinese names every option, with the parser's own words translated
// too; it has the English one's lines, in the same order, with the
// descriptions lined up by columns.
TEST_CASE("--help in Chinese")
{
    if (!ChineseLocaleAtHand())
        return;
    const ProcessResult chinese = RunCli(
        {"--help"}, kLanguagePerProcess ? Settings({{"LANG", "zh_CN.UTF-8"}}) : Environment{});
    REQUIRE(chinese.exitCode == 0);
    for (const std::string word : {"Usage", "OPTIONS", "Positionals", "Options", "TEXT", "Print",
                                   "Filler", "Seed", "Write", "Input", "Display"}) {
        CAPTURE(word);
        CHECK_FALSE(Contains(chinese.out, word));
    }
    CHECK(Contains(chinese.out, "用法: varnelo-cli [选项] [files...]"));
    CHECK(Contains(chinese.out, "\n选项:\n"));
    for (const std::string option : {"-h,--help", "-k,--kind", "--unit", "--keep-lines", "--seed",
                                     "--restore", "-o,--output", "--version"}) {
        CAPTURE(option);
        CHECK(Contains(chinese.out, "\n  " + option + " "));
    }
    if (!kLanguagePerProcess)
        return; // tst_cli runs the English --help under Wine

    const ProcessResult english = RunCli({"--help"}, kEnglish);
    REQUIRE(english.exitCode == 0);
    const std::vector<std::string_view> englishLines = test::SplitLines(english.out);
    const std::vector<std::string_view> chineseLines = test::SplitLines(chinese.out);
    REQUIRE(englishLines.size() == chineseLines.size());
    // An option's line starts as in English, and its description, where it
    // shares the line, starts in the same column: the text before it is ASCII
    // and Chinese, which takes two columns a character.
    for (std::size_t i = 0; i < englishLines.size(); ++i) {
        CAPTURE(englishLines[i]);
        CAPTURE(chineseLines[i]);
        const std::string_view line = englishLines[i];
        if (!line.starts_with("  -") && !line.starts_with("  files"))
            continue;
        CHECK(chineseLines[i].starts_with(line.substr(0, line.find(' ', 2))));
        const std::size_t gap = line.find("  ", 2);
        if (gap == std::string::npos)
            continue; // the description is on the next line
        const std::size_t englishColumn = line.find_first_not_of(' ', gap);
        const std::u16string chineseLine = test::Utf16(chineseLines[i]);
        const std::size_t chineseGap = chineseLine.find(u"  ", 2);
        REQUIRE(chineseGap != std::u16string::npos);
        const std::size_t start = chineseLine.find_first_not_of(u' ', chineseGap);
        std::size_t columns = 0;
        for (std::size_t at = 0; at < start; ++at)
            columns += chineseLine[at] < 0x80 ? 1 : 2;
        CHECK(columns == englishColumn);
    }
}
