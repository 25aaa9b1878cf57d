/*
 * Ignores the buffer, which keeps the system's default paging.
 */
#include "ui/HugePages.h"

namespace varnelo {

void AdviseHugePages(void *, std::size_t) {}

} // namespace varnelo
