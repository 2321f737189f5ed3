// Test control over the free store: a test binary that links this replaces the array forms of
// operator new and delete (plain and aligned), so a test can make chosen non-throwing array
// allocations fail and count how many the code under test makes. The library, the measurements
// and the demo obtain every array through the non-throwing aligned form (scopedsp::allocateArray).
#pragma once

#include <cstdint>

namespace allocation_control {

// From now on, the non-throwing array allocations numbered first .. first + count - 1 (1 is the
// next one) return null. count < 0 means every one from `first` on. Resets the counter.
void failAllocations(std::int64_t first, std::int64_t count = 1);
// Stops injecting failures and resets the counter.
void reset();
// Non-throwing array allocations requested since the last failAllocations or reset.
std::int64_t allocationCount();
// Of those, how many returned memory that has not been released yet.
std::int64_t liveAllocations();

// Arms failures for the scope of one test and always disarms them afterwards.
class ScopedAllocationFailure {
public:
  explicit ScopedAllocationFailure(std::int64_t first, std::int64_t count = 1) {
    failAllocations(first, count);
  }
  ~ScopedAllocationFailure() { reset(); }
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};

}  // namespace allocation_control
