#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "AllocationControl.h"
#include "RecordFixtures.h"
#include "measure/WaveMeasure.h"
#include "support/Records.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::int32_t size(const std::vector<double>& v) {
  return static_cast<std::int32_t>(v.size());
}

// `n` copies of `value` appended to `record`.
void append(std::vector<double>& record, std::int32_t n, double value) {
  record.insert(record.end(), static_cast<std::size_t>(n), value);
}

// Level sets of a pulse: 500 at 0.0, 490 at 1.0, 10 at 1.2.
std::vector<double> pulseWithOvershoot() {
  std::vector<double> record;
  append(record, 500, 0.0);
  append(record, 490, 1.0);
  append(record, 10, 1.2);
  return record;
}

// The lower edge of the bin that holds 1.0 when 0 .. 1.2 spans bins 0 .. 1000 (bin 833).
constexpr double kTopOfPulse = 833.0 * 1.2 / 1000.0;

TEST(Overshoot, TopLevelIsTheLowerEdgeOfTheMostFrequentUpperBin) {
  const double expected = (1.2 - kTopOfPulse) / kTopOfPulse * 100.0;
  std::vector<double> record = pulseWithOvershoot();
  const double sorted = waveMeasure.MeasureOvershoot(record.data(), size(record), 0);
  EXPECT_NEAR(sorted, expected, 1e-9);
  EXPECT_GT(sorted, 20.04);  // not 20.0: the top level lies just below 1.0
  EXPECT_EQ(waveMeasure.MeasurePreshoot(record.data(), size(record), 0), 0.0);

  // The order of the samples does not matter.
  std::reverse(record.begin(), record.end());
  std::rotate(record.begin(), record.begin() + 337, record.end());
  EXPECT_EQ(waveMeasure.MeasureOvershoot(record.data(), size(record), 0), sorted);
}

TEST(Overshoot, PreshootMeasuresTheExcursionBelowTheBase) {
  std::vector<double> record;
  append(record, 490, 0.0);
  append(record, 10, -0.2);
  append(record, 500, 1.0);
  EXPECT_EQ(waveMeasure.MeasureOvershoot(record.data(), size(record), 0), 0.0);
  const double preshoot = waveMeasure.MeasurePreshoot(record.data(), size(record), 0);
  EXPECT_NEAR(preshoot, (1.2 - kTopOfPulse) / kTopOfPulse * 100.0, 1e-9);
  // The record itself is left as it was.
  EXPECT_EQ(record[490], -0.2);
}

TEST(Overshoot, TwoLevelWavesHaveNone) {
  const std::vector<double> square = support::squareRecord(1024, 64);
  EXPECT_EQ(waveMeasure.MeasureOvershoot(square.data(), 1024, 0), 0.0);
  EXPECT_EQ(waveMeasure.MeasurePreshoot(square.data(), 1024, 0), 0.0);
  // Far from zero the bins come out of rounding a little past the ends of the histogram; they
  // are counted at the ends and the answer is still 0.
  const std::vector<double> offsetSquare = measure_test::twoLevelWave(64, 1e17 - 64.0, 8, 1e17, 8);
  EXPECT_EQ(waveMeasure.MeasureOvershoot(offsetSquare.data(), 64, 0), 0.0);
  EXPECT_EQ(waveMeasure.MeasurePreshoot(offsetSquare.data(), 64, 0), 0.0);
}

TEST(Overshoot, HistogramTiesAndHalves) {
  const struct {
    const char* name;
    std::vector<std::pair<std::int32_t, double>> levels;  // sample count, value
    double overshoot;
  } cases[] = {
      // Equal counts at 0.8 and 0.9: the lower bin is the top level.
      {"lowest bin wins a tie", {{10, 0.0}, {5, 0.8}, {5, 0.9}, {1, 1.0}}, 25.0},
      // Bin 500 belongs to the upper half, so 0.5 is the top level, not 1.0.
      {"middle bin is in the upper half", {{10, 0.0}, {6, 0.5}, {5, 1.0}}, 100.0},
      // The base is the most frequent lower bin (0.2), not the minimum.
      {"base is the most frequent lower bin",
       {{1, 0.0}, {9, 0.2}, {10, 0.8}, {1, 1.0}},
       100.0 / 3.0},
  };
  for (const auto& c : cases) {
    std::vector<double> record;
    for (const auto& [n, value] : c.levels) {
      append(record, n, value);
    }
    EXPECT_NEAR(waveMeasure.MeasureOvershoot(record.data(), size(record), 0), c.overshoot, 1e-9)
        << c.name;
  }
}

TEST(Overshoot, RecordsWithoutAFiniteRange) {
  const struct {
    const char* name;
    std::vector<double> record;
  } cases[] = {
      {"constant", {2.0, 2.0, 2.0}},
      {"single sample", {7.0}},
      {"all NaN", {kNaN, kNaN}},
      {"infinite maximum", {0.0, 1.0, kInf}},
      {"infinite minimum", {-kInf, 0.0, 1.0}},
      {"range too narrow to scale", {0.0, 1e-310}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(waveMeasure.MeasureOvershoot(c.record.data(), size(c.record), 0), 0.0) << c.name;
    EXPECT_EQ(waveMeasure.MeasurePreshoot(c.record.data(), size(c.record), 0), 0.0) << c.name;
  }
  EXPECT_EQ(waveMeasure.MeasureOvershoot(nullptr, 0, 0), 0.0);
}

TEST(Overshoot, NaNSamplesAreLeftOutOfTheHistogram) {
  std::vector<double> record = pulseWithOvershoot();
  const double clean = waveMeasure.MeasureOvershoot(record.data(), size(record), 0);
  record[0] = kNaN;
  record[700] = kNaN;
  record.push_back(kNaN);
  EXPECT_EQ(waveMeasure.MeasureOvershoot(record.data(), size(record), 0), clean);
}

TEST(Overshoot, PreshootReturnsZeroWhenItsCopyCannotBeObtained) {
  // Inverted, the pulse's overshoot becomes a preshoot of about 20 %.
  std::vector<double> inverted = pulseWithOvershoot();
  for (double& x : inverted) {
    x = -x;
  }
  {
    allocation_control::ScopedAllocationFailure fail(1);
    EXPECT_EQ(waveMeasure.MeasurePreshoot(inverted.data(), size(inverted), 0), 0.0);
  }
  EXPECT_NEAR(waveMeasure.MeasurePreshoot(inverted.data(), size(inverted), 0),
              (1.2 - kTopOfPulse) / kTopOfPulse * 100.0, 1e-9);
  EXPECT_EQ(allocation_control::liveAllocations(), 0);
}

TEST(Overshoot, ReservedIsAlwaysZero) {
  EXPECT_EQ(waveMeasure.MeasureReserved(0, 0, 0), 0.0);
  EXPECT_EQ(waveMeasure.MeasureReserved(-1, 16384, 7), 0.0);
}

}  // namespace
