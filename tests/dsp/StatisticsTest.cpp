#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/SignalDsp.h"

namespace {

TEST(Statistics, EmptyAndSingleValueEdges) {
  const double one[] = {-2.5};
  EXPECT_EQ(signalDsp.computeMean(one, 0), 0.0);
  EXPECT_EQ(signalDsp.computeRms(one, 0), 0.0);
  EXPECT_EQ(signalDsp.computeMean(one, 1), -2.5);
  EXPECT_EQ(signalDsp.computeRms(one, 1), 2.5);

  // No guard on the variance divisor: 0 / -1 for no values, 0 / 0 for one.
  const double emptyVariance = signalDsp.computeVariance(one, 0);
  EXPECT_EQ(emptyVariance, 0.0);
  EXPECT_TRUE(std::signbit(emptyVariance));
  EXPECT_TRUE(std::signbit(signalDsp.computeStdDev(one, 0)));
  EXPECT_TRUE(std::isnan(signalDsp.computeVariance(one, 1)));
  EXPECT_TRUE(std::isnan(signalDsp.computeStdDev(one, 1)));
}

TEST(Statistics, SmallKnownResults) {
  const double pair[] = {1.0, 7.0};
  EXPECT_EQ(signalDsp.computeRms(pair, 2), 5.0);
  EXPECT_EQ(signalDsp.computeMean(pair, 2), 4.0);

  const double four[] = {1.0, 2.0, 3.0, 4.0};
  EXPECT_EQ(signalDsp.computeMean(four, 4), 2.5);
  EXPECT_EQ(signalDsp.computeVariance(four, 4), 5.0 / 3.0);  // count - 1 divisor, not 1.25
  EXPECT_EQ(signalDsp.computeStdDev(four, 4), std::sqrt(5.0 / 3.0));

  const double withNan[] = {1.0, NAN, 3.0};
  EXPECT_TRUE(std::isnan(signalDsp.computeMean(withNan, 3)));
  EXPECT_TRUE(std::isnan(signalDsp.computeRms(withNan, 3)));
}

TEST(Statistics, SumsRunInIndexOrderAcrossBlockBoundaries) {
  // Values of many magnitudes, compared bit for bit against one sequential accumulator.
  std::uint32_t state = 12345u;
  auto nextValue = [&state](std::int32_t i) {
    state = state * 1664525u + 1013904223u;
    return (state / 4294967296.0 - 0.5) * std::pow(10.0, (i * 7) % 23 - 11);
  };
  for (std::int32_t count : {15, 16, 17, 255, 256, 257, 271, 272, 16384}) {
    SCOPED_TRACE("count " + std::to_string(count));
    std::vector<double> data(count);
    for (std::int32_t i = 0; i < count; ++i) {
      data[i] = nextValue(i);
    }
    double sum = 0.0, squares = 0.0;
    for (std::int32_t i = 0; i < count; ++i) {
      sum += data[i];
      squares += data[i] * data[i];
    }
    const double mean = sum / static_cast<double>(count);
    double deviations = 0.0;
    for (std::int32_t i = 0; i < count; ++i) {
      deviations += (data[i] - mean) * (data[i] - mean);
    }
    EXPECT_EQ(signalDsp.computeMean(data.data(), count), mean);
    EXPECT_EQ(signalDsp.computeRms(data.data(), count),
              std::sqrt(squares / static_cast<double>(count)));
    EXPECT_EQ(signalDsp.computeVariance(data.data(), count),
              deviations / (static_cast<double>(count) - 1.0));
  }
}

TEST(Statistics, MeanAddsStrictlyFromTheFirstElement) {
  // Every 1.0 added to 1e16 is lost (a tie, rounded to the even 1e16), and the last element
  // cancels the first: only a single left-to-right accumulator ends at exactly 0. Pairwise,
  // per-block or multi-lane sums keep some of the ones.
  for (std::int32_t count : {17, 271, 272, 16384}) {
    SCOPED_TRACE("count " + std::to_string(count));
    std::vector<double> data(count, 1.0);
    data.front() = 1e16;
    data.back() = -1e16;
    EXPECT_EQ(signalDsp.computeMean(data.data(), count), 0.0);
  }
}

TEST(Statistics, BandLevelIsTheRootSumSquareOfTheBand) {
  const double data[] = {1.0, 2.0, -3.0, 4.0, 5.0, 6.0};
  struct Case {
    std::int32_t centre;
    std::int32_t width;
    double expected;
  };
  const Case cases[] = {
      {3, 0, 0.0},
      {2, 1, 3.0},                           // the single value at the centre, as a magnitude
      {3, 4, std::sqrt(4.0 + 9 + 16 + 25)},  // even width: centre - 2 .. centre + 1
      {3, 3, std::sqrt(9.0 + 16 + 25)},      // odd width: symmetric
      {3, 6, std::sqrt(1.0 + 4 + 9 + 16 + 25 + 36)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("centre " + std::to_string(c.centre) + ", width " + std::to_string(c.width));
    EXPECT_EQ(signalDsp.computeBandLevel(data, c.centre, c.width), c.expected);
  }
}

}  // namespace
