#include "ui/HugePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace varnelo {

void AdviseHugePages(void *buffer, std::size_t bytes)
{
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (bytes < 2 * kHugePage)
        return; // not worth a system call
    // Only the whole huge pages inside the buffer: the advice applies to
    // whole pages, and the rest of the first and last ones belongs to others.
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first,
                MADV_HUGEPAGE); // failure: small pages
}

} // namespace varnelo
