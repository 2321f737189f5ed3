/*
 * Checks the harmonic distortion measurement, in percent, on synthetic 16384-sample records of a
 * cosine with chosen harmonics. Expected values follow from the amplitude ratios, within half a
 * percentage point because the samples are whole numbers. Records that cannot be measured must
 * give exactly 0.0, whether the fundamental is too high, absent or spoiled by a NaN, or an
 * allocation fails. The allocation test also counts live allocations, so its own record is built
 * before any failure is armed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "AllocationControl.h"
#include "internal/MathConstants.h"
#include "measure/WaveMeasure.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using scopedsp::kPi;

// 16384 samples of a fundamental of `cycles` cycles at `amplitude` plus the given harmonics, each
// rounded to a whole sample value as an acquisition would be.
std::vector<double> tone(double cycles, double amplitude,
                         const std::vector<std::pair<std::int32_t, double>>& harmonics) {
  std::vector<double> record(16384);
  for (std::int32_t i = 0; i < 16384; ++i) {
    const double angle = 2.0 * kPi * cycles * i / 16384.0;
    // Each component is made whole before it is added, so the sum is whole too: 10.6 + 0.49 =
    // 11.09 becomes 11, and 10.3 + 0.49 = 10.79 becomes 10.
    double x = std::trunc(std::cos(angle) * amplitude + 0.49);
    for (const auto& [order, level] : harmonics) {
      x += std::trunc(std::cos(order * angle) * level + 0.49);
    }
    record[i] = x;
  }
  return record;
}

TEST(HarmonicDistortion, SumsTheHarmonicBandsAgainstTheFundamental) {
  // Harmonics 2, 3 and 4 at a tenth of the fundamental each: 30 % as a plain sum of the band
  // levels, where a root-sum-square would give about 17.3 %.
  const std::vector<double> dirty = tone(32.0, 19660.0, {{2, 1966.0}, {3, 1966.0}, {4, 1966.0}});
  const double distortion = waveMeasure.MeasureHarmonicDistortion(dirty.data(), 0.0, 0.0, 16384);
  EXPECT_NEAR(distortion, 30.0, 0.5);

  const std::vector<double> second = tone(32.0, 19660.0, {{2, 3932.0}});
  // One harmonic at 3932 / 19660 gives 20 %, here with nonzero second and third arguments.
  EXPECT_NEAR(waveMeasure.MeasureHarmonicDistortion(second.data(), 1.0, 2.0, 16384), 20.0, 0.5);

  const std::vector<double> clean = tone(32.0, 19660.0, {});
  // Whole-number samples leave a small residue even without harmonics, hence an upper bound
  // instead of zero.
  EXPECT_LT(waveMeasure.MeasureHarmonicDistortion(clean.data(), 0.0, 0.0, 16384), 0.5);
}

TEST(HarmonicDistortion, FundamentalsTooHighAreRejected) {
  const struct {
    double cycles;
    bool measured;
  } cases[] = {
      {256.0, true},   // 8 * round(8 * 256) = 16384: still inside
      {257.0, false},  // 8 * 2056 exceeds 16384
      {300.0, false},
  };
  for (const auto& c : cases) {
    const std::vector<double> record = tone(c.cycles, 10000.0, {{2, 1000.0}});
    const double distortion = waveMeasure.MeasureHarmonicDistortion(record.data(), 0.0, 0.0, 16384);
    if (c.measured) {
      EXPECT_NEAR(distortion, 10.0, 0.5) << c.cycles;
    } else {
      // Rejection is an exact 0.0, although the record does hold a 10 % second harmonic.
      EXPECT_EQ(distortion, 0.0) << c.cycles;
    }
  }
}

TEST(HarmonicDistortion, RecordsWithoutFundamentalGiveZero) {
  const std::vector<double> constant(16384, 3.0);
  EXPECT_EQ(waveMeasure.MeasureHarmonicDistortion(constant.data(), 0.0, 0.0, 16384), 0.0);
  std::vector<double> withNaN = tone(32.0, 19660.0, {{2, 1966.0}});
  // One NaN among otherwise measurable samples is enough to turn the result into 0.0.
  withNaN[100] = kNaN;
  EXPECT_EQ(waveMeasure.MeasureHarmonicDistortion(withNaN.data(), 0.0, 0.0, 16384), 0.0);
  EXPECT_EQ(waveMeasure.MeasureHarmonicDistortion(nullptr, 0.0, 0.0, 0), 0.0);
}

TEST(HarmonicDistortion, AllocationFailuresGiveZeroAndLeaveNothingAllocated) {
  const std::vector<double> dirty = tone(32.0, 19660.0, {{2, 1966.0}, {3, 1966.0}});
  // 1: the spectrum; 2 and 3: the transform's scratch arrays.
  for (const std::int64_t failing : {1, 2, 3}) {
    // Declared inside the loop, so each pass arms its own failure and ends it before the next.
    allocation_control::ScopedAllocationFailure fail(failing);
    EXPECT_EQ(waveMeasure.MeasureHarmonicDistortion(dirty.data(), 0.0, 0.0, 16384), 0.0) << failing;
    EXPECT_EQ(allocation_control::liveAllocations(), 0) << failing;
  }
  // With no failure armed the same record measures again: two harmonics at a tenth each add up to
  // about 20 %, well above 15.
  EXPECT_GT(waveMeasure.MeasureHarmonicDistortion(dirty.data(), 0.0, 0.0, 16384), 15.0);
  EXPECT_EQ(allocation_control::liveAllocations(), 0);
}

}  // namespace
