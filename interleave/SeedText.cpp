/*
 * Reads a seed digit by digit from the left, giving up at the first character or value it cannot
 * take.
 */
#include "interleave/SeedText.h"

#include <limits>

namespace varnelo {

std::optional<std::uint64_t> ParseSeed(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char character : text) {
        if (character < '0' || character > '9')
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(character - '0');
        // Tested before multiplying, since unsigned overflow would wrap: with 1844674407370955161
        // held, a 5 passes and a 6 is refused.
        if (value > (kLargest - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace varnelo
