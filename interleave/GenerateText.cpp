#include "interleave/GenerateText.h"

namespace varnelo {

std::size_t GenerateTextInto(char16_t *Text, std::size_t Size, TSuffixKind Kind,
                             const std::function<char16_t *(std::size_t units)> &Out,
                             TTextUnit Unit)
{
    const std::size_t kept = DropLineBreaksInto(std::u16string_view(Text, Size), Text);
    char16_t *const out = Out(2 * kept);
    return InterleaveInto(std::u16string_view(Text, kept), Kind, out, Unit);
}

std::u16string GenerateText(std::u16string_view Input, TSuffixKind Kind, TTextUnit Unit)
{
    std::u16string text(Input);
    std::u16string result;
    const std::size_t written = GenerateTextInto(
        text.data(), text.size(), Kind,
        [&](std::size_t units) {
            result.resize(units);
            return result.data();
        },
        Unit);
    result.resize(written);
    return result;
}

} // namespace varnelo
