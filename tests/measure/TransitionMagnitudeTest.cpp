// The pulse analysis at the ends of the doubles' range: records whose whole range is a few
// subnormal steps, and records near the largest double, whose plain sums overflow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "measure/Transitions.h"
#include "support/SameBits.h"

namespace {

using scopedsp::PulseAnalysis;
using scopedsp::PulseOptions;
using scopedsp::Record;
using scopedsp::StateLevelMethod;

constexpr double kSubnormalStep = std::numeric_limits<double>::denorm_min();

PulseOptions withMethod(StateLevelMethod method) {
  PulseOptions options;
  options.stateLevels = method;
  return options;
}

// Two samples `steps` subnormal steps apart: the bin width, range / 100, rounds to a whole step,
// and the centre of the top bin, minimum + 99.5 widths, used to land up to about 50 steps above
// the maximum (3083 steps: a width of 31, a top centre 3085.5 steps above the minimum). The
// levels stay inside the samples, whichever way they are found.
TEST(SubnormalRange, LevelsStayInsideTheSamples) {
  for (const double steps : {3.0, 7.0, 150.0, 3083.0, 9999.0}) {
    const std::vector<double> samples{(steps + 1.0) * kSubnormalStep, kSubnormalStep};
    for (const auto method : {StateLevelMethod::histogramMode, StateLevelMethod::histogramMean,
                              StateLevelMethod::minMax}) {
      const auto analysis = PulseAnalysis::analyze(Record{samples, 1e-9, 0.0}, withMethod(method));
      ASSERT_TRUE(analysis.ok()) << analysis.reason();
      const scopedsp::StateLevels& levels = analysis->stateLevels();
      EXPECT_LE(samples[1], levels.low) << steps << " steps, method " << static_cast<int>(method);
      EXPECT_LE(levels.low, levels.high) << steps << " steps";
      EXPECT_LE(levels.high, samples[0]) << steps << " steps, method " << static_cast<int>(method);
      EXPECT_EQ(levels.amplitude, levels.high - levels.low);
    }
  }
}

// A pulse train of 4 periods between -1.5 and 0.25 with two-sample ramps, ending low: 81 low
// samples, whose sum overflows once they are scaled by 2^1020 (and their squares by 2^600).
std::vector<double> unitTrain() {
  std::vector<double> x;
  for (int period = 0; period < 4; ++period) {
    x.insert(x.end(), 20, -1.5);
    x.insert(x.end(), {-1.0, -0.25});
    x.insert(x.end(), 20, 0.25);
    x.insert(x.end(), {-0.25, -1.0});
  }
  x.push_back(-1.5);
  return x;
}

std::vector<double> scaled(std::vector<double> x, int exponent) {
  for (double& v : x) {
    v = std::ldexp(v, exponent);
  }
  return x;
}

// Scaling the samples by a power of two scales every figure in signal units (signal per second
// included) by it and leaves times, frequencies, percentages and counts as they are, bit for bit:
// the means and rms values, per cycle too, of samples whose plain sums overflow are those of
// the unit record scaled, not infinite.
TEST(NearTheLargestDouble, FiguresAreThoseOfTheUnitRecordScaled) {
  struct Case {
    int exponent;
    StateLevelMethod method;
  };
  const std::vector<double> unit = unitTrain();
  for (const Case& c :
       {Case{600, StateLevelMethod::histogramMode}, Case{600, StateLevelMethod::histogramMean},
        Case{600, StateLevelMethod::minMax}, Case{1020, StateLevelMethod::histogramMode},
        Case{1020, StateLevelMethod::minMax}}) {
    const std::vector<double> big = scaled(unit, c.exponent);
    const auto reference = PulseAnalysis::analyze(Record{unit, 1.0, 0.0}, withMethod(c.method));
    const auto analysis = PulseAnalysis::analyze(Record{big, 1.0, 0.0}, withMethod(c.method));
    ASSERT_TRUE(reference.ok()) << reference.reason();
    ASSERT_TRUE(analysis.ok()) << analysis.reason();
    ASSERT_EQ(reference->transitions().size(), 8u);
    ASSERT_EQ(analysis->transitions().size(), 8u) << c.exponent;
    for (const scopedsp::MeasurementInfo& info : scopedsp::measurementTable()) {
      if (info.betweenTwoRecords) {
        continue;
      }
      const std::string where = std::string(info.name) + " at 2^" + std::to_string(c.exponent) +
                                ", method " + std::to_string(static_cast<int>(c.method));
      const auto expected = reference->measure(info.name);
      const auto measured = analysis->measure(info.name);
      const std::string_view name = info.name;
      if (name == "mean" || name == "rms" || name == "ac_rms" || name == "cycle_mean" ||
          name == "cycle_rms") {
        ASSERT_TRUE(expected.ok()) << where << ": " << expected.reason();
      }
      ASSERT_EQ(measured.ok(), expected.ok()) << where << ": " << measured.reason();
      if (!expected) {
        EXPECT_EQ(measured.reason(), expected.reason()) << where;
        continue;
      }
      ASSERT_EQ(measured->count, expected->count) << where;
      const bool inSignalUnits = info.unit == scopedsp::MeasurementUnit::signal ||
                                 info.unit == scopedsp::MeasurementUnit::signalPerSecond;
      const int exponent = inSignalUnits ? c.exponent : 0;
      for (std::size_t i = 0; i < expected->count; ++i) {
        EXPECT_TRUE(support::sameBits(measured->occurrences[i],
                                      std::ldexp(expected->occurrences[i], exponent)))
            << where << ", occurrence " << i << ": " << measured->occurrences[i] << " for "
            << expected->occurrences[i];
      }
    }
  }
}

}  // namespace
