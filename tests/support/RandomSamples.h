// Deterministic test signals: uniform values in [-1, 1) from a seeded generator, so a failing
// case can be run again with the same data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace test_signals {

inline std::vector<double> randomSamples(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> values(count);
  for (double& v : values) {
    v = uniform(engine);
  }
  return values;
}

}  // namespace test_signals
