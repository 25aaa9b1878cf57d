// Files compiled into a test program (see EmbedFiles.cmake), so that a test
// reads the same bytes natively and under Wine without mapping any path.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace varnelo::test {

// The bytes of the embedded file of that name; empty if there is none.
std::span<const std::uint8_t> EmbeddedFile(std::string_view name);

} // namespace varnelo::test
