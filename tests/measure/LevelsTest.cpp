#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "AllocationControl.h"
#include "RecordFixtures.h"
#include "measure/WaveMeasure.h"

namespace {

using measure_test::dutyWave;

TEST(Levels, ExtremesPeakToPeakAndRmsIgnoreTheirThirdArgument) {
  const double record[] = {-3.0, 5.0, 1.0};
  for (const std::int32_t ignored : {0, 1, -7, 1000000}) {
    EXPECT_EQ(waveMeasure.MeasureMaximum(record, 3, ignored), 5.0);
    EXPECT_EQ(waveMeasure.MeasureMinimum(record, 3, ignored), -3.0);
    EXPECT_EQ(waveMeasure.MeasurePeakToPeak(record, 3, ignored), 8.0);
    EXPECT_EQ(waveMeasure.MeasureAmplitude(record, 3, ignored), 8.0);
    EXPECT_DOUBLE_EQ(waveMeasure.MeasureRms(record, 3, ignored), std::sqrt(35.0 / 3.0));
  }
}

TEST(Levels, MeanIsWeightedByThePeakTwoCosineWindow) {
  // Weights 0, 1.5, 1.5, 0 for four samples: the sum 3 over 4.
  const std::vector<double> four(4, 1.0);
  EXPECT_NEAR(waveMeasure.MeasureMean(four.data(), 4), 0.75, 1e-15);
  const std::vector<double> ones(16384, 1.0);
  EXPECT_NEAR(waveMeasure.MeasureMean(ones.data(), 16384), 16383.0 / 16384.0, 1e-12);
  // The weighting happens on a copy.
  EXPECT_EQ(ones[1], 1.0);
  // A single sample has the weight 1.
  const double one = 2.5;
  EXPECT_EQ(waveMeasure.MeasureMean(&one, 1), 2.5);
}

TEST(Levels, MeanAfterAllocationFailures) {
  const std::vector<double> ones(64, 1.0);
  {
    allocation_control::ScopedAllocationFailure copyFails(1);
    EXPECT_EQ(waveMeasure.MeasureMean(ones.data(), 64), 0.0);
  }
  {
    // Without memory for the weights the copy stays unweighted: the plain mean.
    allocation_control::ScopedAllocationFailure weightsFail(2, -1);
    EXPECT_EQ(waveMeasure.MeasureMean(ones.data(), 64), 1.0);
    EXPECT_EQ(allocation_control::liveAllocations(), 0);
  }
  EXPECT_NEAR(waveMeasure.MeasureMean(ones.data(), 64), 63.0 / 64.0, 1e-14);
  EXPECT_EQ(allocation_control::liveAllocations(), 0);
}

TEST(Levels, CycleRmsAndMeanCoverTheFirstFullCycle) {
  // After the crossing at 300 the cycle is 1000 .. 1999, 300 samples of it high.
  const std::vector<double> wave = dutyWave(2500);
  EXPECT_DOUBLE_EQ(waveMeasure.MeasureCycleMean(wave.data(), 2500, 500.0), 0.3);
  EXPECT_DOUBLE_EQ(waveMeasure.MeasureCycleRms(wave.data(), 2500, 500.0), std::sqrt(0.3));

  // Scaling the high level to 2.0 gives mean 0.6 and RMS sqrt(1.2): the cycle's own samples.
  std::vector<double> doubled = wave;
  for (double& x : doubled) {
    x *= 2.0;
  }
  EXPECT_DOUBLE_EQ(waveMeasure.MeasureCycleMean(doubled.data(), 2500, 500.0), 0.6);
  EXPECT_DOUBLE_EQ(waveMeasure.MeasureCycleRms(doubled.data(), 2500, 500.0), std::sqrt(1.2));

  // A cycle cut off by the record's end runs to it: 1000 .. 1799, 300 of 800 samples high.
  EXPECT_DOUBLE_EQ(waveMeasure.MeasureCycleMean(wave.data(), 1800, 500.0), 300.0 / 800.0);
}

TEST(Levels, CycleOfAConstantRecordIsEmpty) {
  const std::vector<double> constant(100, 4.0);
  EXPECT_EQ(waveMeasure.MeasureCycleRms(constant.data(), 100, 500.0), 0.0);
  EXPECT_EQ(waveMeasure.MeasureCycleMean(constant.data(), 100, 500.0), 0.0);
}

TEST(Levels, ReferenceLevelByTypeCode) {
  const double record[] = {-3.0, 5.0, 1.0};
  const struct {
    std::uint32_t type;
    double level;
  } cases[] = {
      {0, 1.0},  {3, 1.0},  {4, -3.0},   {8, -3.0},          {9, 1.0},
      {16, 1.0}, {17, 0.0}, {1000, 0.0}, {4294967295u, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(waveMeasure.ReferenceLevel(record, 3, c.type), c.level) << c.type;
  }
  // Undefined codes do not look at the record at all.
  EXPECT_EQ(waveMeasure.ReferenceLevel(nullptr, 3, 17), 0.0);
  EXPECT_EQ(waveMeasure.ReferenceLevel(nullptr, 3, 4294967295u), 0.0);
}

TEST(Levels, WeightRecordMultipliesSampleBySample) {
  std::vector<double> record = {1.5, -2.0, 3.0, 0.25};
  const std::vector<double> unchanged = record;
  const std::vector<double> flat(4, 1.0);
  waveMeasure.WeightRecord(record.data(), flat.data(), 4);
  EXPECT_EQ(record, unchanged);

  const std::vector<double> window = {0.0, 0.5, 2.0, -4.0};
  waveMeasure.WeightRecord(record.data(), window.data(), 0);
  EXPECT_EQ(record, unchanged);
  waveMeasure.WeightRecord(record.data(), window.data(), 4);
  EXPECT_EQ(record, (std::vector<double>{0.0, -1.0, 6.0, -1.0}));
}

}  // namespace
