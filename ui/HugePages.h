// Large buffers that are about to be written once, end to end. Where the
// system supports it they are backed by huge pages: one page fault per 2 MB
// instead of one per 4 KB, which matters for texts of tens of megabytes.
#pragma once

#include <cstddef>

namespace varnelo {

// A hint only: the buffer works the same whether or not it is taken.
void AdviseHugePages(void *buffer, std::size_t bytes);

// The same for the C library's own large allocations, the toolkit's text
// buffers among them, where the system gives huge pages only on advice. The C
// library takes that setting only as a program starts, so this starts the
// program again in the same process with the setting in its environment, and
// there takes it out again, so that programs started from here do not inherit
// it. It returns in the program started again, and wherever a new start is not
// needed or cannot be made. Call it first thing, before anything is opened.
void RestartWithHugePageAllocations(char *argv[]);

} // namespace varnelo
