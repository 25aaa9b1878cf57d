// The dynamic loader named in this program's own headers: the one the
// programs built beside it start through as well.
#pragma once

#include <QString>

#include <elf.h>
#include <link.h>

namespace varnelo::test {

inline QString DynamicLoader()
{
    QString loader;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *found) {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type == PT_INTERP)
                    *static_cast<QString *>(found) =
                        QString::fromLocal8Bit(reinterpret_cast<const char *>(
                            info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
            }
            return 1; // the first object is the program itself
        },
        &loader);
    return loader;
}

} // namespace varnelo::test
