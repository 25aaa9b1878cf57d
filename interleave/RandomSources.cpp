#include "interleave/RandomSources.h"

#include "interleave/FillerStream.h"

#include <array>
#include <chrono>
#include <random>
#include <utility>

namespace varnelo {
namespace detail {
namespace {

constexpr std::uint64_t Power(std::uint64_t base, unsigned exponent)
{
    std::uint64_t result = 1;
    while (exponent-- > 0)
        result *= base;
    return result;
}

constexpr std::u16string_view kDigits = u"0123456789";
constexpr std::u16string_view kLower = u"abcdefghijklmnopqrstuvwxyz";
constexpr std::u16string_view kUpper = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::u16string_view kDigitOrLetter = u"1234567890abcdefghijklmnopqrstuvwxyz";

template <std::size_t N>
constexpr std::array<std::uint32_t, N * N> MakePairs(std::u16string_view alphabet)
{
    std::array<std::uint32_t, N * N> pairs{};
    for (std::size_t first = 0; first < N; ++first)
        for (std::size_t second = 0; second < N; ++second)
            pairs[first * N + second] = alphabet[first] | std::uint32_t{alphabet[second]} << 16;
    return pairs;
}

constexpr auto kDigitPairs = MakePairs<10>(kDigits);
constexpr auto kLowerPairs = MakePairs<26>(kLower);
constexpr auto kUpperPairs = MakePairs<26>(kUpper);
constexpr auto kDigitOrLetterPairs = MakePairs<36>(kDigitOrLetter);

constexpr KindTable MakeTable(std::u16string_view alphabet, const std::uint32_t *pairs,
                              unsigned batchLength)
{
    const std::uint64_t span = Power(alphabet.size(), batchLength);
    return {alphabet.data(), pairs, alphabet.size(), batchLength, span, (0 - span) % span};
}

// Batch lengths are even and keep n^k below 2^56, so that fillers go in pairs
// and a batch is rejected less than once in 256 draws.
constexpr KindTable kTables[] = {
    MakeTable(kDigits, kDigitPairs.data(), 16),
    MakeTable(kLower, kLowerPairs.data(), 10),
    MakeTable(kUpper, kUpperPairs.data(), 10),
    MakeTable(kDigitOrLetter, kDigitOrLetterPairs.data(), 10),
};
static_assert(kTables[0].batchSpan < (1ULL << 56) && kTables[1].batchSpan < (1ULL << 56) &&
              kTables[2].batchSpan < (1ULL << 56) && kTables[3].batchSpan < (1ULL << 56));

std::uint64_t SplitMix(std::uint64_t value)
{
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// Clock and OS entropy mixed, so that two runs started at once still differ.
std::uint64_t StartupSeed()
{
    std::uint64_t seed = SplitMix(static_cast<std::uint64_t>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    seed = SplitMix(seed ^ static_cast<std::uint64_t>(
                               std::chrono::steady_clock::now().time_since_epoch().count()));
    try {
        std::random_device device;
        seed = SplitMix(seed ^ ((static_cast<std::uint64_t>(device()) << 32) | device()));
    } catch (...) {
        // No entropy source: the clocks alone still differ between runs.
    }
    return seed;
}

} // namespace

const KindTable &TableFor(TSuffixKind kind)
{
    switch (kind) {
    case TSuffixKind::skLowerLetter:
        return kTables[1];
    case TSuffixKind::skUpperLetter:
        return kTables[2];
    case TSuffixKind::skDigitOrLetter:
        return kTables[3];
    case TSuffixKind::skDigit:
        break;
    }
    return kTables[0]; // also any value outside the enumeration
}

FillerStream &ProcessGenerator()
{
    static FillerStream generator(StartupSeed());
    return generator;
}

} // namespace detail

std::int32_t RandomInRange(std::int32_t From, std::int32_t To)
{
    if (From > To)
        std::swap(From, To);
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(To) - From) + 1;
    return static_cast<std::int32_t>(From + static_cast<std::int64_t>(detail::ProcessGenerator().Below(span)));
}

std::u16string RandomSuffix(TSuffixKind Kind)
{
    return std::u16string(1, detail::ProcessGenerator().Filler(detail::TableFor(Kind)));
}

std::u16string RandomLowerLetter()
{
    return RandomSuffix(TSuffixKind::skLowerLetter);
}

std::u16string RandomUpperLetter()
{
    return RandomSuffix(TSuffixKind::skUpperLetter);
}

std::u16string RandomDigitOrLetter()
{
    return RandomSuffix(TSuffixKind::skDigitOrLetter);
}

std::u16string_view SuffixAlphabet(TSuffixKind Kind)
{
    const detail::KindTable &table = detail::TableFor(Kind);
    return {table.alphabet, table.size};
}

void SeedRandom(std::uint64_t Seed)
{
    detail::ProcessGenerator().Reseed(Seed);
}

} // namespace varnelo
