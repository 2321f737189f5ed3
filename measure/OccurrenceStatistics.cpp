// Statistics over the occurrences of a measurement.
#include "detail/OccurrenceStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace scopedsp::pulse {

Result<Statistics> statisticsOf(std::vector<double> occurrences, const char* reasonWhenEmpty) {
  if (occurrences.empty()) {
    return Result<Statistics>::failure(reasonWhenEmpty);
  }
  Statistics statistics;
  const std::size_t count = occurrences.size();
  double sum = 0.0;
  double lowest = occurrences.front();
  double highest = occurrences.front();
  for (const double value : occurrences) {
    sum += value;
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  const double mean = sum / static_cast<double>(count);
  double squares = 0.0;
  for (const double value : occurrences) {
    squares += (value - mean) * (value - mean);
  }
  statistics.count = count;
  statistics.mean = mean;
  // The headline value starts out equal to the mean; PulseAnalysis::frequency overwrites it
  // afterwards and leaves the mean alone.
  statistics.value = mean;
  statistics.min = lowest;
  statistics.max = highest;
  // Dividing by count - 1 gives the sample deviation; a lone occurrence would divide zero by zero,
  // so it gets 0. For 1, 2, 3 the squares sum to 2 and the result is sqrt(2 / 2) = 1.
  statistics.stddev = count > 1 ? std::sqrt(squares / static_cast<double>(count - 1)) : 0.0;
  // Moved only now, since both loops above still read the vector.
  statistics.occurrences = std::move(occurrences);
  return statistics;
}

Result<Statistics> singleValue(double value) {
  return statisticsOf(std::vector<double>{value}, "no value");
}

}  // namespace scopedsp::pulse
