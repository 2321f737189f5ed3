// Regression tests for what the fuzz targets found, one test per finding, each with the input
// that showed it and the result the operation now gives.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "dsp/SignalDsp.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// findPeak: with neighbours within a rounding of the maximum the parabola's denominator
// cancelled to 0 and the peak came out as -inf; with neighbours of opposite sign near the
// largest doubles, or infinite ones, its sums overflowed and it came out as NaN. The vertex
// of a first strict maximum whose right neighbour is not above it lies within half a sample.
TEST(FuzzFindings, FindPeakStaysWithinHalfASampleWhereTheParabolaCancelsOrOverflows) {
  const struct {
    const char* name;
    std::vector<double> values;  // count 4, so index 3 is inside the searched range
    double expected;
  } cases[] = {
      {"right neighbour equal, left one a rounding below",
       {0.0, 0.99999999999999989, 1.0, 1.0},
       2.5},
      {"neighbours spanning more than the largest double", {0.0, -1.5e308, 1.5e308, 1.5e308}, 2.5},
      {"left neighbour minus infinity", {0.0, -kInfinity, 4.0, 1.0}, 2.5},
      {"right neighbour minus infinity", {0.0, 1.0, 4.0, -kInfinity}, 1.5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(signalDsp.findPeak(c.values.data(), 4), c.expected) << c.name;
  }
  // Where the sums keep their precision the formula's own result stands, to the bit.
  const double values[] = {0.0, 1.0, 4.0, 3.0};
  EXPECT_EQ(signalDsp.findPeak(values, 4), 2.25);
}

}  // namespace
