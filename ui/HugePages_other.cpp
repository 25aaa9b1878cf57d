#include "ui/HugePages.h"

namespace varnelo {

void AdviseHugePages(void *, std::size_t) {}

void RestartWithHugePageAllocations(char *[]) {}

} // namespace varnelo
