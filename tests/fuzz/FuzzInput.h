// Decoding a fuzzer's bytes into the arguments of library calls, and the checks the targets
// share. Every value the library accepts is in reach: counts 0 and 1 and odd sizes, and doubles
// from the edges that matter (signed zeros, NaNs of both signs, infinities, the largest and the
// smallest magnitudes, subnormals), small integers and halves (which land exactly on levels and
// make ties), and any bit pattern at all.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "support/SameBits.h"

namespace fuzz {

class Input {
public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return position_ >= size_; }

  // The next byte, 0 once the input is used up.
  std::uint8_t byte() { return empty() ? 0 : data_[position_++]; }

  std::uint32_t word() {
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
      value = value << 8 | byte();
    }
    return value;
  }

  // An integer in low .. high (low <= high): from two bytes for a span up to 65536, else four.
  std::int32_t integer(std::int32_t low, std::int32_t high) {
    const std::uint32_t span =
        static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low) + 1u;  // 0: all 2^32
    std::uint32_t raw = 0;
    if (span == 0 || span > 0x10000u) {
      raw = word();
    } else {
      raw = static_cast<std::uint32_t>(byte()) << 8;
      raw |= byte();
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(low) +
                                     (span == 0 ? raw : raw % span));
  }

  double number() {
    const std::uint8_t kind = byte();
    if (kind < kEdgeKinds) {
      return edgeValue(kind);
    }
    if (kind < kEdgeKinds + kSmallKinds) {
      // -64 .. 63.5 in steps of one half.
      return static_cast<double>(static_cast<std::int8_t>(byte())) * 0.5;
    }
    std::uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) {
      bits = bits << 8 | byte();
    }
    return std::bit_cast<double>(bits);
  }

  // count numbers: as many as the input holds, then the ones taken so far over again, so a
  // short input still gives a long periodic record (zeros when it gave none).
  std::vector<double> numbers(std::int32_t count) {
    std::vector<double> values(static_cast<std::size_t>(count > 0 ? count : 0));
    std::size_t taken = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!empty()) {
        values[i] = number();
        taken = i + 1;
      } else {
        values[i] = taken == 0 ? 0.0 : values[i % taken];
      }
    }
    return values;
  }

private:
  static constexpr std::uint8_t kEdgeKinds = 64;
  static constexpr std::uint8_t kSmallKinds = 96;

  static double edgeValue(std::uint8_t kind) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    static const double kEdges[] = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        inf,
        -inf,
        std::bit_cast<double>(std::uint64_t{0x7ff8000000000000}),  // quiet NaN
        std::bit_cast<double>(std::uint64_t{0xfff8000000000000}),  // the default NaN of x86
        std::bit_cast<double>(std::uint64_t{0x7ff0000000000001}),  // signalling NaN
        std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::epsilon(),
        1.0 - std::numeric_limits<double>::epsilon() / 2.0,
        1e-50,
        1e-18,
        1e-12,
        0.05,
        0.49,
        0.001,
        1e154,
        1e300,
        -1e300,
        32767.0,
        -32768.0,
        500.0,
        1000.0,
        16384.0,
        2147483647.0,
        -2147483648.0,
        2147483648.0,
        9007199254740993.0,
        30.39490892348125,
        33.52,
    };
    return kEdges[kind % (sizeof kEdges / sizeof kEdges[0])];
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// Equal bits, or both NaN (the payload of a NaN is not part of any result).
inline bool sameValue(double a, double b) {
  return support::sameBits(a, b) || (a != a && b != b);
}

inline bool sameValues(const double* a, const double* b, std::int32_t count) {
  const auto n = static_cast<std::size_t>(count > 0 ? count : 0);
  return support::firstBitDifference({a, n}, {b, n}, support::NanPayload::ignored) == -1;
}

inline bool sameBits(const double* a, const double* b, std::int32_t count) {
  const auto n = static_cast<std::size_t>(count > 0 ? count : 0);
  return support::firstBitDifference({a, n}, {b, n}) == -1;
}

// A broken property is a finding: say which and stop, so the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

}  // namespace fuzz
