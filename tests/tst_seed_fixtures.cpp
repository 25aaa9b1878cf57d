// The bytes a seed gives are a promise to users: the output recorded in
// tests/data/seed_fixtures.txt for every seed, filler kind, unit and text of
// tests/SeedTexts.h, from varnelo-cli (generate, --keep-lines, --restore, and
// what it says about bad input) and from the window's GenerateText, must come
// out again, here and under Wine.
//
// To record the table afresh (only when the bytes are meant to change, which
// they are not): VARNELO_RECORD_SEED_FIXTURES=path tst_seed_fixtures writes it
// to path.
#include "interleave/GenerateText.h"
#include "tests/SeedTexts.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EmbeddedFile.h"
#include "tests/support/Emulator.h"
#include "tests/support/TextFiles.h"
#include "tests/support/ThisProgram.h"
#include "tests/support/Unicode.h"

#include <doctest/doctest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace varnelo;
using Arguments = std::vector<std::string>;

namespace {

constexpr std::uint64_t kSeeds[] = {1, 12345, 18446744073709551615u};
constexpr std::uint64_t kRestoreSeed = 12345;

struct KindName {
    TSuffixKind kind;
    const char *name; // as varnelo-cli's -k takes it
};
constexpr KindName kKinds[] = {{TSuffixKind::skDigit, "digit"},
                               {TSuffixKind::skLowerLetter, "lower"},
                               {TSuffixKind::skUpperLetter, "upper"},
                               {TSuffixKind::skDigitOrLetter, "mixed"}};

struct UnitName {
    TTextUnit unit;
    const char *name; // as varnelo-cli's --unit takes it
};
constexpr UnitName kUnits[] = {{TTextUnit::tuGrapheme, "grapheme"},
                               {TTextUnit::tuCodePoint, "code-point"}};

// Short outputs are kept whole, as hexadecimal, so that a difference can be
// read; longer ones as their length and 64-bit FNV-1a hash. The window's
// UTF-16 units count as their little-endian bytes, as the window holds them;
// they are hashed where they lie, in plain loops that stay quick in the debug
// build, since some outputs run to megabytes.
std::string HashDigest(std::size_t size, std::uint64_t hash)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "fnv:%zu:%016llx", size,
                  static_cast<unsigned long long>(hash));
    return buffer;
}

std::string Digest(std::string_view bytes)
{
    if (bytes.size() <= 48) {
        std::string hex = "hex:";
        char buffer[4];
        for (const char byte : bytes) {
            std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(byte));
            hex += buffer;
        }
        return hex;
    }
    std::uint64_t hash = 0xcbf29ce484222325u;
    const auto *byte = reinterpret_cast<const unsigned char *>(bytes.data());
    for (const auto *end = byte + bytes.size(); byte != end; ++byte)
        hash = (hash ^ *byte) * 0x100000001b3u;
    return HashDigest(bytes.size(), hash);
}

std::string Digest(std::u16string_view units)
{
    if (units.size() <= 24) {
        std::string bytes;
        for (const char16_t unit : units) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        return Digest(bytes);
    }
    std::uint64_t hash = 0xcbf29ce484222325u;
    const char16_t *unit = units.data();
    for (const char16_t *end = unit + units.size(); unit != end; ++unit) {
        hash = (hash ^ (*unit & 0xFFu)) * 0x100000001b3u;
        hash = (hash ^ (*unit >> 8)) * 0x100000001b3u;
    }
    return HashDigest(units.size() * 2, hash);
}

const std::string &Cli()
{
    static const std::string path = test::ProgramBesideThisOne(VARNELO_CLI);
    return path;
}

test::ProcessResult RunCli(const Arguments &arguments, const std::string &input)
{
    test::ProcessOptions options;
    options.input = input;
    return test::RunProcess(Cli(), arguments, options);
}

// What a run of varnelo-cli gave, as one fixture value: its status, its
// output and, as text on the line's end, what it said (line ends as \n).
std::string Outcome(const test::ProcessResult &result)
{
    if (result.crashed || result.timedOut)
        return "crashed";
    std::string said;
    for (std::size_t at = 0; at < result.err.size(); ++at) {
        if (result.err.compare(at, 2, "\r\n") == 0)
            continue;
        said += result.err[at] == '\n' ? std::string("\\n") : std::string(1, result.err[at]);
    }
    return "exit:" + std::to_string(result.exitCode) + " out=" + Digest(result.out) +
           " err=" + said;
}

// The recorded table: key, then value.
std::map<std::string, std::string> Recorded()
{
    const auto file = test::EmbeddedFile("seed_fixtures.txt");
    std::map<std::string, std::string> rows;
    for (const std::string_view line :
         test::SplitLines({reinterpret_cast<const char *>(file.data()), file.size()})) {
        const std::size_t split = line.find(" = ");
        if (line.empty() || line[0] == '#' || split == std::string_view::npos)
            continue;
        rows.emplace(line.substr(0, split), line.substr(split + 3));
    }
    return rows;
}

// Checks each row against the recorded table, or records it.
class Table {
public:
    void Row(const std::string &key, const std::string &value)
    {
        lines_ += key + " = " + value + "\n";
        if (recording_)
            return;
        CAPTURE(key);
        const auto found = recorded_.find(key);
        REQUIRE(found != recorded_.end());
        CHECK(value == found->second);
    }

    ~Table()
    {
        if (!recording_)
            return;
        std::ofstream file(recording_, std::ios::binary | std::ios::app);
        file << lines_;
    }

private:
    const char *recording_ = std::getenv("VARNELO_RECORD_SEED_FIXTURES");
    std::map<std::string, std::string> recorded_ = Recorded();
    std::string lines_;
};

} // namespace

TEST_CASE("varnelo-cli gives the recorded bytes for every seed, kind, unit and text")
{
    // Under an emulator each program start costs a fifth of a second: the
    // command line there runs one seed, and the core below runs them all.
    const std::span<const std::uint64_t> seeds =
        test::UnderEmulator() ? std::span<const std::uint64_t>(&kRestoreSeed, 1)
                              : std::span<const std::uint64_t>(kSeeds);
    Table table;
    for (const test::SeedText &text : test::SeedTexts()) {
        for (const UnitName &unit : kUnits) {
            for (const KindName &kind : kKinds) {
                std::string restoreInput;
                for (const std::uint64_t seed : seeds) {
                    const test::ProcessResult result = RunCli(
                        {"--seed", std::to_string(seed), "-k", kind.name, "--unit", unit.name},
                        text.utf8);
                    table.Row("cli " + text.name + " " + kind.name + " " + unit.name + " " +
                                  std::to_string(seed),
                              Outcome(result));
                    if (seed == kRestoreSeed)
                        restoreInput = result.out;
                }
                if (!text.valid)
                    continue;
                table.Row("restore " + text.name + " " + kind.name + " " + unit.name,
                          Outcome(RunCli({"--restore", "-k", kind.name, "--unit", unit.name},
                                         restoreInput)));
            }
            const test::ProcessResult kept = RunCli(
                {"--seed", std::to_string(kRestoreSeed), "--keep-lines", "--unit", unit.name},
                text.utf8);
            table.Row("keep-lines " + text.name + " digit " + unit.name + " " +
                          std::to_string(kRestoreSeed),
                      Outcome(kept));
            if (text.valid)
                table.Row(
                    "restore-keep-lines " + text.name + " digit " + unit.name,
                    Outcome(RunCli({"--restore", "--keep-lines", "--unit", unit.name}, kept.out)));
        }
    }
}

// The window's UTF-16 path, on the same texts (those the command line takes,
// and a lone surrogate, which only UTF-16 can hold), and on one long enough
// for the core's two threads.
TEST_CASE("GenerateText gives the recorded units for every seed, kind, unit and text")
{
    std::vector<test::SeedText> texts;
    for (test::SeedText &text : test::SeedTexts())
        if (text.valid)
            texts.push_back(std::move(text));
    Table table;
    const auto row = [&](const std::string &name, std::u16string_view input,
                         std::span<const std::uint64_t> seeds) {
        for (const UnitName &unit : kUnits)
            for (const KindName &kind : kKinds)
                for (const std::uint64_t seed : seeds) {
                    SeedRandom(seed);
                    table.Row("window " + name + " " + kind.name + " " + unit.name + " " +
                                  std::to_string(seed),
                              Digest(GenerateText(input, kind.kind, unit.unit)));
                }
    };
    for (const test::SeedText &text : texts)
        row(text.name, test::Utf16(text.utf8), kSeeds);
    row("lone-surrogates",
        u"a\xD800"
        u"b\xDC00\xDC00\xD83D"
        u"\r\n\xDE00\xD83D",
        kSeeds);
    // Over 4 M units: the core splits it between two threads.
    const std::u16string everyOffset = test::Utf16(test::EveryOffsetText());
    std::u16string large;
    while (large.size() < (std::size_t{9} << 19))
        large += everyOffset;
    const std::uint64_t seed[] = {kRestoreSeed};
    row("two-threads", large, seed);
    // Plain characters up to the cut, where the second thread's work is
    // kept, and an emoji sequence and a CR LF well after it.
    std::u16string plain;
    for (std::size_t i = 0; plain.size() < (std::size_t{9} << 19); ++i)
        plain += i % 3 == 0 ? static_cast<char16_t>(0x4F60 + i % 50)
                            : static_cast<char16_t>(u'a' + i % 26);
    plain.insert(plain.size() - 1000, u"\r\n\U0001F44D\U0001F3FB\u0301");
    row("two-threads-plain", plain, seed);
}
