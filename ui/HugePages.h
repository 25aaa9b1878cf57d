// Large buffers that are about to be written once, end to end. Where the
// system supports it they are backed by huge pages: one page fault per 2 MB
// instead of one per 4 KB, which matters for texts of tens of megabytes.
#pragma once

#include <cstddef>

namespace varnelo {

// A hint only: the buffer works the same whether or not it is taken.
void AdviseHugePages(void *buffer, std::size_t bytes);

} // namespace varnelo
