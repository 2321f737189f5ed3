// Extremes and timing measurements: period and frequency from a hysteresis edge detector, the
// edge times, pulse widths, duty cycles and the phase of one record against another. Every
// time is a sample count divided by sampleRate; counts are divided as doubles, so an empty
// cycle gives 0.0, an infinity or NaN instead of an integer division by zero.
#include <cmath>
#include <cstdint>
#include <limits>

#include "detail/LevelSearch.h"
#include "dsp/SignalDsp.h"
#include "internal/ArrayMemory.h"
#include "internal/RunningExtreme.h"
#include "measure/WaveMeasure.h"

using scopedsp::measure::Cycle;
using scopedsp::measure::findCycle;
using scopedsp::measure::findFrom;
using scopedsp::measure::permilleLevel;

namespace {

// Half-width of the period detector's hysteresis band, in the units of the samples.
constexpr double kHysteresis = 0.05;

// The signal values of two permille levels of a record with the given extremes.
struct LevelPair {
  double low;
  double high;
};

LevelPair levelPair(double maximum, double minimum, double lowL, double highL) {
  return {permilleLevel(maximum, minimum, lowL), permilleLevel(maximum, minimum, highL)};
}

}  // namespace

namespace {

// The running extreme of data[0 .. count - 1] that the plain scan `held = data[0]; for each i:
// if (beyond(data[i], held) || isnan(held)) held = data[i]` ends with: a NaN held value gives
// way to the next element, so leading NaNs are skipped (and an all-NaN record gives its last
// element); from the first number on, only an element strictly beyond the held one replaces it.
template <class Beyond>
double runningExtreme(const double* data, std::int32_t count, Beyond beyond) {
  if (count < 1) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  std::int32_t first = 0;
  while (first < count - 1 && std::isnan(data[first])) {
    ++first;
  }
  const std::int32_t later =
      scopedsp::runningExtremeIndex(data, first + 1, count, data[first], beyond);
  return data[later < 0 ? first : later];
}

}  // namespace

double WaveMeasure::Maximum(const double* data, std::int32_t count) const {
  return runningExtreme(data, count, scopedsp::Above{});
}

double WaveMeasure::Minimum(const double* data, std::int32_t count) const {
  return runningExtreme(data, count, scopedsp::Below{});
}

double WaveMeasure::MeasurePeriod(const double* data, std::int32_t count, double sampleRate,
                                  std::int32_t n, double L) const {
  if (n < 1) {
    return 0.0;
  }
  const std::int64_t wanted = std::int64_t{n} + 1;
  const scopedsp::ScratchArray<std::int32_t> edges(wanted);
  if (!edges) {
    return 0.0;
  }
  const double level = permilleLevel(Maximum(data, count), Minimum(data, count), L);
  const double riseThreshold = level + kHysteresis;
  const double fallThreshold = level - kHysteresis;

  // An edge is a sample at or above riseThreshold after the record was below fallThreshold (or
  // at its start). A NaN sample counts as low.
  std::int64_t found = 0;
  bool armed = false;
  for (std::int32_t j = 0; j < count && found < wanted; ++j) {
    if (data[j] >= (armed ? fallThreshold : riseThreshold)) {
      if (!armed) {
        edges[found++] = j;
        armed = true;
      }
    } else {
      armed = false;
    }
  }

  double period = static_cast<double>(count) / sampleRate;
  if (found == wanted) {
    const std::int32_t spacing = (edges[n] - edges[0]) / n;  // truncated to whole samples
    period = static_cast<double>(spacing) / sampleRate;
  }
  return period;
}

double WaveMeasure::MeasureFrequency(const double* data, std::int32_t count, double sampleRate,
                                     std::int32_t n, double L) const {
  return 1.0 / MeasurePeriod(data, count, sampleRate, n, L);
}

double WaveMeasure::MeasureRiseTime(const double* data, std::int32_t count, double sampleRate,
                                    double lowL, double highL) const {
  const LevelPair levels = levelPair(Maximum(data, count), Minimum(data, count), lowL, highL);
  const double low = levels.low;
  const double high = levels.high;

  // Positions count from f, where the record first lies at or below the low level. A missing
  // start gives 0 and ends the measurement; a missing end counts as position 0.
  const std::int32_t f = signalDsp.findFirstAtOrBelow(data, low, count);
  std::int32_t startPosition = 0;
  std::int32_t endPosition = 0;
  const std::int32_t start = findFrom(data, f, count, [low](double x) { return x >= low; });
  if (start < count) {
    startPosition = start - f;
    const std::int32_t end = findFrom(data, start, count, [high](double x) { return x >= high; });
    if (end < count) {
      endPosition = end - f;
    }
  }
  return static_cast<double>(endPosition - startPosition) / sampleRate;
}

double WaveMeasure::MeasureFallTime(const double* data, std::int32_t count, double sampleRate,
                                    double lowL, double highL) const {
  const LevelPair levels = levelPair(Maximum(data, count), Minimum(data, count), lowL, highL);
  const double low = levels.low;
  const double high = levels.high;

  // Positions count from f, where the record first lies at or above the high level. A missing
  // start gives 0; a missing end counts as count itself, not as the searched length.
  const std::int32_t f = signalDsp.findFirstAtOrAbove(data, high, count);
  const std::int32_t start = findFrom(data, f, count, [high](double x) { return x <= high; });
  const std::int32_t startPosition = start < count ? start - f : 0;
  const std::int32_t end =
      findFrom(data, f + startPosition, count, [low](double x) { return x < low; });
  const std::int32_t endPosition = end < count ? end - f : count;
  return static_cast<double>(endPosition - startPosition) / sampleRate;
}

double WaveMeasure::MeasurePositiveWidth(const double* data, std::int32_t count, double sampleRate,
                                         double L) const {
  const double level = (Maximum(data, count) * L) * 0.001;
  const std::int32_t start = findFrom(data, 0, count, [level](double x) { return x > level; });
  const std::int32_t end = findFrom(data, start, count, [level](double x) { return x < level; });
  return static_cast<double>(end - start) / sampleRate;
}

double WaveMeasure::MeasureNegativeWidth(const double* data, std::int32_t count, double sampleRate,
                                         double L) const {
  const double level = (Minimum(data, count) * L) * 0.001;
  const std::int32_t start = findFrom(data, 0, count, [level](double x) { return x < level; });
  const std::int32_t end = findFrom(data, start, count, [level](double x) { return x > level; });
  return static_cast<double>(end - start) / sampleRate;
}

namespace {

// The part of the first cycle after the first crossing of `level` that lies on the leading
// side, in percent; 0.0 when there is no cycle. The partial segment before the first crossing
// is skipped.
double dutyCycle(const double* data, std::int32_t count, double level, bool highFirst) {
  const std::int32_t f = signalDsp.findFirstCrossing(data, level, count);
  const Cycle cycle = findCycle(data, f, count, level, highFirst);
  if (cycle.end == cycle.start) {
    return 0.0;
  }
  return static_cast<double>(cycle.middle - cycle.start) /
         static_cast<double>(cycle.end - cycle.start) * 100.0;
}

}  // namespace

double WaveMeasure::MeasurePositiveDuty(const double* data, std::int32_t count, double L) const {
  return dutyCycle(data, count, permilleLevel(Maximum(data, count), Minimum(data, count), L), true);
}

double WaveMeasure::MeasureNegativeDuty(const double* data, std::int32_t count, double L) const {
  return dutyCycle(data, count, permilleLevel(Maximum(data, count), Minimum(data, count), L),
                   false);
}

double WaveMeasure::MeasurePhase(const double* a, const double* b, std::int32_t count,
                                 double L) const {
  const double level = (Maximum(a, count) * L) * 0.001;
  const Cycle cycle = findCycle(a, 0, count, level, true);
  const std::int32_t period = cycle.end - cycle.start;
  const std::int32_t k = findFrom(b, 0, count, [level](double x) { return x > level; });
  return (static_cast<double>(k - cycle.start) * 360.0) / static_cast<double>(period);
}
