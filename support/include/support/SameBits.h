// Bit-for-bit comparison of doubles: the library's results are defined to the last bit, so
// tests compare representations, not values (0.0 and -0.0 differ, a NaN equals itself).
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

namespace support {

inline bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// What counts as the same for firstBitDifference.
enum class NanPayload {
  // Every bit must match, NaN payloads included.
  compared,
  // Any two NaNs are the same: which payload survives an operation on two NaNs depends on an
  // operand order that the compiler may choose.
  ignored,
};

// The index of the first element where got and want differ, -1 when they are the same and
// the size of the shorter when one is a prefix of the other.
inline std::int64_t firstBitDifference(std::span<const double> got, std::span<const double> want,
                                       NanPayload nan = NanPayload::compared) {
  const std::size_t common = got.size() < want.size() ? got.size() : want.size();
  for (std::size_t k = 0; k < common; ++k) {
    const bool bothNan = std::isnan(got[k]) && std::isnan(want[k]);
    if (!sameBits(got[k], want[k]) && !(nan == NanPayload::ignored && bothNan)) {
      return static_cast<std::int64_t>(k);
    }
  }
  return got.size() == want.size() ? -1 : static_cast<std::int64_t>(common);
}

}  // namespace support
