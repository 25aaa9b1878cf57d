// Whether the system has room for a large allocation. A box checks before it
// makes room for a whole new text, so that a text too long for the memory
// left is refused at once: on a system that overcommits, the allocation
// itself would succeed and the process be killed while the text is written.
#pragma once

#include <cstddef>

namespace varnelo::textbox {

// False when bytes more is more than the memory and swap the system has
// free now; true when that cannot be told.
bool SystemMemoryHolds(std::size_t bytes);

} // namespace varnelo::textbox
