// Messages name files and quote the input, and either may hold control
// characters that a terminal would act on: those are shown as U+XXXX instead.
#pragma once

#include <string>
#include <string_view>

namespace varnelo::cli {

// text with every C0 control, DEL and C1 control written as U+XXXX. A byte
// from 0x80 to 0x9F outside a valid UTF-8 sequence counts as the C1 control
// it would be to a terminal that reads bytes as Latin-1.
std::string PrintableText(std::string_view text);

} // namespace varnelo::cli
