// Helpers shared by the measurement files: the permille level and the forward searches from a
// position that locate edges and cycles. Internal to the measurement library.
#pragma once

#include <cstdint>

#include "internal/BlockWalk.h"

namespace scopedsp::measure {

// level(L) = min + ((max - min) * 0.001) * L, each step rounded to double in that order.
inline double permilleLevel(double maximum, double minimum, double permille) {
  return minimum + ((maximum - minimum) * 0.001) * permille;
}

// Index of the first sample in from .. count - 1 that passes `test`, or count when none does.
// The same test applies everywhere, so the 16 / 1 walk gives the plain loop's answer.
template <class Test>
std::int32_t findFrom(const double* data, std::int32_t from, std::int32_t count, Test test) {
  const double* rest = data + from;
  const auto passes = [rest, test](std::int32_t i) { return test(rest[i]); };
  return from + scopedsp::blockWalk<16>(count - from, passes, passes);
}

// One cycle located by three searches from `from`: start at the first sample beyond the level
// on the leading side (strictly above it for a high-first cycle, strictly below for a
// low-first one), middle at the first sample beyond it on the other side from start on, end at
// the next sample beyond it on the leading side again. A search that finds nothing gives count,
// and so do the searches after it; start == end means no cycle at all.
struct Cycle {
  std::int32_t start;
  std::int32_t middle;
  std::int32_t end;
};

inline Cycle findCycle(const double* data, std::int32_t from, std::int32_t count, double level,
                       bool highFirst) {
  const auto above = [level](double x) { return x > level; };
  const auto below = [level](double x) { return x < level; };
  Cycle cycle{};
  if (highFirst) {
    cycle.start = findFrom(data, from, count, above);
    cycle.middle = findFrom(data, cycle.start, count, below);
    cycle.end = findFrom(data, cycle.middle, count, above);
  } else {
    cycle.start = findFrom(data, from, count, below);
    cycle.middle = findFrom(data, cycle.start, count, above);
    cycle.end = findFrom(data, cycle.middle, count, below);
  }
  return cycle;
}

}  // namespace scopedsp::measure
