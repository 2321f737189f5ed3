#include "internal/RunningExtreme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "SpecialValues.h"

namespace {

// The scan the vectorised one must equal, one element at a time.
template <class Beyond>
std::int32_t plainIndex(const std::vector<double>& values, std::int32_t from, double start,
                        Beyond beyond) {
  std::int32_t index = -1;
  double best = start;
  for (std::int32_t i = from; i < static_cast<std::int32_t>(values.size()); ++i) {
    if (beyond(values[i], best)) {
      best = values[i];
      index = i;
    }
  }
  return index;
}

// Both directions, every start and offset, on one record.
void expectPlainIndices(const std::vector<double>& values, const char* what) {
  const auto count = static_cast<std::int32_t>(values.size());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const double start : {-1.0, 0.0, -0.0, -inf, inf, nan, 0.25}) {
    for (const std::int32_t from : {0, 1, 7, 256, 300}) {
      if (from > count) {
        continue;
      }
      EXPECT_EQ(scopedsp::runningExtremeIndex(values.data(), from, count, start, scopedsp::Above{}),
                plainIndex(values, from, start, scopedsp::Above{}))
          << what << " above, count " << count << " from " << from << " start " << start;
      EXPECT_EQ(scopedsp::runningExtremeIndex(values.data(), from, count, start, scopedsp::Below{}),
                plainIndex(values, from, start, scopedsp::Below{}))
          << what << " below, count " << count << " from " << from << " start " << start;
    }
  }
}

TEST(RunningExtremeIndex, GivesThePlainScansIndexForMixedRecords) {
  struct Case {
    double specialShare;
    double low;
    double high;
    const char* what;
  };
  // Records of one sign make a zero the extreme, where only the first zero's index is right.
  const Case cases[] = {
      {0.0, -1.0, 1.0, "ordinary values"},     {0.05, -1.0, 1.0, "a few special values"},
      {0.5, -1.0, 1.0, "half special values"}, {1.0, -1.0, 1.0, "special values only"},
      {0.3, -1.0, 0.0, "non-positive values"}, {0.3, 0.0, 1.0, "non-negative values"},
  };
  std::uint64_t seed = 1;
  for (const Case& c : cases) {
    for (const std::size_t count : {0, 1, 9, 255, 256, 257, 511, 512, 777, 2048, 5000}) {
      expectPlainIndices(test_values::mixedRecord(count, seed++, c.specialShare, c.low, c.high),
                         c.what);
    }
  }
}

TEST(RunningExtremeIndex, TakesTheFirstOfEqualExtremesAcrossBlocks) {
  // Equal extremes in different blocks and lanes, zeros of both signs among them, and NaN runs
  // that fill whole blocks.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<std::int32_t> positions;
    double value;
  };
  const Case cases[] = {
      {{5, 300, 301}, 2.0},    {{700, 3}, 0.0},  {{513, 2, 1000}, -0.0},
      {{255, 256, 257}, -5.0}, {{0, 1023}, 7.0}, {{1023}, nan},
  };
  for (const Case& c : cases) {
    std::vector<double> values(1024, nan);
    for (std::size_t k = 0; k < c.positions.size(); ++k) {
      // Alternate the zero's sign, so a wrong zero shows in the index.
      values[c.positions[k]] = (c.value == 0.0 && k % 2 == 1) ? -c.value : c.value;
    }
    expectPlainIndices(values, "placed extremes");
  }
}

}  // namespace
