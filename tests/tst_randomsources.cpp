// The random sources: exact alphabets, every symbol reached, uniformity,
// reproducible seeding and fresh seeds in every run.
#include "interleave/Interleave.h"
#include "interleave/RandomSources.h"
#include "tests/RandomStatistics.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DoctestStrings.h"
#include "tests/support/ThisProgram.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>

using namespace varnelo;

namespace {

struct AlphabetRow {
    std::string name;
    TSuffixKind kind;
    std::u16string alphabet;
};

const AlphabetRow kAlphabetRows[] = {
    {"digit", TSuffixKind::skDigit, u"0123456789"},
    {"lower", TSuffixKind::skLowerLetter, u"abcdefghijklmnopqrstuvwxyz"},
    {"upper", TSuffixKind::skUpperLetter, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {"digit or letter", TSuffixKind::skDigitOrLetter, u"1234567890abcdefghijklmnopqrstuvwxyz"},
};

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
    DrawFillers(kind, fillers.data(), count);
    return fillers;
}

bool Contains(const std::u16string &alphabet, char16_t unit)
{
    return alphabet.find(unit) != std::u16string::npos;
}

} // namespace

// Every filler is one character of the alphabet, and every character occurs.
TEST_CASE("alphabets")
{
    for (const AlphabetRow &row : kAlphabetRows) {
        CAPTURE(row.name);
        CHECK(std::u16string(FillerAlphabet(row.kind)) == row.alphabet);

        SeedRandom(20261215);
        std::set<char16_t> seen;
        for (int i = 0; i < 5000; ++i) {
            const std::u16string filler = RandomSuffix(row.kind);
            REQUIRE(filler.size() == 1);
            REQUIRE_MESSAGE(Contains(row.alphabet, filler[0]), filler);
            seen.insert(filler[0]);
        }
        CHECK(seen.size() == row.alphabet.size());
    }
}

TEST_CASE("the named sources match their kind")
{
    struct Row {
        std::string name;
        std::u16string (*source)();
        std::u16string alphabet;
    };
    const Row rows[] = {
        {"RandomLowerLetter", RandomLowerLetter, u"abcdefghijklmnopqrstuvwxyz"},
        {"RandomUpperLetter", RandomUpperLetter, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"RandomDigitOrLetter", RandomDigitOrLetter, u"1234567890abcdefghijklmnopqrstuvwxyz"},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        SeedRandom(7);
        std::set<char16_t> seen;
        for (int i = 0; i < 3000; ++i) {
            const std::u16string filler = row.source();
            REQUIRE(filler.size() == std::size_t{1});
            REQUIRE(Contains(row.alphabet, filler[0]));
            seen.insert(filler[0]);
        }
        CHECK(seen.size() == row.alphabet.size());
    }
}

// Single fillers and pairs of neighbouring fillers (which share a 64-bit draw)
// from the generation loop are uniform within a 0.1 % chi-square bound.
TEST_CASE("fillers are uniform")
{
    for (const AlphabetRow &row : kAlphabetRows) {
        CAPTURE(row.name);
        const std::size_t symbols = row.alphabet.size();
        SeedRandom(424242);
        const std::u16string fillers = FillersOf(InterleaveText(LongText(600000), row.kind));
        std::vector<long> singles(symbols), pairs(symbols * symbols);
        for (std::size_t i = 0; i < fillers.size(); ++i) {
            const std::size_t index = row.alphabet.find(fillers[i]);
            REQUIRE(index < symbols);
            ++singles[index];
            if (i % 2 == 1)
                ++pairs[row.alphabet.find(fillers[i - 1]) * symbols + index];
        }
        const double single = test::ChiSquare(singles);
        const double pair = test::ChiSquare(pairs);
        CHECK(single < test::ChiSquareBound(static_cast<int>(symbols) - 1));
        CHECK(pair < test::ChiSquareBound(static_cast<int>(symbols * symbols) - 1));
    }
}

// Every value of a small range is reached and nothing outside it.
TEST_CASE("RandomInRange")
{
    struct Row {
        std::string name;
        int from, to, low, high;
    };
    const Row rows[] = {
        {"digits", 0, 9, 0, 9},
        {"small range across zero", -3, 3, -3, 3},
        {"single value", 7, 7, 7, 7},
        {"single minimum", INT_MIN, INT_MIN, INT_MIN, INT_MIN},
        {"reversed bounds", 4, -4, -4, 4},
        {"top of the range", INT_MAX - 2, INT_MAX, INT_MAX - 2, INT_MAX},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        SeedRandom(99);
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int value = RandomInRange(row.from, row.to);
            REQUIRE((value >= row.low && value <= row.high));
            seen.insert(value);
        }
        CHECK(seen.size() == static_cast<std::size_t>(row.high - row.low + 1));
    }
}

// The full 32-bit range: no overflow, and both signs and all 32 bits vary.
TEST_CASE("RandomInRange covers the full range")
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
    CHECK(ones == 0xffffffffu);
    CHECK(zeros == 0xffffffffu);
    CHECK(test::ChiSquare(buckets) < test::ChiSquareBound(15));
}

// Pinned outputs: a change to the generator or the batching shows up here.
TEST_CASE("golden outputs")
{
    struct Row {
        std::string name;
        TSuffixKind kind;
        std::u16string expected;
    };
    const Row rows[] = {
        {"digit", TSuffixKind::skDigit, u"你9好8，0a8b6c1d8e3f9g1h5i5j3k9l6m0n6o0p1q0"},
        {"lower", TSuffixKind::skLowerLetter, u"你y好w，caubrccdvejfzgehniojikzlrmanrobpeqa"},
        {"upper", TSuffixKind::skUpperLetter, u"你Y好W，CaUbRcCdVeJfZgEhNiOjIkZlRmAnRoBpEqA"},
        {"digit or letter", TSuffixKind::skDigitOrLetter,
         u"你x好v，4asboc5dtedfzg7hiijjbkzlnm1noo2p7q1"},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        SeedRandom(1);
        CHECK(InterleaveText(u"你好，abcdefghijklmnopq", row.kind) == row.expected);
    }
}

TEST_CASE("the same seed gives the same fillers")
{
    const std::u16string text = LongText(1000);
    SeedRandom(123);
    const std::u16string first = InterleaveText(text, TSuffixKind::skDigitOrLetter);
    const std::int32_t firstNumber = RandomInRange(INT_MIN, INT_MAX);
    SeedRandom(123);
    CHECK((InterleaveText(text, TSuffixKind::skDigitOrLetter) == first));
    CHECK(RandomInRange(INT_MIN, INT_MAX) == firstNumber);
    SeedRandom(124);
    CHECK((InterleaveText(text, TSuffixKind::skDigitOrLetter) != first));
}

// Interleaving a text piece by piece gives the whole text's result, at every
// split between characters, even across a batch of fillers.
TEST_CASE("splitting the text keeps the fillers")
{
    const std::u16string text =
        u"ab\r\ncd你好\U0001F600\t x\ry\nz，\U00020000末尾\r\n一二三四五六七八九十";
    for (const AlphabetRow &row : kAlphabetRows) {
        CAPTURE(row.name);
        SeedRandom(31337);
        const std::u16string whole = InterleaveText(text, row.kind);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            const bool insidePair = cut > 0 && cut < text.size() &&
                                    ((text[cut - 1] == u'\r' && text[cut] == u'\n') ||
                                     (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF));
            if (insidePair)
                continue;
            CAPTURE(cut);
            SeedRandom(31337);
            const std::u16string_view view(text);
            std::u16string pieces = InterleaveText(view.substr(0, cut), row.kind);
            pieces += InterleaveText(view.substr(cut), row.kind);
            CHECK(pieces == whole);
        }
    }
}

// A text gives the same fillers whole as in pieces. Single characters go
// through the one-by-one path and long runs through the eight-at-a-time path,
// which must take the same words, rejected ones included (about one in 4,000);
// a text of 2^22 units and more is shared between two threads, whether or not
// its first part holds units that change the count of fillers (a CR LF, a
// pair); and the generator goes on from the same word afterwards.
TEST_CASE("the whole text equals the same text in pieces")
{
    struct Row {
        std::string name;
        TSuffixKind kind;
        std::size_t units;
        std::size_t piece;
        int specialAt; // where a CR LF and an emoji go, in tenths of the text; -1: emoji throughout
    };
    const Row rows[] = {
        {"one character at a time, digits", TSuffixKind::skDigit, 100000, 1, -1},
        {"one character at a time, lower", TSuffixKind::skLowerLetter, 100000, 1, -1},
        {"one character at a time, upper", TSuffixKind::skUpperLetter, 100000, 1, -1},
        {"one character at a time, digits or letters", TSuffixKind::skDigitOrLetter, 100000, 1, -1},
        {"two threads, plain, digits", TSuffixKind::skDigit, 4500000, 65536, -2},
        {"two threads, plain, digits or letters", TSuffixKind::skDigitOrLetter, 4500000, 65536, -2},
        {"two threads, care in the first half", TSuffixKind::skLowerLetter, 4500000, 65536, 2},
        {"two threads, care in the second half", TSuffixKind::skUpperLetter, 4500000, 65536, 8},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        std::u16string text = LongText(row.units);
        if (row.specialAt == -1) {
            for (std::size_t at = 997; at < text.size(); at += 4099)
                text.replace(at, 2, u"\U0001F600");
        } else if (row.specialAt >= 0) {
            const std::size_t at = text.size() / 10 * static_cast<std::size_t>(row.specialAt);
            text.replace(at, 4, u"\r\n\U0001F600");
            text.replace(at + 1001, 2, u"\U00020000");
        }
        SeedRandom(8128);
        const std::u16string whole = InterleaveText(text, row.kind);
        const std::u16string afterWhole = DrawnFillers(row.kind, 100);
        SeedRandom(8128);
        std::u16string pieces;
        for (std::size_t at = 0; at < text.size();) {
            // A piece never ends inside a CR LF pair or a surrogate pair.
            std::size_t end = std::min(text.size(), at + row.piece);
            while (end < text.size() &&
                   (text[end - 1] == u'\r' || (text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF)))
                ++end;
            pieces += InterleaveText(std::u16string_view(text).substr(at, end - at), row.kind);
            at = end;
        }
        CHECK(whole.size() == pieces.size());
        CHECK((whole == pieces));
        CHECK(DrawnFillers(row.kind, 100) == afterWhole);
    }
}

// DrawFillers takes the same words as one RandomSuffix call after another.
TEST_CASE("bulk draws equal single draws")
{
    for (const AlphabetRow &row : kAlphabetRows) {
        CAPTURE(row.name);
        SeedRandom(1618);
        RandomSuffix(row.kind); // start in the middle of a draw
        std::u16string bulk(40003, u'\0');
        DrawFillers(row.kind, bulk.data(), bulk.size());
        SeedRandom(1618);
        RandomSuffix(row.kind);
        std::u16string single;
        for (std::size_t i = 0; i < bulk.size(); ++i)
            single += RandomSuffix(row.kind);
        CHECK((bulk == single));
    }
}

// Two runs of a small program without a seed draw different fillers.
TEST_CASE("separate runs draw different fillers")
{
    const std::string program = test::ProgramBesideThisOne(VARNELO_PRINT_FILLERS);
    test::ProcessOptions options;
    options.timeoutMs = 30000;
    const test::ProcessResult first = test::RunProcess(program, {}, options);
    const test::ProcessResult second = test::RunProcess(program, {}, options);
    CHECK(first.exitCode == 0);
    CHECK(second.exitCode == 0);
    CHECK(first.out.size() == 128);
    CHECK(second.out.size() == 128);
    CHECK(first.out != second.out);
}
