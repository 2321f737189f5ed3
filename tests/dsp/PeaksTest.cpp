#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/SignalDsp.h"

namespace {

const double kNan = std::nan("");

std::string describe(const std::vector<double>& values) {
  std::string text = "[";
  for (double v : values) {
    text += (text.size() > 1 ? ", " : "") + std::to_string(v);
  }
  return text + "]";
}

TEST(FindPeak, InterpolatesAroundTheFirstStrictMaximum) {
  struct Case {
    std::vector<double> values;
    double expected;
  };
  const Case cases[] = {
      {{0, 1, 4, 1, 0}, 2.0},
      {{0, 1, 4, 3, 0}, 2.25},  // 2 - (3 - 1) / (2 ((1 - 8) + 3))
      {{0, 4, 4, 0}, 1.5},      // the first of equal maxima, vertex midway
      {{5, 4.9, 1, 0}, 0.0},    // maximum at index 0: no interpolation
      {{-2, -3, -1.5}, 0.0},    // nothing above -1
      {{-1, -1, -1}, 0.0},
      {{kNan, 0, 3, 1, 0}, 2.0 - 1.0 / (2.0 * ((0.0 - 6.0) + 1.0))},  // the NaN is skipped
      {{-5, -0.5, -0.75}, 1.0 - (-0.75 - -5.0) / (2.0 * ((-5.0 - -1.0) + -0.75))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.values));
    EXPECT_EQ(signalDsp.findPeak(c.values.data(), static_cast<std::int32_t>(c.values.size())),
              c.expected);
  }
  EXPECT_EQ(signalDsp.findPeak(nullptr, 0), 0.0);  // reads nothing
}

TEST(FindPeak, MaximumAtTheLastElementTakesTheFollowingElementAsNeighbour) {
  const double values[] = {0, 1, 4, 3};
  EXPECT_EQ(signalDsp.findPeak(values, 3), 2.25);
}

TEST(FindPeak, FirstOfEqualMaximaAcrossBlockBoundaries) {
  std::vector<double> values(16384, 0.0);
  values[255] = values[256] = 4.0;  // straddles the first 256-element block
  values[16000] = 4.0;
  EXPECT_EQ(signalDsp.findPeak(values.data(), 16384), 255.5);

  // A sampled parabola whose vertex lies between bins, deep in the record.
  for (std::int32_t i = 0; i < 16384; ++i) {
    const double x = i - 9000.3;
    values[i] = 1.0e6 - x * x;
  }
  EXPECT_NEAR(signalDsp.findPeak(values.data(), 16384), 9000.3, 1e-6);
}

TEST(FindNearExtreme, FirstSampleStrictlyInsideTheBandAroundMaxThenMin) {
  struct Case {
    std::vector<double> values;
    double fraction;
    std::int32_t expected;
  };
  const Case cases[] = {
      {{9.5, 3, 10}, 0.1, 0},                               // 9.5 lies strictly between 9 and 11
      {{9, 3, 10}, 0.1, 2},                                 // 9 is on the edge, not inside
      {{9.5, 3, 10}, 0.0, 3},                               // empty bands
      {{9.5, 3, 10}, -0.1, 3},   {{-100, 5, -99}, 0.1, 1},  // the band around max decides first
      {{-9.5, -3, -10}, 0.1, 0},  // no sample above 0: the band around min, -11 .. -9
      {{-9, -3, -10}, 0.1, 2},   {{-9.5, -3, -10}, -0.1, 3}, {{0, 0, 0}, 0.5, 3},
      {{kNan, 9.5, 10}, 0.1, 1},  // a NaN is neither an extreme nor inside a band
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.values) + ", fraction " + std::to_string(c.fraction));
    EXPECT_EQ(signalDsp.findNearExtreme(c.values.data(), c.fraction,
                                        static_cast<std::int32_t>(c.values.size())),
              c.expected);
  }
  EXPECT_EQ(signalDsp.findNearExtreme(nullptr, 0.1, 0), 0);
}

TEST(FindLargestStep, LaterIndexOfTheFirstSteepestPair) {
  struct Case {
    std::vector<double> values;
    std::int32_t expected;
  };
  const Case cases[] = {
      {{0, 0, 5, 5, 0}, 2},  // steps of 5 at (1, 2) and (3, 4) tie: the first wins
      {{0, -3, 0}, 1},       // by absolute size
      {{1, 1, 1}, 0},       {{7}, 0},
      {{0, kNan, 0, 2}, 3},  // steps involving the NaN are never taken
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.values));
    EXPECT_EQ(
        signalDsp.findLargestStep(c.values.data(), static_cast<std::int32_t>(c.values.size())),
        c.expected);
  }
  EXPECT_EQ(signalDsp.findLargestStep(nullptr, 0), 0);
  EXPECT_EQ(signalDsp.findLargestStep(nullptr, -5), 0);

  std::vector<double> ramp(300);
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    ramp[i] = 0.01 * static_cast<double>(i);
  }
  ramp[290] += 1.0;  // the steepest pair ends past the first 256-element block
  EXPECT_EQ(signalDsp.findLargestStep(ramp.data(), 300), 290);
}

}  // namespace
