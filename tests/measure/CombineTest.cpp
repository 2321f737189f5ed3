/*
 * Checks sample-by-sample operations of waveMeasure: negating a record, the magnitude of two
 * components, and the sum of two records divided by k. Data goes in as raw pointers with a count,
 * so the vectors must outlive the call and hold at least that many samples. Results are compared
 * by value where the arithmetic is exact, and by bits where signed zeros or rounding matter.
 * Outputs that are also inputs, counts of zero and refused scratch memory are covered too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "AllocationControl.h"
#include "measure/WaveMeasure.h"
#include "support/SameBits.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Equality of vectors would take 0.0 and -0.0 as equal and a NaN as different from itself;
// comparing bits avoids both. An index of -1 means no difference was found.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return support::firstBitDifference(a, b) == -1;
}

TEST(Negate, FlipsSignsAndTwiceRestoresEveryBit) {
  // 273 samples: a block of 256, one of 16 and a single one.
  std::vector<double> record(273);
  for (std::size_t i = 0; i < record.size(); ++i) {
    record[i] = (static_cast<double>(i) - 136.0) / 7.0;
  }
  record[0] = 0.0;
  record[1] = -0.0;
  record[2] = kInf;
  record[3] = std::numeric_limits<double>::denorm_min();
  // Index 272 = 256 + 16 is the single sample left after both blocks.
  record[272] = 1e300;
  const std::vector<double> original = record;

  waveMeasure.Negate(record.data(), 273);
  for (std::size_t i = 0; i < record.size(); ++i) {
    EXPECT_EQ(record[i], -original[i]) << i;
    // The comparison above cannot tell 0.0 from -0.0, so the sign bit is checked separately.
    EXPECT_NE(std::signbit(record[i]), std::signbit(original[i])) << i;
  }
  waveMeasure.Negate(record.data(), 273);
  EXPECT_TRUE(sameBits(record, original));

  waveMeasure.Negate(record.data(), 0);
  EXPECT_TRUE(sameBits(record, original));
}

TEST(VectorMagnitude, CombinesComponentsAndMayOverwriteAnInput) {
  const std::vector<double> a = {3.0, 0.0, -5.0};
  const std::vector<double> b = {4.0, 0.0, 12.0};
  const std::vector<double> expected = {5.0, 0.0, 13.0};

  // A magnitude is never negative, so a leftover -1 marks a sample that was not written.
  std::vector<double> out(3, -1.0);
  waveMeasure.VectorMagnitude(out.data(), a.data(), b.data(), 3);
  EXPECT_EQ(out, expected);

  // Each sample must be read before its place is overwritten, whichever of the two inputs the
  // output shares.
  std::vector<double> intoA = a;
  waveMeasure.VectorMagnitude(intoA.data(), intoA.data(), b.data(), 3);
  EXPECT_EQ(intoA, expected);
  std::vector<double> intoB = b;
  waveMeasure.VectorMagnitude(intoB.data(), a.data(), intoB.data(), 3);
  EXPECT_EQ(intoB, expected);

  std::vector<double> untouched(3, -1.0);
  waveMeasure.VectorMagnitude(untouched.data(), a.data(), b.data(), 0);
  EXPECT_EQ(untouched, std::vector<double>(3, -1.0));
}

TEST(VectorMagnitude, LeavesTheOutputUntouchedWhenScratchFails) {
  const std::vector<double> a = {3.0, 6.0};
  const std::vector<double> b = {4.0, 8.0};
  // Refuses the first, second and third allocation in turn. The output must survive each time, so
  // the call has to make at least three and write nothing before it has them all.
  for (const std::int64_t failing : {1, 2, 3}) {
    std::vector<double> out = {-1.0, -2.0};
    {
      allocation_control::ScopedAllocationFailure fail(failing);
      waveMeasure.VectorMagnitude(out.data(), a.data(), b.data(), 2);
      // Checked while the refusal is still in force: what was obtained before the refused
      // allocation must already be released.
      EXPECT_EQ(allocation_control::liveAllocations(), 0) << failing;
    }
    EXPECT_EQ(out, (std::vector<double>{-1.0, -2.0})) << failing;
  }
  std::vector<double> out(2);
  waveMeasure.VectorMagnitude(out.data(), a.data(), b.data(), 2);
  EXPECT_EQ(out, (std::vector<double>{5.0, 10.0}));
  EXPECT_EQ(allocation_control::liveAllocations(), 0);
}

TEST(AverageRecords, DividesTheSumByK) {
  const std::vector<double> a = {1.0, 2.0};
  const std::vector<double> b = {3.0, 6.0};
  std::vector<double> out(2);
  waveMeasure.AverageRecords(out.data(), a.data(), b.data(), 2.0, 2);
  EXPECT_EQ(out, (std::vector<double>{2.0, 4.0}));
  waveMeasure.AverageRecords(out.data(), a.data(), b.data(), 4.0, 2);
  EXPECT_EQ(out, (std::vector<double>{1.0, 2.0}));

  // A division: 3 / 10 is 0.3, while 3 * (1 / 10) would be 0.30000000000000004.
  const double one = 1.0;
  const double two = 2.0;
  double third = 0.0;
  waveMeasure.AverageRecords(&third, &one, &two, 10.0, 1);
  EXPECT_EQ(third, 0.3);

  // The output may be an input, as in a running average.
  std::vector<double> running = {8.0, 0.0};
  // (1 + 8) / 2 = 4.5 and (2 + 0) / 2 = 1.
  waveMeasure.AverageRecords(running.data(), a.data(), running.data(), 2.0, 2);
  EXPECT_EQ(running, (std::vector<double>{4.5, 1.0}));

  // With a count of zero the zero divisor is never used, and out keeps the values of the second
  // call.
  waveMeasure.AverageRecords(out.data(), a.data(), b.data(), 0.0, 0);
  EXPECT_EQ(out, (std::vector<double>{1.0, 2.0}));
}

// One pass forms (a + b) / k, multiplying by the reciprocal where that is exact: the bits must
// be those of the sum divided by k, also where sums overflow, quotients are subnormal or the
// reciprocal of k is no double.
TEST(AverageRecords, GivesTheBitsOfTheSumDividedByK) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double huge = std::numeric_limits<double>::max();
  // The pair of largest doubles must give infinity even for k = 2, so halving each term before
  // adding would fail. 16383 - 16383 gives a zero that turns negative when divided by -2.
  const std::vector<double> a = {1.0, -0.0, 3 * tiny, huge, 16383.0, 0.1, -kInf, 1e-310};
  const std::vector<double> b = {2.0, -0.0, tiny, huge, -16383.0, 0.2, 5.0, 3e-310};
  // The reciprocal of 2^1023 is subnormal but exact, that of 2^-1074 overflows, and those of 3 and
  // 10 are rounded.
  for (double k :
       {2.0, 4096.0, 0.5, -2.0, std::ldexp(1.0, 1023), std::ldexp(1.0, -1074), 3.0, 10.0, 0.0}) {
    std::vector<double> out(a.size());
    waveMeasure.AverageRecords(out.data(), a.data(), b.data(), k,
                               static_cast<std::int32_t>(a.size()));
    std::vector<double> expected(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      expected[i] = (a[i] + b[i]) / k;
    }
    EXPECT_TRUE(sameBits(out, expected)) << "k = " << k;
  }
}

TEST(AverageRecords, ZeroDivisorGivesInfinitiesAndNaN) {
  const std::vector<double> a = {1.0, -1.0, 0.0};
  const std::vector<double> b = {0.0, 0.0, 0.0};
  std::vector<double> out(3);
  waveMeasure.AverageRecords(out.data(), a.data(), b.data(), 0.0, 3);
  EXPECT_EQ(out[0], kInf);
  EXPECT_EQ(out[1], -kInf);
  EXPECT_TRUE(std::isnan(out[2]));
}

}  // namespace
