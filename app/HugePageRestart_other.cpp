/*
 * Makes the restart step a no-op: the caller continues with its environment untouched.
 */
#include "app/HugePageRestart.h"

namespace varnelo {

void RestartWithHugePageAllocations(char *[]) {}

} // namespace varnelo
