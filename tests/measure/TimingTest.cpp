/*
 * Checks the waveform measurements of the shared waveMeasure object against small synthetic
 * records whose answers can be worked out by hand. A test builds a record, passes its pointer and
 * sample count with, where needed, a sample rate, a period count and levels in thousandths, and
 * compares the result with index distances converted to time, frequency, percent or degrees.
 * Levels are taken across the record's range (500 is the middle), except for pulse widths, which
 * scale from zero. Most comparisons are exact, so sample rates and edge positions must be changed
 * together with the expected values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "AllocationControl.h"
#include "RecordFixtures.h"
#include "internal/MathConstants.h"
#include "measure/WaveMeasure.h"
#include "support/Records.h"

namespace {

using measure_test::dutyWave;
using measure_test::twoLevelWave;
using support::squareRecord;

// NaN never compares equal to itself, so this value only goes into records; results are checked
// with std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Counts are passed to the measurements as 32-bit integers, so the vector's size is narrowed here;
// the records in these tests are far below that limit.
std::int32_t size(const std::vector<double>& v) {
  return static_cast<std::int32_t>(v.size());
}

// ---- Extremes.

TEST(Extremes, FindTheExtremeWhereverItLiesAcrossTheBlockWalk) {
  // The counts lie on and beside 16 and 256, and at 271 and 272 = 17 * 16, so a walk in blocks
  // meets full blocks, short remainders and no remainder. With a count of 1 the three positions
  // below are all index 0.
  for (const std::int32_t count : {1, 15, 16, 17, 255, 256, 257, 271, 272, 1000}) {
    for (const std::int32_t at : {0, count / 2, count - 1}) {
      std::vector<double> record(count, 0.25);
      record[at] = 7.0;
      EXPECT_EQ(waveMeasure.Maximum(record.data(), count), 7.0) << count << " at " << at;
      // Overwriting the same slot removes the 7.0, so the record again holds a single outlier
      // among the 0.25 samples.
      record[at] = -7.0;
      EXPECT_EQ(waveMeasure.Minimum(record.data(), count), -7.0) << count << " at " << at;
    }
  }
}

// Comparisons with NaN are false, so a search that simply started from a leading NaN would never
// replace it. The third record leaves -4.0 as its only number, which must therefore be both
// extremes.
TEST(Extremes, SkipNaNSamplesEvenAtTheStart) {
  const struct {
    std::vector<double> record;
    double maximum;
    double minimum;
  } cases[] = {
      {{1.0, kNaN, 3.0, -2.0}, 3.0, -2.0},
      {{kNaN, 1.0, 3.0, -2.0}, 3.0, -2.0},
      {{kNaN, kNaN, -4.0}, -4.0, -4.0},
      {{-kInf, 2.0, kInf}, kInf, -kInf},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(waveMeasure.Maximum(c.record.data(), size(c.record)), c.maximum);
    EXPECT_EQ(waveMeasure.Minimum(c.record.data(), size(c.record)), c.minimum);
  }
  const double allNaN[] = {kNaN, kNaN};
  EXPECT_TRUE(std::isnan(waveMeasure.Maximum(allNaN, 2)));
  EXPECT_TRUE(std::isnan(waveMeasure.Minimum(allNaN, 2)));
}

TEST(Extremes, AreNaNWithoutReadingAnEmptyRecord) {
  // The null pointer makes any read of a sample a likely crash, so the count has to be tested
  // first.
  EXPECT_TRUE(std::isnan(waveMeasure.Maximum(nullptr, 0)));
  EXPECT_TRUE(std::isnan(waveMeasure.Minimum(nullptr, 0)));
}

// ---- Period and frequency.

TEST(Period, SquareWaveOfTheSelfCheckIsExact) {
  // Level(50) of a +-1 record is -0.9: thresholds -0.85 and -0.95, edges at 256, 768, ...
  const std::vector<double> wave = squareRecord(16384, 256, false);
  EXPECT_EQ(waveMeasure.MeasurePeriod(wave.data(), 16384, 16384.0, 1, 50.0), 0.03125);
  // Nine periods need ten edges; the tenth lies at 256 + 9 * 512 = 4864, well within the record.
  EXPECT_EQ(waveMeasure.MeasureFrequency(wave.data(), 16384, 16384.0, 9, 50.0), 32.0);

  // Started high, index 0 is the first edge; the spacing is the same.
  const std::vector<double> high = squareRecord(16384, 256, true);
  EXPECT_EQ(waveMeasure.MeasurePeriod(high.data(), 16384, 16384.0, 1, 50.0), 512.0 / 16384.0);
}

TEST(Period, MeanSpacingIsTruncatedToWholeSamples) {
  // Rising edges at 10, 110, 210 and 311: periods of 100, 100 and 101 samples.
  std::vector<double> record(400, 0.0);
  for (const std::int32_t edge : {10, 110, 210, 311}) {
    for (std::int32_t i = edge; i < edge + 40; ++i) {
      record[i] = 1.0;
    }
  }
  // The mean is (311 - 10) / 3 = 100.33 samples, cut to 100 before the sample rate is applied. At
  // a rate of 4 that gives 25.0, not 25.08.
  EXPECT_EQ(waveMeasure.MeasurePeriod(record.data(), 400, 1.0, 3, 500.0), 100.0);
  EXPECT_EQ(waveMeasure.MeasurePeriod(record.data(), 400, 4.0, 3, 500.0), 25.0);
  EXPECT_EQ(waveMeasure.MeasureFrequency(record.data(), 400, 1.0, 3, 500.0), 0.01);
  // Four periods need five edges: the record's duration instead.
  EXPECT_EQ(waveMeasure.MeasurePeriod(record.data(), 400, 4.0, 4, 500.0), 100.0);
  EXPECT_EQ(waveMeasure.MeasureFrequency(record.data(), 400, 4.0, 4, 500.0), 0.01);
}

TEST(Period, HysteresisIgnoresDipsThatDoNotReachTheLowThreshold) {
  // 0/1 record, L = 500: thresholds 0.55 and 0.45. The dips to 0.5 and 0.46 do not re-arm the
  // detector, so only the rises from 0.0 at 100 and 300 are edges.
  std::vector<double> record(400, 0.0);
  for (std::int32_t i = 100; i < 200; ++i) {
    record[i] = 1.0;
  }
  for (std::int32_t i = 300; i < 400; ++i) {
    record[i] = 1.0;
  }
  record[140] = 0.5;
  record[160] = 0.46;
  EXPECT_EQ(waveMeasure.MeasurePeriod(record.data(), 400, 1.0, 1, 500.0), 200.0);
  record[160] = 0.44;  // now below the low threshold: a second edge at 161
  // One period uses just the first two edges, so the result is 161 - 100 = 61 and the edge at 300
  // no longer matters.
  EXPECT_EQ(waveMeasure.MeasurePeriod(record.data(), 400, 1.0, 1, 500.0), 61.0);
}

// The fallback is 1000 samples / 250 = 4 s, or 0.25 Hz. The sine peaks at 0.04, under its
// threshold of about 0.05; the constant never reaches 3.05; and with L = 0 the low threshold is
// -1.05, which a +-1 record cannot reach, so at most one edge is found.
TEST(Period, WithoutEnoughEdgesIsTheRecordDuration) {
  std::vector<double> smallSine(1000);
  for (std::size_t i = 0; i < smallSine.size(); ++i) {
    smallSine[i] = 0.04 * std::sin(2.0 * scopedsp::kPi * static_cast<double>(i) / 100.0);
  }
  const std::vector<double> constant(1000, 3.0);
  const std::vector<double> wave = squareRecord(1000, 50, false);
  const struct {
    const char* name;
    const std::vector<double>* record;
    double L;
  } cases[] = {
      {"never reaches level + 0.05", &smallSine, 500.0},
      {"constant", &constant, 500.0},
      {"L = 0 never re-arms", &wave, 0.0},
  };
  for (const auto& c : cases) {
    for (const std::int32_t n : {1, 3}) {
      EXPECT_EQ(waveMeasure.MeasurePeriod(c.record->data(), 1000, 250.0, n, c.L), 4.0) << c.name;
      EXPECT_EQ(waveMeasure.MeasureFrequency(c.record->data(), 1000, 250.0, n, c.L), 0.25)
          << c.name;
    }
  }
}

TEST(Period, NoPeriodCountBelowOneOrFailedEdgeListGivesZero) {
  const std::vector<double> wave = squareRecord(2048, 256, false);
  for (const std::int32_t n : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_EQ(waveMeasure.MeasurePeriod(wave.data(), 2048, 2048.0, n, 50.0), 0.0) << n;
    // The frequency is the reciprocal of the period, so a period of 0 turns into positive infinity
    // rather than 0.
    EXPECT_EQ(waveMeasure.MeasureFrequency(wave.data(), 2048, 2048.0, n, 50.0), kInf) << n;
  }
  {
    // The inner braces end this object's lifetime before the successful call below, which expects
    // 512 / 2048 = 0.25.
    allocation_control::ScopedAllocationFailure fail(1, -1);
    EXPECT_EQ(waveMeasure.MeasurePeriod(wave.data(), 2048, 2048.0, 1, 50.0), 0.0);
    EXPECT_EQ(waveMeasure.MeasureFrequency(wave.data(), 2048, 2048.0, 1, 50.0), kInf);
  }
  // A successful call releases its edge list.
  EXPECT_EQ(waveMeasure.MeasurePeriod(wave.data(), 2048, 2048.0, 1, 50.0), 0.25);
  // The samples in wave are still held here, so the expected 0 relies on the counter leaving that
  // vector out.
  EXPECT_EQ(allocation_control::liveAllocations(), 0);
}

// ---- Rise and fall time. Records span 0 .. 1000, so level(L) is L exactly.

TEST(EdgeTimes, RampsGiveTheTimeBetweenTheLevels) {
  std::vector<double> rising(1000);
  std::vector<double> falling(1000);
  for (std::int32_t i = 0; i < 1000; ++i) {
    rising[i] = i;
    falling[i] = 999 - i;
  }
  // Levels 99.9 and 899.1: from sample 100 to sample 900.
  EXPECT_EQ(waveMeasure.MeasureRiseTime(rising.data(), 1000, 1000.0, 100.0, 900.0), 0.8);
  // Falling, 899 at index 100 is the first sample under 899.1 and 99 at index 900 the first under
  // 99.9: again 800 samples at a rate of 1000.
  EXPECT_EQ(waveMeasure.MeasureFallTime(falling.data(), 1000, 1000.0, 100.0, 900.0), 0.8);
}

// The expected values fit positions taken at the last sample before a crossing. In the rise
// without end, 300 at index 2 precedes 600, giving 0 - 2 = -2, so a negative time is a legitimate
// result. In the fall without end, 1000 at index 1 precedes 600, giving 5 - 1 = 4.
TEST(EdgeTimes, EndTestsAndMissingEnds) {
  const struct {
    const char* name;
    bool rise;
    std::vector<double> record;
    double samples;  // expected time in samples (sampleRate 1.0)
  } cases[] = {
      {"rise start at a sample equal to the low level", true, {0, 500, 1000, 1000}, 1.0},
      {"rise end at a sample equal to the high level", true, {0, 200, 600, 900, 1000}, 1.0},
      {"rise without end counts it as 0", true, {1000, 0, 300, 600, 600}, -2.0},
      {"rise without start", true, {1000, 0, 0, 0}, 0.0},
      {"fall: sample equal to low does not end it", false, {1000, 600, 500, 0}, 2.0},
      {"fall without end counts it as count", false, {0, 1000, 600, 600, 600}, 4.0},
  };
  for (const auto& c : cases) {
    const std::int32_t count = size(c.record);
    const double time =
        c.rise ? waveMeasure.MeasureRiseTime(c.record.data(), count, 1.0, 500.0, 900.0)
               : waveMeasure.MeasureFallTime(c.record.data(), count, 1.0, 500.0, 900.0);
    EXPECT_EQ(time, c.samples) << c.name;
  }
}

// ---- Pulse widths.

TEST(PulseWidth, FirstExcursionBeyondTheLevelMeasuredFromZero) {
  // Only the first run beyond the level counts: the first record has three samples above 0.5, and
  // its later run of two is ignored. For negative widths the level is a share of the minimum, so
  // 700 of -5 is -3.5 and both -3.8 and -5 lie below it.
  const struct {
    const char* name;
    bool positive;
    std::vector<double> record;
    double L;
    double samples;
  } cases[] = {
      {"pulse", true, {0, 0, 1, 1, 1, 0, 1, 1}, 500.0, 3.0},
      // Level 3.5 is 70 % of the maximum 5, not of the range 3 .. 5 (which would be 4.4).
      {"level from zero", true, {3, 3.8, 5, 3}, 700.0, 2.0},
      {"ends while above", true, {0, 1, 1}, 500.0, 2.0},
      {"never above", true, {0, 0, 0}, 500.0, 0.0},
      {"negative pulse", false, {0, -1, -1, 0, -1}, 500.0, 2.0},
      {"negative level from zero", false, {-3, -3.8, -5, -3}, 700.0, 2.0},
      {"never below", false, {0, 0}, 500.0, 0.0},
  };
  for (const auto& c : cases) {
    const std::int32_t count = size(c.record);
    const double width = c.positive
                             ? waveMeasure.MeasurePositiveWidth(c.record.data(), count, 2.0, c.L)
                             : waveMeasure.MeasureNegativeWidth(c.record.data(), count, 2.0, c.L);
    EXPECT_EQ(width, c.samples / 2.0) << c.name;
  }
}

// ---- Duty cycles.

TEST(Duty, ThreeHundredSevenHundredWave) {
  const std::vector<double> wave = dutyWave(2500);
  EXPECT_DOUBLE_EQ(waveMeasure.MeasurePositiveDuty(wave.data(), 2500, 500.0), 30.0);
  // The negative cycle starts at a fall, so it runs from 1300 to 2300 with 700 low samples; a
  // record shorter than that would change the ratio.
  EXPECT_DOUBLE_EQ(waveMeasure.MeasureNegativeDuty(wave.data(), 2500, 500.0), 70.0);
}

TEST(Duty, CycleCutOffByTheRecordEndRunsToTheEnd) {
  // After the crossing at 300 the cycle starts at 1000, falls at 1300 and the record ends at
  // 1800 before it rises again.
  const std::vector<double> wave = dutyWave(1800);
  EXPECT_DOUBLE_EQ(waveMeasure.MeasurePositiveDuty(wave.data(), 1800, 500.0), 300.0 / 800.0 * 100);
}

TEST(Duty, NoCycleGivesZero) {
  // A constant record has no crossing, so no cycle length exists and the result must be 0 rather
  // than a division by zero.
  const std::vector<double> constant(100, 2.0);
  EXPECT_EQ(waveMeasure.MeasurePositiveDuty(constant.data(), 100, 500.0), 0.0);
  EXPECT_EQ(waveMeasure.MeasureNegativeDuty(constant.data(), 100, 500.0), 0.0);
  // One step: nothing above the level after the crossing down, nothing below after the one up.
  const std::vector<double> down = twoLevelWave(100, 1.0, 50, 0.0, 50);
  EXPECT_EQ(waveMeasure.MeasurePositiveDuty(down.data(), 100, 500.0), 0.0);
  const std::vector<double> up = twoLevelWave(100, 0.0, 50, 1.0, 50);
  EXPECT_EQ(waveMeasure.MeasureNegativeDuty(up.data(), 100, 500.0), 0.0);
}

// ---- Phase.

TEST(Phase, DelayedSquareWave) {
  // Low for 0 .. 99, then high and low in turns of 200: a's cycle is 100 .. 500.
  std::vector<double> a(1000);
  std::vector<double> later(1000);
  std::vector<double> earlier(1000);
  for (std::int32_t i = 0; i < 1000; ++i) {
    // High for 100 .. 299, low for 300 .. 499, and so on, which makes a cycle of 400 samples. The
    // test for i >= 100 comes first because the division would truncate small negative values to 0
    // and read as high.
    a[i] = i >= 100 && (i - 100) / 200 % 2 == 0 ? 1.0 : 0.0;
  }
  // This needs its own loop: earlier reads a 50 samples ahead of i, so a must be complete. The
  // wrap fills its last 50 samples from the low start of a.
  for (std::int32_t i = 0; i < 1000; ++i) {
    later[i] = i >= 100 ? a[i - 100] : 0.0;
    earlier[i] = a[(i + 50) % 1000];
  }
  // A delay of 100 in a cycle of 400 samples is 100 / 400 * 360 = 90 degrees; a second record
  // leading by 50 gives -45.
  EXPECT_EQ(waveMeasure.MeasurePhase(a.data(), later.data(), 1000, 500.0), 90.0);
  EXPECT_EQ(waveMeasure.MeasurePhase(a.data(), a.data(), 1000, 500.0), 0.0);
  EXPECT_EQ(waveMeasure.MeasurePhase(a.data(), earlier.data(), 1000, 500.0), -45.0);
}

TEST(Phase, RecordWithoutCycleGivesInfinityOrNaN) {
  const std::vector<double> flat(64, 0.0);
  std::vector<double> pulse(64, 0.0);
  pulse[10] = 1.0;
  // A flat first record supplies no cycle length. The comparison fixes the sign too: positive
  // infinity would fail, and two flat records give NaN instead, so callers must expect non-finite
  // phases.
  EXPECT_EQ(waveMeasure.MeasurePhase(flat.data(), pulse.data(), 64, 500.0), -kInf);
  EXPECT_TRUE(std::isnan(waveMeasure.MeasurePhase(flat.data(), flat.data(), 64, 500.0)));
}

}  // namespace
