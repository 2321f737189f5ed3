// Small synthetic records shared by the measurement tests.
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

// -1.0 for `half` samples, then +1.0 for `half`, and so on (starting high when asked).
inline std::vector<double> squareWave(std::int32_t count, std::int32_t half, bool startHigh) {
  return startHigh ? twoLevelWave(count, 1.0, half, -1.0, half)
                   : twoLevelWave(count, -1.0, half, 1.0, half);
}

}  // namespace measure_test
