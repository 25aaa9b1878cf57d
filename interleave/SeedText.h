// A seed as people write it, for varnelo-cli's --seed and the web page's
// seed: decimal digits only, from 0 to 2^64 - 1. Leading zeros change nothing
// ("007" is 7; "010" is ten, never octal). Signs, spaces, prefixes, exponents
// and values out of range are refused, not wrapped or clamped: a seed that
// meant something else would silently give other output.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace varnelo {

// The seed `text` writes, or nothing if it writes none.
std::optional<std::uint64_t> ParseSeed(std::string_view text);

} // namespace varnelo
