// Loaded with LD_PRELOAD into varnelo-cli by tst_cli_posix and into varnelo by
// tst_singleinstance: a file system that refuses every change of mode, as some
// network and FAT file systems do.
#include <cerrno>
#include <sys/types.h>

extern "C" int fchmod(int, mode_t) noexcept
{
    errno = EPERM;
    return -1;
}
