// Fuzz target for the core's InterleaveText and its two-thread path: any
// UTF-16 text (lone surrogates, CR LF pairs cut anywhere, clusters of any
// length), split between two threads at any size and in slices of any length,
// gives exactly what one thread gives, and leaves the generator where one
// thread leaves it. By code point, every character of the text less its CR LF
// pairs comes back in order, each followed by one filler of the kind.
#include "interleave/Interleave.h"
#include "tests/support/Unicode.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace varnelo;

namespace {

bool IsHigh(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLow(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether interleaved is text's code points each followed by a filler of kind.
bool FollowsEveryCodePoint(std::u16string_view text, std::u16string_view interleaved,
                           TSuffixKind kind)
{
    const std::u16string_view alphabet = FillerAlphabet(kind);
    std::size_t at = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t units =
            IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1]) ? 2 : 1;
        if (interleaved.substr(at, units) != text.substr(i, units))
            return false;
        at += units;
        i += units - 1;
        if (at >= interleaved.size() || alphabet.find(interleaved[at]) == std::u16string_view::npos)
            return false;
        ++at;
    }
    return at == interleaved.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    // Two bytes of settings, then the text, two bytes a unit.
    const auto kind = static_cast<TSuffixKind>(data[0] % 4);
    const TTextUnit unit = (data[0] & 4) != 0 ? TTextUnit::tuCodePoint : TTextUnit::tuGrapheme;
    const std::size_t slice = 1 + data[1] % 64;
    std::u16string text;
    for (std::size_t i = 2; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    const std::uint64_t seed = size * 0x9E3779B97F4A7C15ULL;

    SeedRandom(seed);
    const std::u16string one = InterleaveText(text, kind, unit);
    const std::u16string oneNext = RandomSuffix(kind);

    SeedRandom(seed);
    std::u16string two(2 * text.size(), u'\0');
    two.resize(detail::InterleaveIntoOnTwoThreads(text, kind, two.data(), unit, slice));
    const std::u16string twoNext = RandomSuffix(kind);
    if (one != two || oneNext != twoNext)
        std::abort();

    if (unit == TTextUnit::tuCodePoint &&
        !FollowsEveryCodePoint(test::WithoutCrLf(text), one, kind))
        std::abort();
    return 0;
}
