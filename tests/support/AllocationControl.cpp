/*
 * Replaces array operator new and delete with versions that put a header before each block and
 * number the requests made through the non-throwing form. A numbered request is checked against
 * the armed range first, and a refused one returns null before any memory is obtained. Throwing
 * requests share the allocator but take no number and are not subject to injected failures. The
 * counters are relaxed atomics: each update is exact, but they order nothing else between threads.
 */
#include "AllocationControl.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Every array block carries a small header that tells whether it came from a non-throwing form,
// so the live count covers exactly the allocations of the code under test.
struct alignas(std::max_align_t) BlockHeader {
  bool counted;
};

std::atomic<std::int64_t> gRequested{0};
std::atomic<std::int64_t> gLive{0};
std::atomic<std::int64_t> gFirstFailure{0};  // 0: no failure armed
std::atomic<std::int64_t> gFailureCount{0};  // < 0: unbounded

void* allocateBlock(std::size_t size, bool counted) noexcept {
  // Without this check a size near SIZE_MAX would wrap when the header is added and yield a tiny
  // block.
  if (size > SIZE_MAX - sizeof(BlockHeader)) {
    return nullptr;
  }
  void* raw = std::malloc(sizeof(BlockHeader) + size);
  if (raw == nullptr) {
    return nullptr;
  }
  static_cast<BlockHeader*>(raw)->counted = counted;
  if (counted) {
    gLive.fetch_add(1, std::memory_order_relaxed);
  }
  // The header's size is a multiple of its max_align_t alignment, so the caller's pointer stays as
  // aligned as malloc's.
  return static_cast<char*>(raw) + sizeof(BlockHeader);
}

void releaseBlock(void* p) noexcept {
  if (p == nullptr) {
    return;
  }
  void* raw = static_cast<char*>(p) - sizeof(BlockHeader);
  if (static_cast<BlockHeader*>(raw)->counted) {
    gLive.fetch_sub(1, std::memory_order_relaxed);
  }
  std::free(raw);
}

bool shouldFail(std::int64_t number) {
  const std::int64_t first = gFirstFailure.load(std::memory_order_relaxed);
  if (first <= 0 || number < first) {
    return false;
  }
  const std::int64_t count = gFailureCount.load(std::memory_order_relaxed);
  // With first 5 and count 2, requests 5 and 6 fail and 7 succeeds.
  return count < 0 || number < first + count;
}

}  // namespace

namespace allocation_control {

void failAllocations(std::int64_t first, std::int64_t count) {
  gRequested.store(0, std::memory_order_relaxed);
  gLive.store(0, std::memory_order_relaxed);
  gFailureCount.store(count, std::memory_order_relaxed);
  gFirstFailure.store(first, std::memory_order_relaxed);
}

void reset() {
  gFirstFailure.store(0, std::memory_order_relaxed);
  gRequested.store(0, std::memory_order_relaxed);
  gLive.store(0, std::memory_order_relaxed);
}

std::int64_t allocationCount() {
  return gRequested.load(std::memory_order_relaxed);
}
std::int64_t liveAllocations() {
  return gLive.load(std::memory_order_relaxed);
}

}  // namespace allocation_control

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  // fetch_add returns the old value, so the first request is number 1; refused requests use up a
  // number too.
  const std::int64_t number = gRequested.fetch_add(1, std::memory_order_relaxed) + 1;
  if (shouldFail(number)) {
    return nullptr;
  }
  return allocateBlock(size, true);
}

void* operator new[](std::size_t size) {
  void* p = allocateBlock(size, false);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}

void operator delete[](void* p) noexcept {
  releaseBlock(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  releaseBlock(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  releaseBlock(p);
}
