// Maximum and Minimum against the plain one-by-one scan they must equal bit for bit, on records
// full of signed zeros, NaNs and infinities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "SpecialValues.h"
#include "measure/WaveMeasure.h"
#include "support/SameBits.h"

namespace {

// The held value gives way to any element while it is NaN, and after that only to an element
// strictly beyond it.
double plainMaximum(const std::vector<double>& record) {
  double held = record.at(0);
  for (const double x : record) {
    if (std::isnan(held) || x > held) {
      held = x;
    }
  }
  return held;
}

double plainMinimum(const std::vector<double>& record) {
  double held = record.at(0);
  for (const double x : record) {
    if (std::isnan(held) || x < held) {
      held = x;
    }
  }
  return held;
}

void expectPlainExtremes(const std::vector<double>& record, const char* what) {
  const auto count = static_cast<std::int32_t>(record.size());
  const double maximum = waveMeasure.Maximum(record.data(), count);
  const double minimum = waveMeasure.Minimum(record.data(), count);
  EXPECT_TRUE(support::sameBits(maximum, plainMaximum(record)))
      << what << ", count " << count << ": " << maximum << " vs " << plainMaximum(record);
  EXPECT_TRUE(support::sameBits(minimum, plainMinimum(record)))
      << what << ", count " << count << ": " << minimum << " vs " << plainMinimum(record);
}

TEST(Extremes, EqualThePlainScanOnMixedRecords) {
  struct Case {
    double specialShare;
    double low;
    double high;
    const char* what;
  };
  // One-signed records make a zero the extreme, where only the first zero's sign is right.
  const Case cases[] = {
      {0.0, -1.0, 1.0, "ordinary values"},       {0.02, -1.0, 1.0, "a few special values"},
      {0.6, -1.0, 1.0, "mostly special values"}, {1.0, -1.0, 1.0, "special values only"},
      {0.4, -1.0, 0.0, "non-positive values"},   {0.4, 0.0, 1.0, "non-negative values"},
  };
  std::uint64_t seed = 100;
  for (const Case& c : cases) {
    for (const std::size_t count : {1, 2, 15, 255, 256, 257, 258, 700, 4099, 16384}) {
      expectPlainExtremes(test_values::mixedRecord(count, seed++, c.specialShare, c.low, c.high),
                          c.what);
    }
  }
}

TEST(Extremes, SkipLeadingNaNsOfAnyLength) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double payload = test_values::fromBits(0xfff80000deadbeef);
  for (const std::size_t count : {1, 3, 256, 600}) {
    for (const std::size_t leading :
         {std::size_t{0}, std::size_t{1}, count / 2, count - 1, count}) {
      std::vector<double> record = test_values::mixedRecord(count, count + leading, 0.3);
      for (std::size_t i = 0; i < leading; ++i) {
        record[i] = i % 2 == 0 ? nan : payload;
      }
      expectPlainExtremes(record, "leading NaNs");
    }
  }
}

TEST(Extremes, FirstOfEqualZerosKeepsItsSign) {
  // The extreme is a zero in every record; which zero comes first decides the sign, also when
  // the first one sits in a later block of the scan.
  struct Case {
    std::size_t firstZero;
    double zero;
  };
  for (const Case c :
       {Case{0, -0.0}, Case{0, 0.0}, Case{255, -0.0}, Case{256, 0.0}, Case{999, -0.0}}) {
    std::vector<double> below(1000, -1.0);
    std::vector<double> above(1000, 1.0);
    for (std::size_t i = c.firstZero; i < below.size(); i += 37) {
      const double z = (i - c.firstZero) % 2 == 0 ? c.zero : -c.zero;
      below[i] = z;
      above[i] = z;
    }
    EXPECT_TRUE(support::sameBits(waveMeasure.Maximum(below.data(), 1000), c.zero)) << c.firstZero;
    EXPECT_TRUE(support::sameBits(waveMeasure.Minimum(above.data(), 1000), c.zero)) << c.firstZero;
    expectPlainExtremes(below, "zeros above -1");
    expectPlainExtremes(above, "zeros below 1");
  }
}

}  // namespace
