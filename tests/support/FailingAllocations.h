// Makes one allocation of this thread fail, the way a program out of memory
// sees it: operator new throws std::bad_alloc. A test arms the Nth
// allocation from now for N = 1, 2, … until an action gets through without
// a failure, and checks after each failure that nothing was lost. Linked
// into a test, it replaces the program's operator new and delete; unarmed,
// they are malloc and free.
#pragma once

#include <cstddef>

namespace varnelo::test {

// The nth allocation from now fails, and only that one; 0 fails none.
void FailAllocation(std::size_t nth);
// Whether the armed allocation came and failed; disarms.
bool StopFailingAllocations();

} // namespace varnelo::test
