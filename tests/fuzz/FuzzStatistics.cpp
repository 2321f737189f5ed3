// The statistics on arbitrary values and counts, and computeBandLevel on every band that lies
// inside the array, against their definitions: sums in index order with one double
// accumulator, the 1e-50 guard on the divisors of the mean and the RMS, count - 1 for the
// variance, and the root-sum-square of the band.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "dsp/SignalDsp.h"

namespace {

constexpr std::int32_t kMaxCount = 1200;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::int32_t count = in.integer(0, kMaxCount);
  const std::int32_t width = in.integer(0, count);
  const std::int32_t start = in.integer(0, count - width);
  const std::vector<double> v = in.numbers(count);
  const double* samples = v.data();

  double sum = 0.0;
  double squares = 0.0;
  for (const double x : v) {
    sum = sum + x;
    squares = squares + x * x;
  }
  const double mean = sum / (static_cast<double>(count) + 1e-50);
  FUZZ_CHECK(fuzz::sameValue(signalDsp.computeMean(samples, count), mean));
  FUZZ_CHECK(fuzz::sameValue(signalDsp.computeRms(samples, count),
                             std::sqrt(squares / (static_cast<double>(count) + 1e-50))));
  if (count == 0) {
    FUZZ_CHECK(signalDsp.computeMean(samples, count) == 0.0);
    FUZZ_CHECK(signalDsp.computeRms(samples, count) == 0.0);
  }

  double deviations = 0.0;
  for (const double x : v) {
    deviations = deviations + (x - mean) * (x - mean);
  }
  const double variance = deviations / (static_cast<double>(count) - 1.0);
  FUZZ_CHECK(fuzz::sameValue(signalDsp.computeVariance(samples, count), variance));
  FUZZ_CHECK(fuzz::sameValue(signalDsp.computeStdDev(samples, count), std::sqrt(variance)));

  // The band of `width` values from `start`: its centre is start + width / 2.
  double band = 0.0;
  for (std::int32_t k = start; k < start + width; ++k) {
    band = band + v[k] * v[k];
  }
  FUZZ_CHECK(fuzz::sameValue(signalDsp.computeBandLevel(samples, start + width / 2, width),
                             std::sqrt(band)));
  return 0;
}
