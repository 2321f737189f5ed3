// Free-store arrays that report exhaustion by a null result, never by an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace scopedsp {

// count elements of T, uninitialised, or nullptr when they cannot be had. A negative count, or
// one whose byte size does not fit std::size_t, is a failed allocation like exhaustion.
template <class T>
T* allocateArray(std::int64_t count) noexcept {
  if (count < 0 ||
      static_cast<std::uint64_t>(count) > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
    return nullptr;
  }
  return new (std::nothrow) T[static_cast<std::size_t>(count)];
}

template <class T>
void releaseArray(T* array) noexcept {
  delete[] array;
}

}  // namespace scopedsp
