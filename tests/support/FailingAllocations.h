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

// The runs of one action with its first, second, … allocation failing, until
// a run sees none fail:
//   for (AllocationFailures runs; runs.Next();) {
//       prepare; runs.Arm(); act; if (runs.Disarm()) { the action failed … }
//   }
//   REQUIRE(!runs.GaveUp()); // declared before the loop for that
class AllocationFailures {
public:
    bool Next()
    {
        if (nth_ > 0 && !failed_)
            return false;
        return ++nth_ <= kMostRuns;
    }
    std::size_t Nth() const { return nth_; }
    void Arm() { FailAllocation(nth_); }
    bool Disarm() { return failed_ = StopFailingAllocations(); }
    bool GaveUp() const { return nth_ > kMostRuns; }

private:
    static constexpr std::size_t kMostRuns = 100000;
    std::size_t nth_ = 0;
    bool failed_ = false;
};

} // namespace varnelo::test
