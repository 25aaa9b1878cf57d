// The UTF-16 facts every text walker needs: which units are halves of a
// surrogate pair and how a pair makes one code point. A lone half is a code
// point of its own here, as everywhere in Varnelo.
#pragma once

#include <cstddef>
#include <string_view>

namespace varnelo {

constexpr bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
constexpr bool IsSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}
constexpr char32_t CombineSurrogates(char16_t high, char16_t low)
{
    return 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
}

// The code point starting at text[at] and the units it takes (1 or 2).
constexpr char32_t CodePointAt(std::u16string_view text, std::size_t at, std::size_t &length)
{
    const char16_t unit = text[at];
    if (IsHighSurrogate(unit) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
        length = 2;
        return CombineSurrogates(unit, text[at + 1]);
    }
    length = 1;
    return unit;
}

// True if a position lies between the two halves of a pair.
constexpr bool SplitsPair(std::u16string_view text, std::size_t at)
{
    return at > 0 && at < text.size() && IsLowSurrogate(text[at]) && IsHighSurrogate(text[at - 1]);
}

} // namespace varnelo
