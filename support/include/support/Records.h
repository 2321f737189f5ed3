// Deterministic records for the tests and the benchmarks: seeded uniform noise, a sine and the
// demo's kind of square wave, so that a failing case or a timing can be run again on the same
// data.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "internal/MathConstants.h"

namespace support {

// count values uniform in [low, high) from a 64-bit Mersenne Twister seeded with seed.
inline std::vector<double> randomSamples(std::size_t count, std::uint64_t seed, double low = -1.0,
                                         double high = 1.0) {
  std::mt19937_64 engine(seed);
  std::uniform_real_distribution<double> uniform(low, high);
  std::vector<double> values(count);
  for (double& v : values) {
    v = uniform(engine);
  }
  return values;
}

// amplitude * sin(2 pi cycles i / count) + offset.
inline std::vector<double> sineRecord(std::int32_t count, double cycles, double amplitude,
                                      double offset = 0.0) {
  std::vector<double> values(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    values[i] = amplitude * std::sin(2.0 * scopedsp::kPi * cycles * i / count) + offset;
  }
  return values;
}

// -1.0 and +1.0 in turn for halfPeriod samples each, starting low (as the demo's square wave
// does) or high.
inline std::vector<double> squareRecord(std::int32_t count, std::int32_t halfPeriod,
                                        bool startHigh = false) {
  std::vector<double> values(static_cast<std::size_t>(count));
  const double first = startHigh ? 1.0 : -1.0;
  for (std::int32_t i = 0; i < count; ++i) {
    values[i] = (i / halfPeriod) % 2 == 0 ? first : -first;
  }
  return values;
}

}  // namespace support
