// Peak position, near-extreme and steepest-step searches. The scans compare every element with
// the running best in index order, so the first of equal candidates wins and a NaN, against
// which every comparison is false, is never taken.
#include "dsp/SignalDsp.h"

#include <cmath>
#include <cstdint>

#include "dsp/BlockWalk.h"

using scopedsp::forEachElement;

double SignalDsp::findPeak(const double* values, std::int32_t count) const {
  double best = -1.0;
  std::int32_t b = 0;
  forEachElement(count, [&](std::int32_t i) {
    if (best < values[i]) {
      best = values[i];
      b = i;
    }
  });
  if (b == 0) {
    return 0.0;
  }
  // Vertex of the parabola through (b - 1, y-), (b, y0), (b + 1, y+).
  const double yMinus = values[b - 1];
  const double y0 = values[b];
  const double yPlus = values[b + 1];
  const double numerator = yPlus - yMinus;
  const double denominator = 2.0 * ((yMinus - 2.0 * y0) + yPlus);
  const double delta = numerator / denominator;
  return b - delta;
}

std::int32_t SignalDsp::findNearExtreme(const double* values, double fraction,
                                        std::int32_t count) const {
  double min = 0.0;
  double max = 0.0;
  forEachElement(count, [&](std::int32_t i) {
    const double v = values[i];
    if (v < min) {
      min = v;
    } else if (v > max) {
      max = v;
    }
  });
  // Each band reaches |extreme| * fraction to either side of its extreme; with max >= 0 and
  // min <= 0 the half-widths are max * fraction and -(min * fraction). A fraction <= 0 or an
  // extreme of 0 leaves the band empty.
  const double maxReach = max * fraction;
  const std::int32_t nearMax = findFirstBetween(values, max + maxReach, max - maxReach, count);
  if (nearMax != count) {
    return nearMax;
  }
  const double minReach = min * fraction;
  return findFirstBetween(values, min - minReach, min + minReach, count);
}

std::int32_t SignalDsp::findLargestStep(const double* values, std::int32_t count) const {
  if (count <= 0) {
    return 0;
  }
  double best = 0.0;
  std::int32_t r = 0;
  forEachElement(count - 1, [&](std::int32_t k) {
    const double step = std::fabs(values[k] - values[k + 1]);
    if (best < step) {
      best = step;
      r = k + 1;
    }
  });
  return r;
}
