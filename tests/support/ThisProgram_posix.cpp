// Linux names every process's program in /proc.
#include "tests/support/ThisProgram.h"

namespace varnelo::test {

std::filesystem::path ThisProgram()
{
    return std::filesystem::read_symlink("/proc/self/exe");
}

} // namespace varnelo::test
