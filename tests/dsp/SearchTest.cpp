#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "dsp/SignalDsp.h"

namespace {

const double kNan = std::nan("");

TEST(LevelSearch, EqualityPassesInTheBlocksButNotAmongTheLastSamples) {
  enum Search { AtOrAbove, AtOrBelow };
  struct Case {
    Search search;
    std::int32_t count;
    std::int32_t position;  // the one sample that differs from the background
    double value;
    std::int32_t expected;
  };
  // Level 5; the background is 0 for the upward search and 10 for the downward one.
  const Case cases[] = {
      {AtOrAbove, 20, 3, 5.0, 3},    // equal, inside the block of 16
      {AtOrAbove, 20, 15, 5.0, 15},  // equal, last sample of the block
      {AtOrAbove, 20, 16, 5.0, 20},  // equal, first of the last four: passed over
      {AtOrAbove, 20, 17, 5.0, 20},  // equal, among the last four: passed over
      {AtOrAbove, 20, 17, 5.5, 17},  // strictly above passes everywhere
      {AtOrAbove, 15, 3, 5.0, 15},   // no full block at all
      {AtOrAbove, 32, 31, 5.0, 31},  // a multiple of 16 has no tail
      {AtOrBelow, 20, 3, 5.0, 3},    // equal, inside the block of 16
      {AtOrBelow, 20, 16, 5.0, 20},  // equal, among the last four: passed over
      {AtOrBelow, 20, 19, 4.5, 19},  // strictly below passes everywhere
      {AtOrBelow, 15, 0, 5.0, 15},   // no full block at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.search == AtOrAbove ? "at or above" : "at or below") + ", count " +
                 std::to_string(c.count) + ", sample " + std::to_string(c.position) + " = " +
                 std::to_string(c.value));
    std::vector<double> data(c.count, c.search == AtOrAbove ? 0.0 : 10.0);
    data[c.position] = c.value;
    const std::int32_t found = c.search == AtOrAbove
                                   ? signalDsp.findFirstAtOrAbove(data.data(), 5.0, c.count)
                                   : signalDsp.findFirstAtOrBelow(data.data(), 5.0, c.count);
    EXPECT_EQ(found, c.expected);
  }
}

TEST(LevelSearch, NothingFoundGivesTheCountAndNanNeverPasses) {
  const std::vector<double> nans(40, kNan);
  for (std::int32_t count : {0, 7, 16, 40}) {
    SCOPED_TRACE("count " + std::to_string(count));
    EXPECT_EQ(signalDsp.findFirstAtOrAbove(nans.data(), -1e300, count), count);
    EXPECT_EQ(signalDsp.findFirstAtOrBelow(nans.data(), 1e300, count), count);
    EXPECT_EQ(signalDsp.findFirstBetween(nans.data(), 1e300, -1e300, count), count);
    EXPECT_EQ(signalDsp.findFirstCrossing(nans.data(), 0.0, count), count);
    EXPECT_EQ(signalDsp.countCrossings(nans.data(), 0.0, count), 0);
  }
  // Count 0 reads nothing.
  EXPECT_EQ(signalDsp.findFirstCrossing(nullptr, 0.0, 0), 0);
  EXPECT_EQ(signalDsp.findFirstAtOrAbove(nullptr, 0.0, 0), 0);
}

TEST(LevelSearch, FirstCrossingSearchesAwayFromTheFirstSample) {
  struct Case {
    const char* what;
    std::vector<double> head;  // padded with the last head value to count
    std::int32_t count;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"upward", {-1, -1, 2}, 20, 2},
      {"downward", {3, 3, -1}, 20, 2},
      {"first sample on the level, inside a block, finds itself", {0, -1, 2}, 20, 0},
      {"first sample on the level, short vector, needs strictly above", {0, 0, -1, 2}, 5, 3},
      {"first sample not a number searches downward", {kNan, 5, -1}, 20, 2},
      {"nothing on the other side", {1, 2, 3}, 20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> data(c.count, c.head.back());
    std::copy(c.head.begin(), c.head.end(), data.begin());
    EXPECT_EQ(signalDsp.findFirstCrossing(data.data(), 0.0, c.count), c.expected);
  }
}

TEST(LevelSearch, BetweenIsStrictOnBothSidesAndTakesUpperFirst) {
  std::vector<double> data(20);
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = (i % 2 == 0) ? 0.0 : 1.0;  // only the bounds themselves
  }
  EXPECT_EQ(signalDsp.findFirstBetween(data.data(), 1.0, 0.0, 20), 20);
  data[18] = 0.5;  // among the last four
  EXPECT_EQ(signalDsp.findFirstBetween(data.data(), 1.0, 0.0, 20), 18);
  data[5] = std::nextafter(0.0, 1.0);  // inside a block
  EXPECT_EQ(signalDsp.findFirstBetween(data.data(), 1.0, 0.0, 20), 5);
  // Bounds given the other way round describe an empty band.
  EXPECT_EQ(signalDsp.findFirstBetween(data.data(), 0.0, 1.0, 20), 20);
}

std::vector<double> runs(std::initializer_list<std::pair<double, int>> parts) {
  std::vector<double> data;
  for (const auto& [value, length] : parts) {
    data.insert(data.end(), length, value);
  }
  return data;
}

TEST(LevelSearch, CountCrossingsEndsAndCountsSamplesOnTheLevelOnce) {
  struct Case {
    const char* what;
    std::vector<double> data;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"runs of 8 alternating, starting high",
       runs({{1, 8}, {-1, 8}, {1, 8}, {-1, 8}, {1, 8}, {-1, 8}, {1, 8}, {-1, 8}}), 7},
      {"every sample on the level", runs({{0, 64}}), 0},
      {"rising through a plateau on the level", runs({{-1, 20}, {0, 20}, {1, 24}}), 1},
      {"falling through a plateau on the level", runs({{1, 20}, {0, 20}, {-1, 24}}), 1},
      {"starting on the level", runs({{0, 16}, {1, 16}, {-1, 32}}), 1},
      {"single samples on the level between runs",
       runs({{-1, 10}, {0, 1}, {1, 10}, {0, 1}, {-1, 10}, {0, 1}, {1, 31}}), 3},
      {"on the level among the last samples, passed over", runs({{-1, 16}, {0, 3}, {-1, 2}}), 0},
      {"NaNs between runs", runs({{1, 10}, {kNan, 10}, {-1, 10}, {kNan, 10}, {1, 30}}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto count = static_cast<std::int32_t>(c.data.size());
    EXPECT_EQ(signalDsp.countCrossings(c.data.data(), 0.0, count), c.expected);
  }
}

}  // namespace
