// Free-store arrays that report exhaustion by a null result, never by an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace scopedsp {

// Every array starts on a cache-line boundary, so vector loops over long arrays never straddle
// two lines at their first element.
inline constexpr std::size_t kArrayAlignment = 64;

// count elements of T, uninitialised and 64-byte aligned, or nullptr when they cannot be had. A
// negative count, or one whose byte size does not fit std::size_t, is a failed allocation like
// exhaustion. The memory comes from the non-throwing aligned array form of operator new; give it
// back with releaseArray.
template <class T>
T* allocateArray(std::int64_t count) noexcept {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>,
                "arrays hold plain values: nothing is constructed or destroyed");
  if (count < 0 ||
      static_cast<std::uint64_t>(count) > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
    return nullptr;
  }
  return static_cast<T*>(::operator new[](static_cast<std::size_t>(count) * sizeof(T),
                                          std::align_val_t{kArrayAlignment}, std::nothrow));
}

// Gives back an array from allocateArray; null does nothing.
template <class T>
void releaseArray(T* array) noexcept {
  ::operator delete[](array, std::align_val_t{kArrayAlignment});
}

// An array from allocateArray that is released when it goes out of scope: the scratch memory of
// one call. Move-only. A failed allocation leaves it empty (false, null, size 0).
template <class T>
class ScratchArray {
public:
  ScratchArray() noexcept = default;
  explicit ScratchArray(std::int64_t count) noexcept
      : data_(allocateArray<T>(count)), size_(data_ != nullptr ? count : 0) {}
  ~ScratchArray() { releaseArray(data_); }

  ScratchArray(ScratchArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  ScratchArray& operator=(ScratchArray&& other) noexcept {
    if (this != &other) {
      releaseArray(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;

  // True when the array holds memory.
  explicit operator bool() const noexcept { return data_ != nullptr; }
  T* get() const noexcept { return data_; }
  std::int64_t size() const noexcept { return size_; }
  T& operator[](std::int64_t i) const noexcept { return data_[i]; }

  // Hands the memory to the caller, who must give it back with releaseArray.
  T* release() noexcept {
    size_ = 0;
    return std::exchange(data_, nullptr);
  }

private:
  T* data_ = nullptr;
  std::int64_t size_ = 0;
};

}  // namespace scopedsp
