#include "detail/BinaryCodes.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

namespace scopedsp::io_detail {

namespace {

template <class Stored>
using Bits = std::conditional_t<
    sizeof(Stored) == 1, std::uint8_t,
    std::conditional_t<sizeof(Stored) == 2, std::uint16_t,
                       std::conditional_t<sizeof(Stored) == 4, std::uint32_t, std::uint64_t>>>;

template <class Stored, bool kReverse>
Stored loadAt(const char* data, std::size_t index) noexcept {
  Bits<Stored> bits;
  std::memcpy(&bits, data + index * sizeof(Stored), sizeof(Stored));
  if constexpr (kReverse) {
    bits = reversedBytes(bits);
  }
  return std::bit_cast<Stored>(bits);
}

// A random-access iterator over the stored samples that yields each one through a map, so
// that a vector is built from them in one pass (assign constructs in place: no zeroing first).
template <class Stored, bool kReverse, class Map>
class Decoded {
public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = decltype(std::declval<Map>()(Stored{}));
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = value_type;

  Decoded(const char* data, std::size_t index, std::size_t stride, Map map) noexcept
      : data_(data), index_(index), stride_(stride), map_(map) {}
  value_type operator*() const noexcept { return map_(loadAt<Stored, kReverse>(data_, index_)); }
  Decoded& operator++() noexcept {
    index_ += stride_;
    return *this;
  }
  Decoded operator++(int) noexcept {
    Decoded before = *this;
    index_ += stride_;
    return before;
  }
  Decoded& operator--() noexcept {
    index_ -= stride_;
    return *this;
  }
  difference_type operator-(const Decoded& other) const noexcept {
    return static_cast<difference_type>((index_ - other.index_) / stride_);
  }
  Decoded& operator+=(difference_type n) noexcept {
    index_ += static_cast<std::size_t>(n) * stride_;
    return *this;
  }
  bool operator==(const Decoded& other) const noexcept { return index_ == other.index_; }
  bool operator!=(const Decoded& other) const noexcept { return index_ != other.index_; }

private:
  const char* data_;
  std::size_t index_;
  std::size_t stride_;
  Map map_;
};

template <class Stored, bool kReverse, class Map>
void assignDecoded(auto& target, const char* data, std::size_t count, std::size_t first,
                   std::size_t stride, Map map) {
  const Decoded<Stored, kReverse, Map> begin(data, first, stride, map);
  const Decoded<Stored, kReverse, Map> end(data, first + count * stride, stride, map);
  target.assign(begin, end);
}

constexpr std::int64_t kInt32Min = INT32_MIN;
constexpr std::int64_t kInt32Max = INT32_MAX;

// Integer codes that always fit 32 signed bits: the codes and their values in one loop.
template <class Stored, bool kReverse>
void decodeCodes(const char* data, std::size_t count, std::size_t first, std::size_t stride,
                 Channel& channel) {
  const double gain = channel.scale.gain;
  const double centre = channel.scale.centre;
  const double offset = channel.scale.offset;
  assignDecoded<Stored, kReverse>(channel.codes, data, count, first, stride,
                                  [](Stored code) { return static_cast<std::int32_t>(code); });
  assignDecoded<Stored, kReverse>(channel.samples, data, count, first, stride,
                                  [gain, centre, offset](Stored code) {
                                    return gain * (static_cast<double>(code) - centre) + offset;
                                  });
}

// Floats as stored, or wide integers whose codes may not fit: values only (codes kept when all
// of them fit).
template <class Stored, bool kReverse>
void decodeValues(const char* data, std::size_t count, std::size_t first, std::size_t stride,
                  Channel& channel) {
  channel.samples.resize(count);
  double* values = channel.samples.data();
  const double gain = channel.scale.gain;
  const double centre = channel.scale.centre;
  const double offset = channel.scale.offset;
  if constexpr (std::is_floating_point_v<Stored>) {
    for (std::size_t i = 0; i < count; ++i) {
      const double value = loadAt<Stored, kReverse>(data, first + i * stride);
      values[i] = gain * (value - centre) + offset;
    }
  } else {
    bool fit = true;
    for (std::size_t i = 0; i < count; ++i) {
      const Stored code = loadAt<Stored, kReverse>(data, first + i * stride);
      if constexpr (std::is_signed_v<Stored>) {
        fit = fit && code >= kInt32Min && code <= kInt32Max;
      } else {
        fit = fit && code <= static_cast<std::uint64_t>(kInt32Max);
      }
      values[i] = gain * (static_cast<double>(code) - centre) + offset;
    }
    if (fit) {
      channel.codes.resize(count);
      for (std::size_t i = 0; i < count; ++i) {
        channel.codes[i] =
            static_cast<std::int32_t>(loadAt<Stored, kReverse>(data, first + i * stride));
      }
    }
  }
}

template <bool kReverse>
void decodeIn(StoredType type, const char* data, std::size_t count, std::size_t first,
              std::size_t stride, Channel& channel) {
  switch (type) {
    case StoredType::i8:
      return decodeCodes<std::int8_t, kReverse>(data, count, first, stride, channel);
    case StoredType::u8:
      return decodeCodes<std::uint8_t, kReverse>(data, count, first, stride, channel);
    case StoredType::i16:
      return decodeCodes<std::int16_t, kReverse>(data, count, first, stride, channel);
    case StoredType::u16:
      return decodeCodes<std::uint16_t, kReverse>(data, count, first, stride, channel);
    case StoredType::i32:
      return decodeCodes<std::int32_t, kReverse>(data, count, first, stride, channel);
    case StoredType::u32:
      return decodeValues<std::uint32_t, kReverse>(data, count, first, stride, channel);
    case StoredType::i64:
      return decodeValues<std::int64_t, kReverse>(data, count, first, stride, channel);
    case StoredType::u64:
      return decodeValues<std::uint64_t, kReverse>(data, count, first, stride, channel);
    case StoredType::f32:
      return decodeValues<float, kReverse>(data, count, first, stride, channel);
    case StoredType::f64:
      return decodeValues<double, kReverse>(data, count, first, stride, channel);
  }
}

int codeBitsOf(StoredType type) noexcept {
  switch (type) {
    case StoredType::i8:
      return 8;
    case StoredType::u8:
      return -8;
    case StoredType::i16:
      return 16;
    case StoredType::u16:
      return -16;
    case StoredType::i32:
    case StoredType::u32:
    case StoredType::i64:
    case StoredType::u64:
      return 32;
    case StoredType::f32:
    case StoredType::f64:
      break;
  }
  return 0;
}

}  // namespace

std::size_t storedWidth(StoredType type) noexcept {
  switch (type) {
    case StoredType::i8:
    case StoredType::u8:
      return 1;
    case StoredType::i16:
    case StoredType::u16:
      return 2;
    case StoredType::i32:
    case StoredType::u32:
    case StoredType::f32:
      return 4;
    case StoredType::i64:
    case StoredType::u64:
    case StoredType::f64:
      break;
  }
  return 8;
}

void decodeSamples(std::string_view bytes, std::size_t count, StoredType type, ByteOrder order,
                   Channel& channel, std::size_t first, std::size_t stride) {
  channel.codes.clear();
  if (needsReversal(order) && storedWidth(type) > 1) {
    decodeIn<true>(type, bytes.data(), count, first, stride, channel);
  } else {
    decodeIn<false>(type, bytes.data(), count, first, stride, channel);
  }
  channel.codeBits = channel.codes.empty() ? 0 : codeBitsOf(type);
}

}  // namespace scopedsp::io_detail
