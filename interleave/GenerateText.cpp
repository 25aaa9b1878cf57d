/*
 * Runs the two steps in sequence, each GenerateTextInto overload differing only in where the
 * shortened text is kept. GenerateText wraps the copying overload and lends it a string as the
 * output buffer.
 */
#include "interleave/GenerateText.h"

#include <memory>

namespace varnelo {

namespace {

// The second step, on what the first left of the text.
std::size_t InterleaveKept(std::u16string_view Kept, TSuffixKind Kind,
                           const std::function<char16_t *(std::size_t units)> &Out, TTextUnit Unit)
{
    // Each cluster has at least one unit and gains one filler unit, so twice the length is enough.
    // Kept is read after this call, so Out must leave its buffer intact.
    char16_t *const out = Out(2 * Kept.size());
    return InterleaveInto(Kept, Kind, out, Unit);
}

} // namespace

std::size_t GenerateTextInto(char16_t *Text, std::size_t Size, TSuffixKind Kind,
                             const std::function<char16_t *(std::size_t units)> &Out,
                             TTextUnit Unit)
{
    // Source and destination are the same buffer; units from kept on are no longer text.
    const std::size_t kept = DropLineBreaksInto(std::u16string_view(Text, Size), Text);
    return InterleaveKept(std::u16string_view(Text, kept), Kind, Out, Unit);
}

std::size_t GenerateTextInto(std::u16string_view Input, TSuffixKind Kind,
                             const std::function<char16_t *(std::size_t units)> &Out,
                             TTextUnit Unit)
{
    // Left uninitialised: the first step writes every unit that is read.
    const std::unique_ptr<char16_t[]> text(new char16_t[Input.size()]);
    const std::size_t kept = DropLineBreaksInto(Input, text.get());
    return InterleaveKept(std::u16string_view(text.get(), kept), Kind, Out, Unit);
}

std::u16string GenerateText(std::u16string_view Input, TSuffixKind Kind, TTextUnit Unit)
{
    std::u16string result;
    const std::size_t written = GenerateTextInto(
        Input, Kind,
        [&](std::size_t units) {
            result.resize(units);
            return result.data();
        },
        Unit);
    // Cuts the unused room: one surrogate pair reserves 4 units but fills 3.
    result.resize(written);
    return result;
}

} // namespace varnelo
