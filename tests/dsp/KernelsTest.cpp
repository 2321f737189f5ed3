/*
 * Checks the vector kernels of signalDsp against plain scalar arithmetic and known results. A
 * table pairs a kernel with the formula for one element and with the ways its target may share
 * storage with its inputs; one test runs that table over many counts, with a sentinel behind the
 * data. Other tests feed edge values, compare moving averages with hand-worked vectors, make an
 * allocation fail, and set divideScalar against the division operator. Expected values come from
 * inputs kept apart or read before the call, since many kernels overwrite their input.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "AllocationControl.h"
#include "dsp/SignalDsp.h"
#include "support/SameBits.h"

namespace {

// How a kernel's target array relates to its inputs in one run.
enum class Aliasing {
  Distinct,   // the target is its own array
  TargetIsA,  // the target is the first input (the in-place vector of an in-place kernel)
  TargetIsB,  // the target is the second input
  AllSame,    // target and both inputs are one array
};

using KernelCall = void (*)(double* target, const double* a, const double* b, std::int32_t n);
using ElementFormula = double (*)(double a, double b);

// One row of the kernel table. Both function pointers come from lambdas without captures, so a row
// carries no state and can run again for another count or aliasing. Kernels that update their
// target in place are listed with TargetIsA or AllSame, never Distinct: the formula reads a[i],
// and only then is a[i] what the target held before the call.
struct KernelCase {
  const char* name;
  KernelCall call;
  ElementFormula element;  // what target[i] must become, from a[i] and b[i]
  std::vector<Aliasing> aliasings;
};

// -1.75 is exactly -7/4, so it adds no rounding of its own. It is no power of two, so its
// reciprocal -4/7 is not a double, and a divideScalar that multiplied by the rounded reciprocal
// would show in some quotients.
constexpr double kScalar = -1.75;

// Truncates towards zero. The argument must keep a * 1500 within 16 bits, since converting an
// out-of-range double is undefined: the largest inputA below index 16384 is about 20.13, which
// gives 30193. Longer runs or a larger factor need this checked again.
std::int16_t toInt16(double a) {
  return static_cast<std::int16_t>(a * 1500.0);
}
// The same rule at 32 bits: 20.13 * 1.0e7 is about 201 million, well under 2147483647, yet above
// 2^24, so a conversion that went through float would lose low digits and show.
std::int32_t toInt32(double a) {
  return static_cast<std::int32_t>(a * 1.0e7);
}

// Built on the first call and kept for the rest of the run. The call and the formula of a row must
// describe the same operation, since the test knows nothing else about a kernel; a new kernel is
// covered by adding a row.
const std::vector<KernelCase>& kernelCases() {
  using A = Aliasing;
  static const std::vector<KernelCase> cases = {
      {"fillVector",
       [](double* t, const double*, const double*, std::int32_t n) {
         signalDsp.fillVector(t, kScalar, n);
       },
       [](double, double) { return kScalar; },
       {A::Distinct}},
      {"addScalar",
       [](double* t, const double*, const double*, std::int32_t n) {
         signalDsp.addScalar(t, kScalar, n);
       },
       [](double a, double) { return a + kScalar; },
       {A::TargetIsA}},
      {"subtractScalar",
       [](double* t, const double*, const double*, std::int32_t n) {
         signalDsp.subtractScalar(t, kScalar, n);
       },
       [](double a, double) { return a - kScalar; },
       {A::TargetIsA}},
      {"multiplyScalar",
       [](double* t, const double*, const double*, std::int32_t n) {
         signalDsp.multiplyScalar(t, kScalar, n);
       },
       [](double a, double) { return a * kScalar; },
       {A::TargetIsA}},
      {"divideScalar",
       [](double* t, const double*, const double*, std::int32_t n) {
         signalDsp.divideScalar(t, kScalar, n);
       },
       [](double a, double) { return a / kScalar; },
       {A::TargetIsA}},
      {"multiplyInPlace",
       [](double* t, const double*, const double* b, std::int32_t n) {
         // With AllSame b is the target too, so the product becomes a square and the kernel must
         // read both factors of an element before it stores the result.
         signalDsp.multiplyInPlace(t, b, n);
       },
       [](double a, double b) { return a * b; },
       {A::TargetIsA, A::AllSame}},
      {"addInPlace",
       [](double* t, const double*, const double* b, std::int32_t n) {
         signalDsp.addInPlace(t, b, n);
       },
       [](double a, double b) { return a + b; },
       {A::TargetIsA, A::AllSame}},
      {"subtractInPlace",
       [](double* t, const double*, const double* b, std::int32_t n) {
         signalDsp.subtractInPlace(t, b, n);
       },
       [](double a, double b) { return a - b; },
       {A::TargetIsA, A::AllSame}},
      {"multiplyVectors",
       [](double* t, const double* a, const double* b, std::int32_t n) {
         signalDsp.multiplyVectors(t, a, b, n);
       },
       [](double a, double b) { return a * b; },
       {A::Distinct, A::TargetIsA, A::TargetIsB, A::AllSame}},
      {"addVectors",
       [](double* t, const double* a, const double* b, std::int32_t n) {
         signalDsp.addVectors(t, a, b, n);
       },
       [](double a, double b) { return a + b; },
       {A::Distinct, A::TargetIsA, A::TargetIsB, A::AllSame}},
      {"subtractVectors",
       [](double* t, const double* a, const double* b, std::int32_t n) {
         // Unlike the sum and the product, the difference shows swapped operands.
         signalDsp.subtractVectors(t, a, b, n);
       },
       [](double a, double b) { return a - b; },
       {A::Distinct, A::TargetIsA, A::TargetIsB, A::AllSame}},
      {"squareVector",
       [](double* t, const double* a, const double*, std::int32_t n) {
         signalDsp.squareVector(t, a, n);
       },
       [](double a, double) { return a * a; },
       {A::Distinct, A::TargetIsA}},
      {"sqrtVector",
       [](double* t, const double* a, const double*, std::int32_t n) {
         signalDsp.sqrtVector(t, a, n);
       },
       [](double a, double) { return std::sqrt(a); },
       {A::Distinct, A::TargetIsA}},
      {"absInPlace",
       [](double* t, const double*, const double*, std::int32_t n) { signalDsp.absInPlace(t, n); },
       [](double a, double) { return std::fabs(a); },
       {A::TargetIsA}},
      {"lnInPlace",
       [](double* t, const double*, const double*, std::int32_t n) { signalDsp.lnInPlace(t, n); },
       [](double a, double) { return std::log(a); },
       {A::TargetIsA}},
      {"log10InPlace",
       [](double* t, const double*, const double*, std::int32_t n) {
         signalDsp.log10InPlace(t, n);
       },
       [](double a, double) { return std::log10(a); },
       {A::TargetIsA}},
      {"fromInt16",
       [](double* t, const double* a, const double*, std::int32_t n) {
         // The count arrives as given, down to the most negative 32-bit value; cast unchecked to
         // an unsigned size it would ask for an enormous vector. For n <= 0 the buffer stays
         // empty, and the kernel still gets the raw n.
         std::vector<std::int16_t> in(n > 0 ? static_cast<std::size_t>(n) : 0);
         for (std::size_t i = 0; i < in.size(); ++i) {
           in[i] = toInt16(a[i]);
         }
         signalDsp.fromInt16(t, in.data(), n);
       },
       [](double a, double) { return static_cast<double>(toInt16(a)); },
       {A::Distinct}},
      {"fromInt32",
       [](double* t, const double* a, const double*, std::int32_t n) {
         std::vector<std::int32_t> in(n > 0 ? static_cast<std::size_t>(n) : 0);
         for (std::size_t i = 0; i < in.size(); ++i) {
           in[i] = toInt32(a[i]);
         }
         signalDsp.fromInt32(t, in.data(), n);
       },
       [](double a, double) { return static_cast<double>(toInt32(a)); },
       {A::Distinct}},
      {"computeMagnitude",
       [](double* t, const double* a, const double* b, std::int32_t n) {
         signalDsp.computeMagnitude(t, a, b, n);
       },
       [](double a, double b) { return std::sqrt(a * a + b * b); },
       {A::Distinct, A::TargetIsA, A::TargetIsB, A::AllSame}},
  };
  return cases;
}

const char* aliasingName(Aliasing aliasing) {
  switch (aliasing) {
    case Aliasing::Distinct:
      return "distinct output";
    case Aliasing::TargetIsA:
      return "output is the first input";
    case Aliasing::TargetIsB:
      return "output is the second input";
    case Aliasing::AllSame:
      return "all arrays the same";
  }
  return "?";
}

// Distinct values at every index, with negatives and zeros among them, so that a wrong pairing,
// a skipped or a repeated element shows in the result.
double inputA(std::int32_t i) {
  // i % 7 - 3 runs from -3 to 3 and the small ramp tells the periods apart: index 1 gives -2.499
  // and index 8 gives -2.492. A period of 7 shares no factor with 16 or 256, so data shifted by
  // such a block does not match.
  return (i % 7 - 3) * 1.25 + i * 0.001;
}
double inputB(std::int32_t i) {
  // Repeats over 5 where inputA repeats over 7, so the pair of patterns comes round only after 35
  // elements, and the opposite ramps separate even those. The values turn negative in long runs,
  // first at index 1670.
  return 0.5 + (i % 5) * 0.75 - i * 0.0003;
}

TEST(KernelBlockWalk, EveryKernelEqualsPlainLoopAcrossBlockBoundaries) {
  constexpr double kSentinel = 12345.678;
  // Zero and negative counts must write nothing; the most negative one also catches code that
  // negates n or subtracts from it, which overflows. The rest sit on and beside 16 and 256, leave
  // a tail after a full block (20 = 16 + 4, 271 = 256 + 15, 272 = 256 + 16) or fill whole blocks,
  // as 16384 = 64 * 256 does.
  const std::int32_t counts[] = {std::numeric_limits<std::int32_t>::min(),
                                 -1,
                                 0,
                                 1,
                                 15,
                                 16,
                                 17,
                                 20,
                                 255,
                                 256,
                                 257,
                                 271,
                                 272,
                                 16384};
  for (const KernelCase& kernel : kernelCases()) {
    for (Aliasing aliasing : kernel.aliasings) {
      for (std::int32_t n : counts) {
        SCOPED_TRACE(std::string(kernel.name) + ", " + aliasingName(aliasing) +
                     ", n = " + std::to_string(n));
        // One element past the count in every array: it must never be touched.
        const std::int32_t used = n > 0 ? n : 0;
        // At least one element exists even when n is zero or negative, so the pointers are valid
        // and a stray write to the first slot shows.
        std::vector<double> a(used + 1, kSentinel), b(used + 1, kSentinel);
        for (std::int32_t i = 0; i < used; ++i) {
          a[i] = inputA(i);
          b[i] = inputB(i);
        }
        std::vector<double> target(used + 1, kSentinel);
        const double* aArg = a.data();
        const double* bArg = b.data();
        switch (aliasing) {
          case Aliasing::Distinct:
            break;
          case Aliasing::TargetIsA:
            // target takes over the values, then aArg moves to its storage, so kernel and formula
            // read the very array that is written; a itself stays out of the call.
            target = a;
            aArg = target.data();
            break;
          case Aliasing::TargetIsB:
            target = b;
            bArg = target.data();
            break;
          case Aliasing::AllSame:
            target = a;
            aArg = bArg = target.data();
            break;
        }
        // Starts as a copy so that the sentinel slot is expected unchanged. It must be filled
        // before the call, since aArg or bArg may point into target.
        std::vector<double> expected = target;
        for (std::int32_t i = 0; i < used; ++i) {
          expected[i] = kernel.element(aArg[i], bArg[i]);
        }
        const std::vector<double> aBefore = a, bBefore = b;

        kernel.call(target.data(), aArg, bArg, n);

        // The <= takes in the sentinel at index used.
        for (std::int32_t i = 0; i <= used; ++i) {
          ASSERT_TRUE(support::sameBits(target[i], expected[i]))
              << "element " << i << ": " << target[i] << " instead of " << expected[i];
        }
        // Only here does the kernel get both a and b themselves, so only here can both be checked
        // for stray writes.
        if (aliasing == Aliasing::Distinct) {
          EXPECT_EQ(a, aBefore);
          EXPECT_EQ(b, bBefore);
        }
      }
    }
  }
}

// A kernel run on a few values at the edges of its domain, and what it must give there.
struct EdgeCase {
  const char* kernel;
  std::vector<double> (*run)();
  std::vector<double> expected;
  // Whether a NaN result must carry the expected payload, or any NaN will do.
  support::NanPayload nan;
  // 0: bit for bit; otherwise the largest difference allowed (for results a library function
  // may round either way).
  double tolerance;
};

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// A negative quiet NaN with a payload, and the same NaN with the sign bit cleared.
const double kNegativePayloadNan = std::bit_cast<double>(std::uint64_t{0xfff8000000000123u});
const double kPositivePayloadNan = std::bit_cast<double>(std::uint64_t{0x7ff8000000000123u});

TEST(Kernels, NonFiniteAndLimitValues) {
  using support::NanPayload;
  const EdgeCase cases[] = {
      {"absInPlace: only the sign bit changes, of zeros and NaNs too",
       [] {
         // Clearing the sign bit differs from a test for x < 0: that test is false for -0.0 and
         // for a NaN and would leave both signs in place.
         std::vector<double> v = {-0.0, -3.5, kNegativePayloadNan, -kInf, 2.0};
         signalDsp.absInPlace(v.data(), 5);
         return v;
       },
       {0.0, 3.5, kPositivePayloadNan, kInf, 2.0},
       NanPayload::compared,
       0.0},
      {"lnInPlace",
       [] {
         std::vector<double> v = {0.0, 1.0, -1.0, kInf};
         signalDsp.lnInPlace(v.data(), 4);
         return v;
       },
       {-kInf, 0.0, kNan, kInf},
       NanPayload::ignored,
       0.0},
      {"lnInPlace of e^2",
       [] {
         // std::exp(2.0) is itself rounded, so its logarithm may miss 2 by a step; doubles just
         // above 2 are about 4.4e-16 apart and 1e-15 covers two such steps.
         std::vector<double> v = {std::exp(2.0)};
         signalDsp.lnInPlace(v.data(), 1);
         return v;
       },
       {2.0},
       NanPayload::ignored,
       1e-15},
      {"log10InPlace",
       [] {
         // The exact 3 rules out ln(x) / ln(10), which for 1000 typically gives
         // 2.9999999999999996.
         std::vector<double> v = {0.0, 1000.0, -5.0};
         signalDsp.log10InPlace(v.data(), 3);
         return v;
       },
       {-kInf, 3.0, kNan},
       NanPayload::ignored,
       0.0},
      {"sqrtVector",
       [] {
         const double roots[] = {-1.0, 0.0, 2.25, kNan};
         std::vector<double> out(4);
         signalDsp.sqrtVector(out.data(), roots, 4);
         return out;
       },
       {kNan, 0.0, 1.5, kNan},
       NanPayload::ignored,
       0.0},
      {"fromInt16: the whole range exactly",
       [] {
         // -32768 and -1 tell sign extension from zero extension, which would give 32768 and
         // 65535.
         const std::int16_t raw[] = {-32768, 32767, 0, -1};
         std::vector<double> out(4);
         signalDsp.fromInt16(out.data(), raw, 4);
         return out;
       },
       {-32768.0, 32767.0, 0.0, -1.0},
       NanPayload::compared,
       0.0},
      {"fromInt32: the whole range exactly",
       [] {
         const std::int32_t raw[] = {std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()};
         std::vector<double> out(2);
         signalDsp.fromInt32(out.data(), raw, 2);
         return out;
       },
       {-2147483648.0, 2147483647.0},
       NanPayload::compared,
       0.0},
      {"computeMagnitude: formed without rescaling, so large squares overflow",
       [] {
         // 1e200 squared is past the largest double (about 1.8e308), so the sum is infinite, where
         // a rescaled form would give about 1.41e200.
         const double re[] = {3.0, 0.0, -3.0, 1e200};
         const double im[] = {4.0, 0.0, 4.0, 1e200};
         std::vector<double> out(4);
         signalDsp.computeMagnitude(out.data(), re, im, 4);
         return out;
       },
       {5.0, 0.0, 5.0, kInf},
       NanPayload::compared,
       0.0},
      {"hypotenuse",
       [] { return std::vector<double>{hypotenuse(3.0, -4.0)}; },
       {5.0},
       NanPayload::compared,
       0.0},
      {"divideScalar by zero",
       [] {
         std::vector<double> v = {1.0, -1.0, 0.0};
         signalDsp.divideScalar(v.data(), 0.0, 3);
         return v;
       },
       {kInf, -kInf, kNan},
       NanPayload::ignored,
       0.0},
  };
  for (const EdgeCase& c : cases) {
    const std::vector<double> got = c.run();
    ASSERT_EQ(got.size(), c.expected.size()) << c.kernel;
    // This route is for finite expected values: a NaN is near nothing, itself included.
    if (c.tolerance > 0.0) {
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], c.expected[i], c.tolerance) << c.kernel << " element " << i;
      }
      continue;
    }
    const std::int64_t at = support::firstBitDifference(got, c.expected, c.nan);
    EXPECT_EQ(at, -1) << c.kernel << ": element " << at << " is "
                      << got[static_cast<std::size_t>(at < 0 ? 0 : at)] << ", expected "
                      << c.expected[static_cast<std::size_t>(at < 0 ? 0 : at)];
  }
}

// An average replaces v[i] for i < n - window; the last window elements stay. With window 2 and n
// 5 that gives (1 + 2) / 2, (2 + 3) / 2 and (3 + 4) / 2, while 4 and 5 are kept although they
// would fill a window.
TEST(MovingAverage, AveragesAllButTheLastWindow) {
  std::vector<double> v = {1, 2, 3, 4, 5};
  signalDsp.movingAverage(v.data(), 2, 5);
  EXPECT_EQ(v, (std::vector<double>{1.5, 2.5, 3.5, 4, 5}));

  v = {1, 2, 3, 4, 5};
  signalDsp.movingAverage(v.data(), 1, 5);
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3, 4, 5}));

  v = {1, 2, 3, 4, 5};
  signalDsp.movingAverage(v.data(), 4, 5);
  EXPECT_EQ(v, (std::vector<double>{2.5, 2, 3, 4, 5}));
}

TEST(MovingAverage, EachWindowIsSummedAfreshInIndexOrder) {
  // Summed from the left, 1 is lost against 1e16 and the first average is 0; any other order,
  // or a running sum that drops the leaving element, gives a different first or second value.
  std::vector<double> v = {1.0, 1e16, -1e16, 4.0, 8.0};
  signalDsp.movingAverage(v.data(), 3, 5);
  EXPECT_EQ(v[0], 0.0);
  // The sum is 4, so the value is 4 / 3. A running sum would start from 0, take off the 1 that had
  // been lost, add 4 and give 3 / 3 = 1.
  EXPECT_EQ(v[1], ((0.0 + 1e16) + -1e16 + 4.0) / 3.0);
  EXPECT_EQ(v[2], -1e16);
  EXPECT_EQ(v[3], 4.0);
  EXPECT_EQ(v[4], 8.0);
}

// Nothing is averaged when the window is not positive or n - window is not. v keeps five elements
// even for n of 0 and -3, so a write would hit real data and show.
TEST(MovingAverage, LeavesTheVectorUnchangedWhenNothingCanBeAveraged) {
  const std::vector<double> original = {1, 2, 3, 4, 5};
  struct Case {
    std::int32_t window;
    std::int32_t n;
  };
  const Case cases[] = {
      {5, 5}, {6, 5},  {0, 5}, {-1, 5}, {std::numeric_limits<std::int32_t>::min(), 5},
      {2, 0}, {2, -3}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.window) + ", n " + std::to_string(c.n));
    std::vector<double> v = original;
    signalDsp.movingAverage(v.data(), c.window, c.n);
    EXPECT_EQ(v, original);
  }
}

TEST(MovingAverage, ScratchFailureLeavesTheVectorUnchangedAndNothingLeaks) {
  const std::vector<double> original = {1, 2, 3, 4, 5};
  // Copied before failures are switched on, so that the kernel's allocation is the one refused and
  // not this copy's.
  std::vector<double> v = original;
  {
    allocation_control::ScopedAllocationFailure failFirst(1);
    signalDsp.movingAverage(v.data(), 2, 5);
    EXPECT_EQ(allocation_control::allocationCount(), 1);
  }
  EXPECT_EQ(v, original);

  // Fresh counters for a run with memory available: one allocation, given back by the end, and a
  // first average of 1.5 as proof that the work was done.
  allocation_control::reset();
  signalDsp.movingAverage(v.data(), 2, 5);
  EXPECT_EQ(allocation_control::allocationCount(), 1);
  EXPECT_EQ(allocation_control::liveAllocations(), 0);
  EXPECT_EQ(v[0], 1.5);
}

// Values that stress a division: zeros, subnormals, the extremes, infinities, a NaN with a
// payload, and random bit patterns of every exponent.
std::vector<double> awkwardDividends() {
  std::vector<double> values = {0.0,
                                -0.0,
                                std::numeric_limits<double>::denorm_min(),
                                -3 * std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::min() * 1.5,
                                1.0,
                                -1.0,
                                3.0,
                                1.0 / 3.0,
                                0.1,
                                16383.5,
                                std::numeric_limits<double>::max(),
                                -std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::bit_cast<double>(std::uint64_t{0x7ff8000000000123})};
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  for (int k = 0; k < 2000; ++k) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    values.push_back(std::bit_cast<double>(state));
  }
  return values;
}

// Every power of two there is, of both signs, and divisors that are none.
std::vector<double> divisors() {
  std::vector<double> values = {3.0,
                                -6.0,
                                0.1,
                                1.5,
                                0.0,
                                -0.0,
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::max(),
                                3 * std::numeric_limits<double>::denorm_min()};
  // 2^-1074 is the smallest subnormal and 2^1023 the largest power of two. Up to 2^-1024 the
  // reciprocal overflows, while that of 2^1023 is the subnormal 2^-1023 and still exact.
  for (int exponent = -1074; exponent <= 1023; ++exponent) {
    values.push_back(std::ldexp(1.0, exponent));
    values.push_back(-std::ldexp(1.0, exponent));
  }
  return values;
}

// divideScalar multiplies by the reciprocal where that is exact; every bit must still be the
// division's, for subnormal quotients and for divisors whose reciprocal is no double too.
TEST(Kernels, DivideScalarGivesTheDivisionsBitsForEveryDivisor) {
  const std::vector<double> dividends = awkwardDividends();
  const auto count = static_cast<std::int32_t>(dividends.size());
  for (double divisor : divisors()) {
    std::vector<double> v = dividends;
    signalDsp.divideScalar(v.data(), divisor, count);
    for (std::int32_t i = 0; i < count; ++i) {
      const double expected = dividends[i] / divisor;
      ASSERT_TRUE(support::sameBits(v[i], expected)) << dividends[i] << " / " << divisor;
    }
  }
}

}  // namespace
