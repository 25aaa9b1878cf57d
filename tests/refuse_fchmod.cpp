// Loaded into varnelo-cli with LD_PRELOAD by tst_cli_posix: a file system that
// refuses every change of mode, as some network and FAT file systems do.
#include <cerrno>
#include <sys/types.h>

extern "C" int fchmod(int, mode_t) noexcept
{
    errno = EPERM;
    return -1;
}
