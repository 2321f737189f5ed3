/*
 * Checks how a long record of values is thinned to a drawable envelope of a few points per pixel
 * column. The helper decimate() sizes a buffer, runs the decimation and returns the points
 * written; noisyTone() supplies the same data on each call. The tests then look at the points from
 * several sides: spikes survive, the kept points bound their column, short records pass unchanged,
 * and non-finite values drop out with a line break where a whole column is empty.
 */
#include "plot/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using scopedsp::plot::EnvelopePoint;

std::vector<EnvelopePoint> decimate(const std::vector<double>& values, std::int32_t columns) {
  // The buffer is sized before the call because decimateEnvelope writes through a bare pointer and
  // returns how many points it wrote. The count is compared with the capacity before the resize,
  // since growing the vector would pad it with default points that look like output.
  std::vector<EnvelopePoint> points(static_cast<std::size_t>(
      scopedsp::plot::envelopeCapacity(static_cast<std::int64_t>(values.size()), columns)));
  const std::int64_t written = scopedsp::plot::decimateEnvelope(
      values.data(), static_cast<std::int64_t>(values.size()), columns, points.data());
  EXPECT_LE(written, static_cast<std::int64_t>(points.size()));
  points.resize(static_cast<std::size_t>(written));
  return points;
}

// A reproducible noisy record: a tone plus pseudo-random noise of about a tenth of its size.
std::vector<double> noisyTone(std::int64_t count) {
  std::vector<double> values(static_cast<std::size_t>(count));
  std::uint32_t state = 12345;
  for (std::int64_t i = 0; i < count; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on each platform. The
    // shift by 22 keeps the top 10 bits, which gives noise from 0 to 1023 and values between -1000
    // and 2023.
    state = state * 1664525u + 1013904223u;
    values[static_cast<std::size_t>(i)] =
        1000.0 * std::sin(0.01 * static_cast<double>(i)) + static_cast<double>(state >> 22);
  }
  return values;
}

TEST(ViewerEnvelope, SingleSampleSpikesSurviveDecimation) {
  std::vector<double> values = noisyTone(16384);
  // Both spikes lie outside the range of noisyTone(), so each is the extreme of its column. With
  // 840 columns a column holds 19 or 20 rows; row 7777 falls in column 398, rows 7762 to 7781.
  values[7777] = 5000.0;
  values[12345] = -5000.0;
  const std::vector<EnvelopePoint> points = decimate(values, 840);

  EXPECT_LE(points.size(), 2u * 840u);
  bool peakKept = false;
  bool troughKept = false;
  for (const EnvelopePoint& point : points) {
    peakKept = peakKept || (point.index == 7777 && point.value == 5000.0);
    troughKept = troughKept || (point.index == 12345 && point.value == -5000.0);
  }
  EXPECT_TRUE(peakKept);
  EXPECT_TRUE(troughKept);
}

// Every kept point is a real sample, in row order, one line throughout; and every sample of the
// record lies between the smallest and largest kept point of its pixel column.
TEST(ViewerEnvelope, KeptPointsBoundEverySampleOfTheirColumn) {
  const std::int32_t columns = 100;
  // 101 rows is the tightest case above 100 columns: the last column holds rows 99 and 100, the
  // others one row each. 99991 does not divide evenly, so columns hold 999 or 1000 rows.
  for (const std::int64_t count : {101, 1000, 16384, 99991}) {
    const std::vector<double> values = noisyTone(count);
    const std::vector<EnvelopePoint> points = decimate(values, columns);
    ASSERT_FALSE(points.empty());
    EXPECT_TRUE(points.front().startsSegment);
    std::vector<std::int64_t> columnOf(static_cast<std::size_t>(count));
    for (std::int64_t c = 0; c < columns; ++c) {
      // Integer division makes the end of one column the start of the next, so each row belongs to
      // exactly one column.
      for (std::int64_t i = c * count / columns; i < (c + 1) * count / columns; ++i) {
        columnOf[i] = c;
      }
    }
    // A column with no kept point keeps these infinities and fails the comparisons below, so the
    // test also proves that no column was left out.
    std::vector<double> low(columns, INFINITY);
    std::vector<double> high(columns, -INFINITY);
    for (std::size_t p = 0; p < points.size(); ++p) {
      EXPECT_EQ(points[p].value, values[static_cast<std::size_t>(points[p].index)]);
      if (p > 0) {
        // Strictly rising, so a row that is both minimum and maximum of its column must not appear
        // twice.
        EXPECT_GT(points[p].index, points[p - 1].index);
        EXPECT_FALSE(points[p].startsSegment);
      }
      const std::int64_t column = columnOf[points[p].index];
      low[column] = std::fmin(low[column], points[p].value);
      high[column] = std::fmax(high[column], points[p].value);
    }
    for (std::int64_t i = 0; i < count; ++i) {
      const std::int64_t column = columnOf[i];
      EXPECT_LE(low[column], values[i]) << "count " << count << ", row " << i;
      EXPECT_GE(high[column], values[i]) << "count " << count << ", row " << i;
    }
  }
}

TEST(ViewerEnvelope, ShortRecordsPassThroughUnchanged) {
  const std::vector<double> values = {3.0, -1.0, 4.0, 1.0, -5.0};
  const std::vector<EnvelopePoint> points = decimate(values, 840);
  ASSERT_EQ(points.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(points[i].index, static_cast<std::int64_t>(i));
    EXPECT_EQ(points[i].value, values[i]);
    EXPECT_EQ(points[i].startsSegment, i == 0);
  }
}

TEST(ViewerEnvelope, NonFiniteValuesAreLeftOutAndBreakTheLineOnlyWhereAColumnHasNoValue) {
  // Short record: each row is its own column, so each non-finite row is a gap.
  const std::vector<EnvelopePoint> shortPoints =
      decimate({1.0, NAN, 3.0, 4.0, INFINITY, -INFINITY, 7.0}, 840);
  ASSERT_EQ(shortPoints.size(), 4u);
  const std::int64_t keptRows[] = {0, 2, 3, 6};
  const bool starts[] = {true, true, false, true};
  for (std::size_t i = 0; i < shortPoints.size(); ++i) {
    // Rows 1, 4 and 5 drop out. Rows 2 and 6 follow a gap and start a segment, while row 3
    // continues from row 2.
    EXPECT_EQ(shortPoints[i].index, keptRows[i]);
    EXPECT_EQ(shortPoints[i].startsSegment, starts[i]);
  }

  // Long record, 10 rows per column: a lone NaN inside a column is skipped without a break,
  // a column of nothing but NaN breaks the line.
  std::vector<double> values(100, 1.0);
  // Column 1 covers rows 10 to 19 and keeps nine finite values. Rows 50 to 59 are exactly column
  // 5, so nothing of it remains.
  values[15] = NAN;
  for (int i = 50; i < 60; ++i) {
    values[i] = NAN;
  }
  const std::vector<EnvelopePoint> points = decimate(values, 10);
  std::int64_t segmentStarts = 0;
  for (const EnvelopePoint& point : points) {
    EXPECT_TRUE(std::isfinite(point.value));
    EXPECT_FALSE(point.index >= 50 && point.index < 60);
    segmentStarts += point.startsSegment ? 1 : 0;
    if (point.startsSegment) {
      // The finite values are all 1.0, so the restart after the gap has to be at row 60, the first
      // row of column 6.
      EXPECT_TRUE(point.index == 0 || point.index == 60) << point.index;
    }
  }
  EXPECT_EQ(segmentStarts, 2);
}

TEST(ViewerEnvelope, AllNonFiniteOrEmptyGivesNoPoints) {
  // The empty record has a count of zero and its data() may be null. The next line takes the path
  // for short records, and the last one has more rows than columns.
  EXPECT_TRUE(decimate({}, 840).empty());
  EXPECT_TRUE(decimate({NAN, INFINITY}, 840).empty());
  EXPECT_TRUE(decimate(std::vector<double>(5000, NAN), 840).empty());
}

}  // namespace
