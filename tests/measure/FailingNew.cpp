#include "FailingNew.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// 0: no failure armed, or the armed one was thrown; n > 0: the n-th allocation from now on
// throws.
std::atomic<long> gCountdown{0};
std::atomic<bool> gThrown{false};

}  // namespace

namespace failing_new {

void failNthAllocation(long n) {
  gThrown.store(false);
  gCountdown.store(n);
}

bool disarm() {
  gCountdown.store(0);
  return gThrown.exchange(false);
}

}  // namespace failing_new

void* operator new(std::size_t size) {
  long armed = gCountdown.load(std::memory_order_relaxed);
  while (armed > 0) {
    if (gCountdown.compare_exchange_weak(armed, armed - 1, std::memory_order_relaxed)) {
      if (armed == 1) {
        gThrown.store(true);
        throw std::bad_alloc();
      }
      break;
    }
  }
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
