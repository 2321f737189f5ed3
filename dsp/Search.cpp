// Level-crossing searches: blocks of 16 samples, then single samples. In the blocks a sample
// equal to the level passes the at-or-above / at-or-below tests, among the last count mod 16
// samples it does not. Every comparison with a NaN is false, so a NaN never passes.
#include "dsp/SignalDsp.h"

#include <cstdint>

#include "internal/BlockWalk.h"

using scopedsp::blockWalk;

std::int32_t SignalDsp::findFirstAtOrAbove(const double* data, double level,
                                           std::int32_t count) const {
  return blockWalk<16>(
      count, [=](std::int32_t i) { return data[i] >= level; },
      [=](std::int32_t i) { return data[i] > level; });
}

std::int32_t SignalDsp::findFirstAtOrBelow(const double* data, double level,
                                           std::int32_t count) const {
  return blockWalk<16>(
      count, [=](std::int32_t i) { return data[i] <= level; },
      [=](std::int32_t i) { return data[i] < level; });
}

std::int32_t SignalDsp::findFirstCrossing(const double* data, double level,
                                          std::int32_t count) const {
  if (count <= 0) {
    return count;
  }
  // A first sample that is not a number is treated as above the level.
  if (data[0] <= level) {
    return findFirstAtOrAbove(data, level, count);
  }
  return findFirstAtOrBelow(data, level, count);
}

std::int32_t SignalDsp::countCrossings(const double* data, double level, std::int32_t count) const {
  std::int32_t crossings = 0;
  std::int32_t position = 0;
  std::int32_t remaining = count;
  while (remaining > 0) {
    const std::int32_t k = findFirstCrossing(data + position, level, remaining);
    if (k >= remaining) {
      break;
    }
    if (k == 0) {
      // The first sample lies on the level and the inclusive block test found it again: it is
      // the crossing already counted (or the start of the record), not a new one.
      ++position;
      --remaining;
      continue;
    }
    ++crossings;
    position += k;
    remaining -= k;
  }
  return crossings;
}

std::int32_t SignalDsp::findFirstBetween(const double* data, double upper, double lower,
                                         std::int32_t count) const {
  const auto inside = [=](std::int32_t i) { return lower < data[i] && data[i] < upper; };
  return blockWalk<16>(count, inside, inside);
}
