// A replacement of the throwing scalar operator new for one test binary: a test arms it so
// that the n-th allocation from then on throws std::bad_alloc. Link FailingNew.cpp into the one
// binary that needs it; it changes every allocation of that binary.
#pragma once

namespace failing_new {

// From now on, the n-th scalar allocation throws std::bad_alloc (n >= 1); n = 0 disarms.
void failNthAllocation(long n);
// Disarms and tells whether the armed failure was thrown.
bool disarm();

}  // namespace failing_new
