// Free-store arrays that report exhaustion by a null result, never by an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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
// exhaustion. The block comes from the non-throwing array form of operator new, kArrayAlignment
// bytes longer than asked, and the array starts at the first boundary after its first 16 bytes;
// the distance back to the block is kept just before the array. (The aligned forms of operator
// new would do the same, but the free store then keeps large blocks in its heap instead of
// giving them back, which costs the demo about 2 MB of resident memory.) Give it back with
// releaseArray.
template <class T>
T* allocateArray(std::int64_t count) noexcept {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>,
                "arrays hold plain values: nothing is constructed or destroyed");
  static_assert(alignof(T) <= 16 && __STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16,
                "blocks are 16-byte aligned, and the array starts 16 to 64 bytes into its block");
  if (count < 0 || static_cast<std::uint64_t>(count) >
                       (std::numeric_limits<std::size_t>::max() - kArrayAlignment) / sizeof(T)) {
    return nullptr;
  }
  char* block =
      new (std::nothrow) char[static_cast<std::size_t>(count) * sizeof(T) + kArrayAlignment];
  if (block == nullptr) {
    return nullptr;
  }
  // At least 16 bytes in (room for the distance), at most kArrayAlignment.
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block) + 16;
  const std::size_t offset =
      16 +
      static_cast<std::size_t>((kArrayAlignment - address % kArrayAlignment) % kArrayAlignment);
  char* array = block + offset;
  std::memcpy(array - sizeof(std::size_t), &offset, sizeof(std::size_t));
  return static_cast<T*>(static_cast<void*>(array));
}

// Gives back an array from allocateArray; null does nothing.
template <class T>
void releaseArray(T* array) noexcept {
  if (array == nullptr) {
    return;
  }
  char* bytes = static_cast<char*>(static_cast<void*>(array));
  std::size_t offset = 0;
  std::memcpy(&offset, bytes - sizeof(std::size_t), sizeof(std::size_t));
  delete[](bytes - offset);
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
