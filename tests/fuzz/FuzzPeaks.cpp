// findPeak, findNearExtreme and findLargestStep on arbitrary values and counts. findPeak gets
// the readable element past the end that its callers guarantee (any value, NaN included).
// Checked against the definitions: the peak is the first strict maximum above -1.0, 0.0 when
// that is index 0 or there is none, and otherwise lies within half a sample of it when its
// neighbours are finite numbers of moderate size; findNearExtreme returns the first sample
// strictly inside the band around the maximum, else around the minimum, else count;
// findLargestStep the later index of the first steepest pair.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "dsp/SignalDsp.h"

namespace {

constexpr std::int32_t kMaxCount = 1200;
// Neighbours up to this size keep the parabola's sums away from overflow.
constexpr double kModerate = 1e300;

void checkPeak(const std::vector<double>& values, std::int32_t count) {
  const double peak = signalDsp.findPeak(values.data(), count);
  double best = -1.0;
  std::int32_t b = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (best < values[i]) {
      best = values[i];
      b = i;
    }
  }
  if (b == 0) {
    FUZZ_CHECK(peak == 0.0 && !std::signbit(peak));
    return;
  }
  const bool moderate = std::fabs(values[b - 1]) <= kModerate &&
                        std::fabs(values[b]) <= kModerate && std::fabs(values[b + 1]) <= kModerate;
  if (b + 1 < count && moderate) {
    FUZZ_CHECK(peak >= b - 0.5 && peak <= b + 0.5);
  }
}

void checkNearExtreme(const std::vector<double>& values, double fraction, std::int32_t count) {
  const std::int32_t found = signalDsp.findNearExtreme(values.data(), fraction, count);
  double min = 0.0;
  double max = 0.0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (values[i] < min) {
      min = values[i];
    } else if (values[i] > max) {
      max = values[i];
    }
  }
  const auto firstInside = [&](double lower, double upper) {
    std::int32_t i = 0;
    while (i < count && !(lower < values[i] && values[i] < upper)) {
      ++i;
    }
    return i;
  };
  const double maxReach = max * fraction;
  std::int32_t expected = firstInside(max - maxReach, max + maxReach);
  if (expected == count) {
    const double minReach = min * fraction;
    expected = firstInside(min + minReach, min - minReach);
  }
  FUZZ_CHECK(found == expected);
}

void checkLargestStep(const std::vector<double>& values, std::int32_t count) {
  const std::int32_t found = signalDsp.findLargestStep(values.data(), count);
  double best = 0.0;
  std::int32_t expected = 0;
  for (std::int32_t k = 0; k + 1 < count; ++k) {
    const double step = std::fabs(values[k] - values[k + 1]);
    if (best < step) {
      best = step;
      expected = k + 1;
    }
  }
  FUZZ_CHECK(found == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::int32_t count = in.integer(0, kMaxCount);
  const double fraction = in.number();
  // count values and the one after them.
  const std::vector<double> values = in.numbers(count + 1);

  checkPeak(values, count);
  checkNearExtreme(values, fraction, count);
  if (count >= 1) {
    checkLargestStep(values, count);
  }
  return 0;
}
