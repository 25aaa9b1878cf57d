// What a reader takes for a line break, which "生成" drops: CR, LF (a CR LF
// pair being one break), U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR.
#pragma once

namespace varnelo {

inline constexpr char16_t kCarriageReturn = u'\r';
inline constexpr char16_t kLineFeed = u'\n';
inline constexpr char16_t kLineSeparator = u'\u2028';
inline constexpr char16_t kParagraphSeparator = u'\u2029';

constexpr bool IsLineBreak(char32_t code)
{
    return code == kCarriageReturn || code == kLineFeed || code == kLineSeparator ||
           code == kParagraphSeparator;
}

} // namespace varnelo
