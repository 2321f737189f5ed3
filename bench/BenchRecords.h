// Records for the library benchmarks: the demo's record length and a few deterministic
// signals, so every run times the same work.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

// The length of every record of the demo (2^14).
inline constexpr std::int32_t kRecordLength = 16384;

// Uniform values in [low, high).
inline std::vector<double> randomRecord(std::int32_t count, double low, double high,
                                        std::uint64_t seed = 1) {
  std::mt19937_64 engine(seed);
  std::uniform_real_distribution<double> uniform(low, high);
  std::vector<double> values(static_cast<std::size_t>(count));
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
    values[i] = amplitude * std::sin(2.0 * 3.141592653589793 * cycles * i / count) + offset;
  }
  return values;
}

// +1 / -1 in half periods of halfPeriod samples, starting low (the demo's square wave).
inline std::vector<double> squareRecord(std::int32_t count, std::int32_t halfPeriod) {
  std::vector<double> values(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    values[i] = (i / halfPeriod) % 2 == 1 ? 1.0 : -1.0;
  }
  return values;
}

// Reports the elements handled per second for a benchmark over `count` elements a call.
inline void countElements(benchmark::State& state, std::int64_t count) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

}  // namespace bench
