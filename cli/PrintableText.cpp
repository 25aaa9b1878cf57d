/*
 * Copies the text one UTF-8 sequence at a time and spells out the control characters on the way. A
 * stray byte is taken alone, so each round removes at least one byte and the walk ends.
 */
#include "cli/PrintableText.h"

#include "interleave/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace varnelo::cli {
namespace {

bool IsControl(unsigned code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// The length of the well-formed sequence at text's start, or 0 for a stray byte.
std::size_t WholeSequence(std::string_view text)
{
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (lead < 0x80)
        return 1;
    // Continuation bytes cannot lead, C0 and C1 could only begin overlong forms, and F4 is the
    // last lead byte Unicode needs.
    if (lead < 0xC2 || lead > 0xF4)
        return 0;
    const std::size_t length = Utf8SequenceLength(lead);
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<std::uint8_t>(text[i]) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

} // namespace

std::string PrintableText(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = WholeSequence(text);
        unsigned code = static_cast<std::uint8_t>(text[0]);
        // Longer sequences cannot hold a control, so only this length is decoded: C2 85 gives 2 <<
        // 6 | 5, which is U+0085.
        if (length == 2)
            code = (code & 0x1Fu) << 6 | (static_cast<std::uint8_t>(text[1]) & 0x3Fu);
        if (length <= 2 && IsControl(code)) {
            char quoted[8];
            std::snprintf(quoted, sizeof quoted, "U+%04X", code);
            shown += quoted;
        } else {
            shown += text.substr(0, std::max<std::size_t>(length, 1));
        }
        text.remove_prefix(std::max<std::size_t>(length, 1));
    }
    return shown;
}

} // namespace varnelo::cli
