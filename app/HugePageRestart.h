// The C library backs its own large allocations (the toolkit's text buffers
// among them) by huge pages only when a setting is in the environment as the
// program starts. Where the system gives huge pages only on advice, start-up
// therefore starts the program again, once, with that setting.
#pragma once

namespace varnelo {

// Starts the program again in the same process, by the path it was started
// from (so that it keeps its name), with the setting in its environment; there
// it takes the setting out again, so that the environment is the one the
// program was given and programs started from here inherit nothing. A user's
// own tunables, a set-ID start, and a start whose program cannot be started
// again by its path (through the dynamic loader, or a file since replaced) are
// left as they are. It returns in the program started again, and wherever a
// new start is not needed or cannot be made. Call it first thing, before
// anything is opened.
void RestartWithHugePageAllocations(char *argv[]);

} // namespace varnelo
