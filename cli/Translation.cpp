/*
 * Fills the pattern in a single pass, so a %1 inside an inserted argument is not replaced in turn.
 */
#include "cli/Translation.h"

namespace varnelo::cli {

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> arguments)
{
    std::string filled;
    filled.reserve(pattern.size());
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char next = at + 1 < pattern.size() ? pattern[at + 1] : '\0';
        const auto index = static_cast<std::size_t>(next - '1');
        // With two arguments, %2 has index 1 and is replaced; %3 has index 2 and stays as written.
        if (pattern[at] == '%' && next >= '1' && next <= '9' && index < arguments.size()) {
            filled += arguments.begin()[index];
            ++at;
        } else {
            filled += pattern[at];
        }
    }
    return filled;
}

} // namespace varnelo::cli
