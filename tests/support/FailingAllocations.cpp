#include "tests/support/FailingAllocations.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread: a toolkit's own threads allocate as they please meanwhile.
thread_local std::size_t countdown = 0;
thread_local bool failed = false;

void *Allocate(std::size_t size)
{
    if (countdown > 0 && --countdown == 0) {
        failed = true;
        throw std::bad_alloc();
    }
    if (void *memory = std::malloc(size > 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

} // namespace

namespace varnelo::test {

void FailAllocation(std::size_t nth)
{
    failed = false;
    countdown = nth;
}

bool StopFailingAllocations()
{
    countdown = 0;
    return failed;
}

} // namespace varnelo::test

// Every form but the over-aligned ones, which the library pairs among
// themselves: what one form allocates, another may free.
void *operator new(std::size_t size)
{
    return Allocate(size);
}
void *operator new[](std::size_t size)
{
    return Allocate(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void *memory) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
