// Reductions of a vector to one number. The sums run in index order with one double
// accumulator; the block walk only unrolls them, it does not reorder a single addition.
#include "dsp/SignalDsp.h"

#include <cmath>
#include <cstdint>

#include "internal/BlockWalk.h"

using scopedsp::forEachElement;

namespace {

// Keeps the divisor of an empty mean or RMS from being zero; for any count of one or more it
// is lost in the rounding of count + kEmptyGuard, so the divisor is exactly the count.
constexpr double kEmptyGuard = 1e-50;

}  // namespace

double SignalDsp::computeMean(const double* data, std::int32_t count) const {
  double sum = 0.0;
  forEachElement(count, [&](std::int32_t i) { sum = sum + data[i]; });
  return sum / (static_cast<double>(count) + kEmptyGuard);
}

double SignalDsp::computeRms(const double* data, std::int32_t count) const {
  double sum = 0.0;
  forEachElement(count, [&](std::int32_t i) { sum = sum + data[i] * data[i]; });
  const double divisor = static_cast<double>(count) + kEmptyGuard;
  return std::sqrt(sum / divisor);
}

double SignalDsp::computeVariance(const double* data, std::int32_t count) const {
  const double divisor = static_cast<double>(count) - 1.0;
  const double mean = computeMean(data, count);
  double sum = 0.0;
  forEachElement(count, [&](std::int32_t i) {
    const double deviation = data[i] - mean;
    sum = sum + deviation * deviation;
  });
  return sum / divisor;
}

double SignalDsp::computeStdDev(const double* data, std::int32_t count) const {
  return std::sqrt(computeVariance(data, count));
}

double SignalDsp::computeBandLevel(const double* data, std::int32_t centre,
                                   std::int32_t width) const {
  // Formed in 64 bits so that no centre and width can overflow the index arithmetic.
  const std::int64_t start = std::int64_t{centre} - width / 2;
  double sum = 0.0;
  for (std::int64_t k = 0; k < width; ++k) {
    sum = sum + data[start + k] * data[start + k];
  }
  return std::sqrt(sum);
}
