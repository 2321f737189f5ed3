// Doubles that comparisons and square roots treat specially, and seeded records mixing them with
// ordinary values, for the tests that hold a vectorised scan or kernel against a plain loop.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace test_values {

inline double fromBits(std::uint64_t bits) {
  return std::bit_cast<double>(bits);
}

// Signed zeros, infinities, quiet NaNs of both signs with and without payloads (the x86 default
// NaN among them), subnormals, the extremes of the finite range and a few ordinary values.
inline std::vector<double> specialValues() {
  using limits = std::numeric_limits<double>;
  return {
      0.0,
      -0.0,
      limits::infinity(),
      -limits::infinity(),
      limits::quiet_NaN(),
      fromBits(0xfff8000000000000),  // the default NaN of x86 arithmetic
      fromBits(0x7ff8000000000123),
      fromBits(0xfff80000deadbeef),
      limits::denorm_min(),
      -limits::denorm_min(),
      fromBits(0x000fffffffffffff),  // the largest subnormal
      limits::min(),
      -limits::min(),
      limits::max(),
      -limits::max(),
      limits::epsilon(),
      1.0,
      -1.0,
      -1.0 + limits::epsilon() / 2.0,
      2.0,
      0.5,
      1e-160,
      1e160,
      -3.25,
  };
}

// count values, each with probability `specialShare` one of specialValues() and otherwise
// uniform in [low, high); seeded, so a failing case can be run again.
inline std::vector<double> mixedRecord(std::size_t count, std::uint64_t seed, double specialShare,
                                       double low = -1.0, double high = 1.0) {
  const std::vector<double> special = specialValues();
  std::mt19937_64 engine(seed);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(low, high);
  std::uniform_int_distribution<std::size_t> pick(0, special.size() - 1);
  std::vector<double> values(count);
  for (double& v : values) {
    v = share(engine) < specialShare ? special[pick(engine)] : uniform(engine);
  }
  return values;
}

// count doubles with uniformly random bit patterns: every sign, exponent (NaNs, infinities and
// subnormals included) and mantissa.
inline std::vector<double> randomBitPatterns(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::vector<double> values(count);
  for (double& v : values) {
    v = fromBits(engine());
  }
  return values;
}

}  // namespace test_values
