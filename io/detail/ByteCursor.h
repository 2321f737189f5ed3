// Bounds-checked reading of a binary file's fields: every read names an offset, and nothing is
// read past the bytes given.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace scopedsp::io_detail {

enum class ByteOrder { little, big };

// value with its bytes in the reverse order (compilers make this one instruction).
template <class T>
constexpr T reversedBytes(T value) noexcept {
  static_assert(sizeof(T) <= 8 && std::is_unsigned_v<T>);
  T result = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    result = static_cast<T>((result << 8) | ((value >> (8 * i)) & 0xFFU));
  }
  return result;
}

// True when fields of order must be reversed to be read on this machine.
constexpr bool needsReversal(ByteOrder order) noexcept {
  return (order == ByteOrder::big) != (std::endian::native == std::endian::big);
}

// The bytes of a file (or of a block inside it) and the byte order of its fields. Reads at an
// offset whose field does not lie wholly inside the bytes give 0 (or an empty text): a reader
// checks fits() first where a missing field is a refusal, so the 0 is never taken for data.
class ByteCursor {
public:
  ByteCursor(std::string_view bytes, ByteOrder order) noexcept : bytes_(bytes), order_(order) {}

  std::size_t size() const noexcept { return bytes_.size(); }
  std::string_view bytes() const noexcept { return bytes_; }
  ByteOrder order() const noexcept { return order_; }
  void setOrder(ByteOrder order) noexcept { order_ = order; }

  // True when length bytes from offset lie inside the bytes (no overflow for any arguments).
  bool fits(std::uint64_t offset, std::uint64_t length) const noexcept {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }

  std::uint8_t u8(std::uint64_t offset) const noexcept { return get<std::uint8_t>(offset); }
  std::uint16_t u16(std::uint64_t offset) const noexcept { return get<std::uint16_t>(offset); }
  std::uint32_t u32(std::uint64_t offset) const noexcept { return get<std::uint32_t>(offset); }
  std::uint64_t u64(std::uint64_t offset) const noexcept { return get<std::uint64_t>(offset); }
  std::int16_t i16(std::uint64_t offset) const noexcept {
    return static_cast<std::int16_t>(u16(offset));
  }
  std::int32_t i32(std::uint64_t offset) const noexcept {
    return static_cast<std::int32_t>(u32(offset));
  }
  std::int64_t i64(std::uint64_t offset) const noexcept {
    return static_cast<std::int64_t>(u64(offset));
  }
  float f32(std::uint64_t offset) const noexcept { return std::bit_cast<float>(u32(offset)); }
  double f64(std::uint64_t offset) const noexcept { return std::bit_cast<double>(u64(offset)); }

  // The NUL-padded ASCII field of length bytes at offset: up to its first NUL, without the
  // blanks around it; empty when the field does not fit.
  std::string text(std::uint64_t offset, std::size_t length) const {
    if (!fits(offset, length)) {
      return {};
    }
    std::string_view field = bytes_.substr(offset, length);
    field = field.substr(0, field.find('\0'));
    const std::size_t first = field.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
      return {};
    }
    const std::size_t last = field.find_last_not_of(" \t\r\n");
    return std::string(field.substr(first, last - first + 1));
  }

private:
  template <class T>
  T get(std::uint64_t offset) const noexcept {
    if (!fits(offset, sizeof(T))) {
      return T{0};
    }
    T value;
    std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    if (needsReversal(order_)) {
      value = reversedBytes(value);
    }
    return value;
  }

  std::string_view bytes_;
  ByteOrder order_;
};

}  // namespace scopedsp::io_detail
