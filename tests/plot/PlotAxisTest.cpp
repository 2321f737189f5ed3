/*
 * Checks the tick arithmetic of plot axes: makeAxis picks a round step, forEachTick walks its
 * multiples within the range, fraction places a value between 0 and 1, and TickLabel turns a tick
 * into text. makeValueAxis widens the range of the data into an axis. Several tests run over
 * tables of ranges, from tiny ones to the limits of double, because rounding and overflow show up
 * there.
 */
#include "plot/PlotAxis.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using scopedsp::plot::Axis;
using scopedsp::plot::forEachTick;
using scopedsp::plot::makeAxis;
using scopedsp::plot::makeValueAxis;
using scopedsp::plot::TickLabel;

// Collects the ticks and checks on the way that the position handed to the callback agrees with
// fraction(), so each test that calls this covers both.
std::vector<double> ticksOf(const Axis& axis) {
  std::vector<double> ticks;
  forEachTick(axis, [&](double value, double position) {
    EXPECT_NEAR(position, axis.fraction(value), 1e-15);
    ticks.push_back(value);
  });
  return ticks;
}

TEST(PlotAxis, StepsAreRoundAndTicksCoverTheRange) {
  const double ranges[][2] = {{0.0, 1.0},         {0.0, 7.0},      {-3.2, 4.1},
                              {0.0, 99999.0},     {1e-9, 3e-9},    {-160e-6, 160e-6},
                              {12345.0, 12346.0}, {-1e300, 1e300}, {0.0, 1e-300}};
  for (const auto& range : ranges) {
    const Axis axis = makeAxis(range[0], range[1], 0.0);
    // Takes out the power of ten: a step of 0.2 with exponent -1 gives 2.
    const double mantissa = axis.step / std::pow(10.0, axis.exponent);
    EXPECT_TRUE(std::fabs(mantissa - 1.0) < 1e-9 || std::fabs(mantissa - 2.0) < 1e-9 ||
                std::fabs(mantissa - 5.0) < 1e-9)
        << range[0] << " .. " << range[1] << ": step " << axis.step;
    const std::vector<double> ticks = ticksOf(axis);
    // About six intervals: the round step is within a factor 2.5 of a sixth of the range.
    EXPECT_GE(ticks.size(), 3u) << range[0] << " .. " << range[1];
    // Six intervals times 2.5 make 15, which have 16 ticks.
    EXPECT_LE(ticks.size(), 16u) << range[0] << " .. " << range[1];
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_GE(ticks[i], range[0]);
      EXPECT_LE(ticks[i], range[1]);
      const double multiple = ticks[i] / axis.step;
      EXPECT_NEAR(multiple, std::round(multiple), 1e-6);
      if (i > 0) {
        EXPECT_GT(ticks[i], ticks[i - 1]);
      }
    }
    // The first tick is the first multiple at or after low: one step earlier is outside.
    EXPECT_LT(ticks.front() - axis.step, range[0] + axis.step * 1e-9);
  }
}

TEST(PlotAxis, MinimumStepIsKept) {
  // Sample indices: never a tick between two rows.
  const Axis axis = makeAxis(0.0, 3.0, 1.0);
  // A sixth of the range 0 to 3 is 0.5, less than the minimum step, so the minimum of 1 wins.
  EXPECT_EQ(axis.step, 1.0);
  EXPECT_EQ(ticksOf(axis), (std::vector<double>{0.0, 1.0, 2.0, 3.0}));
}

TEST(PlotAxis, FractionMapsTheEndsToZeroAndOne) {
  for (const auto& [low, high] : {std::pair{-2.0, 6.0}, std::pair{-DBL_MAX, DBL_MAX}}) {
    const Axis axis = makeAxis(low, high, 0.0);
    EXPECT_EQ(axis.fraction(low), 0.0);
    EXPECT_EQ(axis.fraction(high), 1.0);
    // Each end is halved before the sum, and fraction() must cope with a range whose high - low
    // overflows for the DBL_MAX pair. The first pair gives 2, halfway from -2 to 6.
    EXPECT_DOUBLE_EQ(axis.fraction(low * 0.5 + high * 0.5), 0.5);
  }
}

TEST(PlotAxis, ValueAxisHoldsTheDataWithAMargin) {
  struct Case {
    double lowest;
    double highest;
  };
  const Case cases[] = {{-1.0, 1.0},        {3.0, 3.0},          {0.0, 0.0}, {-5e-12, -5e-12},
                        {1.0, 1.0 + 1e-14}, {-DBL_MAX, DBL_MAX}, {0.2, 3.3}};
  for (const Case& c : cases) {
    const Axis axis = makeValueAxis(c.lowest, c.highest);
    EXPECT_TRUE(std::isfinite(axis.low) && std::isfinite(axis.high));
    EXPECT_LT(axis.low, axis.high) << c.lowest << " .. " << c.highest;
    EXPECT_LE(axis.low, c.lowest);
    EXPECT_GE(axis.high, c.highest);
    // No finite value lies beyond DBL_MAX, so that case has no room for a margin and its ends may
    // sit on the frame.
    if (c.lowest > -DBL_MAX) {
      // Strictly inside: a constant record is drawn across the middle, not on the frame.
      EXPECT_GT(axis.fraction(c.lowest), 0.0);
      EXPECT_LT(axis.fraction(c.highest), 1.0);
    }
  }
}

TEST(PlotAxis, TickLabelsReadBackAsTheirTicks) {
  const double ranges[][2] = {{0.0, 1.0},  {-3.2, 4.1},     {0.0, 99999.0},   {1e-9, 3e-9},
                              {0.0, 2e12}, {-1e-11, 1e-11}, {-160e-6, 160e-6}};
  for (const auto& range : ranges) {
    const Axis axis = makeAxis(range[0], range[1], 0.0);
    forEachTick(axis, [&](double value, double) {
      const std::string text(TickLabel(axis, value).text());
      if (value == 0.0) {
        EXPECT_NE(text[0], '-') << text;
      }
      // A label may round its value, but by no more than a millionth of a step, so neighbouring
      // labels stay distinct.
      EXPECT_NEAR(std::strtod(text.c_str(), nullptr), value, axis.step * 1e-6) << text;
    });
  }
}

TEST(PlotAxis, TickLabelFormsAreFixedOrExponent) {
  const Axis unit = makeAxis(0.0, 1.0, 0.0);
  EXPECT_EQ(TickLabel(unit, 0.2).text(), "0.2");
  // Negative zero must lose its sign, and zero keeps the decimals of the other labels: 0.0 beside
  // 0.2.
  EXPECT_EQ(TickLabel(unit, -0.0).text(), "0.0");
  const Axis large = makeAxis(0.0, 6e12, 0.0);
  EXPECT_EQ(TickLabel(large, 2e12).text(), "2e+12");
  const Axis fine = makeAxis(0.0, 6e-12, 0.0);
  EXPECT_EQ(TickLabel(fine, 2e-12).text(), "2e-12");
}

}  // namespace
