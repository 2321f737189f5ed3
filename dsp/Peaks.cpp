// Peak position, near-extreme and steepest-step searches. The scans compare every element with
// the running best in index order, so the first of equal candidates wins and a NaN, against
// which every comparison is false, is never taken.
#include "dsp/SignalDsp.h"

#include <cmath>
#include <cstdint>

#include "internal/BlockWalk.h"
#include "internal/RunningExtreme.h"

using scopedsp::forEachElement;

namespace {

// The vertex offset of the parabola from the peak's drops to its neighbours, below = y0 - y- > 0
// and above = y0 - y+ >= 0: (above - below) / (2 (below + above)), in -0.5 .. 0.5. Formed from
// the ratio of the smaller drop to the larger, so that a drop too large for a double still
// gives the limit; NaN only when both drops are infinite or not numbers.
double vertexFromDrops(double below, double above) {
  if (above <= below) {
    const double ratio = above / below;
    return 0.5 * (ratio - 1.0) / (ratio + 1.0);
  }
  const double ratio = below / above;
  return 0.5 * (1.0 - ratio) / (1.0 + ratio);
}

}  // namespace

double SignalDsp::findPeak(const double* values, std::int32_t count) const {
  // The first strict maximum above -1.0, found by the vectorised running scan.
  const std::int32_t found =
      scopedsp::runningExtremeIndex(values, 0, count, -1.0, scopedsp::Above{});
  const std::int32_t b = found < 0 ? 0 : found;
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
  const double peak = b - delta;
  // With y- below y0 and y+ not above it the vertex lies within half a sample of b. The sums
  // above can lose that: neighbours within a rounding of y0 cancel the denominator to 0 (an
  // infinite delta), and neighbours of opposite sign near the largest doubles overflow. The
  // vertex is then formed from the drops to the neighbours, which keep their precision, and
  // b stands where even they give no number.
  if (!(peak >= b - 0.5 && peak <= b + 0.5) && yMinus < y0 && yPlus <= y0) {
    const double offset = vertexFromDrops(y0 - yMinus, y0 - yPlus);
    return offset == offset ? b - offset : static_cast<double>(b);
  }
  return peak;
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
