// Small synthetic records shared by the measurement tests (square waves: support/Records.h).
#pragma once

#include <cstdint>
#include <vector>

namespace measure_test {

// Two-level wave of `count` samples: `first` for `firstRun` samples, then `second` for
// `secondRun` samples, repeating.
inline std::vector<double> twoLevelWave(std::int32_t count, double first, std::int32_t firstRun,
                                        double second, std::int32_t secondRun) {
  std::vector<double> record(count);
  for (std::int32_t i = 0; i < count; ++i) {
    record[i] = i % (firstRun + secondRun) < firstRun ? first : second;
  }
  return record;
}

// The wave that is 1.0 for 300 and 0.0 for 700 of every 1000 samples, starting high.
inline std::vector<double> dutyWave(std::int32_t count) {
  return twoLevelWave(count, 1.0, 300, 0.0, 700);
}

}  // namespace measure_test
