/*
 * Checks the window weights, the Bessel function beneath the KBD shapes and the in-place windowing
 * of a signal. The table of builders drives the shape tests: each builder writes into a guarded
 * array, and the returned weights are held against a plain restatement of the formulas and then
 * against properties such as symmetry, end values and power complementarity. The applyWindow tests
 * take weights from those same builders and compare products sample by sample, while
 * allocation_control watches the heap. The restated KBD windows call signalDsp.besselI0
 * themselves, so that function is checked separately against a power series.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "AllocationControl.h"
#include "dsp/SignalDsp.h"
#include "internal/MathConstants.h"
#include "support/SameBits.h"

namespace {

using scopedsp::kPi;

struct NamedBuilder {
  const char* name;
  WindowKind kind;
  // A pointer to member function, so it needs an object to run on: buildGuarded calls it as
  // signalDsp.*build.
  WindowBuilder build;
};

// The twelve builders, each with the selector that names it (NOWIN shares RECTG's builder).
const NamedBuilder kAllBuilders[] = {
    {"COSIN", COSIN, &SignalDsp::buildCosineWindow},
    {"HAMMG", HAMMG, &SignalDsp::buildHammingWindow},
    {"HANNG", HANNG, &SignalDsp::buildHannWindow},
    {"RECTG", RECTG, &SignalDsp::buildRectangularWindow},
    {"KBDER", KBDER, &SignalDsp::buildKbdWindow},
    {"KBDHN", KBDHN, &SignalDsp::buildKbdHannWindow},
    {"GAUSS", GAUSS, &SignalDsp::buildGaussWindow},
    {"BKHAR", BKHAR, &SignalDsp::buildBlackmanHarrisWindow},
    {"BKMAN", BKMAN, &SignalDsp::buildBlackmanWindow},
    {"NUTTL", NUTTL, &SignalDsp::buildNuttallWindow},
    {"BKNUT", BKNUT, &SignalDsp::buildBlackmanNuttallWindow},
    {"LANCZ", LANCZ, &SignalDsp::buildLanczosWindow},
};

constexpr std::int32_t kGuard = 4;
// Lies far outside the range of the weights (about -2.5e-7 to 2), so a weight written into a guard
// cell can't pass for an untouched one.
constexpr double kSentinel = -12345.0;

// Runs a builder on an array with guard cells on both sides and checks that it wrote inside
// w[0 .. count - 1] only. Returns the weights.
std::vector<double> buildGuarded(WindowBuilder build, std::int32_t count) {
  // A count of zero or less leaves no inside cells: the two guards then meet, and all eight cells
  // must keep the sentinel.
  const std::int32_t inside = count > 0 ? count : 0;
  std::vector<double> cells(inside + 2 * kGuard, kSentinel);
  (signalDsp.*build)(cells.data() + kGuard, count);
  for (std::int32_t g = 0; g < kGuard; ++g) {
    EXPECT_EQ(cells[g], kSentinel) << "wrote before the array, count " << count;
    EXPECT_EQ(cells[kGuard + inside + g], kSentinel) << "wrote past the array, count " << count;
  }
  return {cells.begin() + kGuard, cells.begin() + kGuard + inside};
}

// Looks a builder up by selector and runs it guarded. NOWIN has no row of its own, so callers pass
// RECTG for it; an unlisted selector records a failure and returns an empty vector, which callers
// would then index out of range.
std::vector<double> buildWeights(WindowKind kind, std::int32_t count) {
  for (const NamedBuilder& b : kAllBuilders) {
    if (b.kind == kind) {
      return buildGuarded(b.build, count);
    }
  }
  ADD_FAILURE() << "no builder for selector " << kind;
  return {};
}

// Needs count >= 2, since count - 1 is a divisor. The step is rounded first and then multiplied by
// n, whereas fourTerm multiplies by n before dividing; the two orders can differ in the last bit,
// and the weights are compared bit for bit.
double twoTerm(double a0, double a1, std::int32_t n, std::int32_t count) {
  const double s = 2.0 * kPi / static_cast<double>(count - 1);
  return a0 - a1 * std::cos(n * s);
}

// At both ends every cosine is 1, giving a0 - a1 + a2 - a3; at the middle of an odd count the
// cosines are -1, 1, -1 and all four coefficients add up.
double fourTerm(const double (&a)[4], std::int32_t n, std::int32_t count) {
  const double last = static_cast<double>(count - 1);
  return a[0] - a[1] * std::cos(6.283185307179586 * n / last) +
         a[2] * std::cos(12.566370614359172 * n / last) -
         a[3] * std::cos(18.84955592153876 * n / last);
}

// A second, plain-loop statement of every window (count >= 2), in the same operation order.
std::vector<double> referenceWindow(WindowKind kind, std::int32_t count) {
  std::vector<double> w(count);
  const double size = count;
  const double last = count - 1;
  if (kind == KBDER || kind == KBDHN) {
    const std::int32_t h = count / 2;
    const auto term = [&](std::int32_t j) {
      // u runs from -1 at j = 0 up to 1 at j = h for an even count. With count 16, j = 0 and j = 8
      // give I0(0) = 1, and j = 4 gives u = 0, the largest argument.
      const double u = 4.0 * j / size - 1.0;
      return signalDsp.besselI0(30.39490892348125 * std::sqrt(1.0 - u * u));
    };
    double sum = 0.0;
    for (std::int32_t j = 0; j < h; ++j) {
      sum += term(j);
      w[j] = sum;
    }
    // The total holds one term more than the last running sum, so w[h - 1] stays below 1. With
    // count 2 both terms are I0(0) = 1, and each weight is sqrt(1 / 2).
    const double total = sum + term(h);
    for (std::int32_t k = 0; k < h; ++k) {
      w[k] = std::sqrt(w[k] / total);
      w[count - 1 - k] = w[k];
    }
    // The mirrored loop fills 0 .. h - 1 and h + 1 .. count - 1, so an odd count's middle cell
    // would otherwise stay 0.
    if (count % 2 == 1) {
      w[h] = 1.0;
    }
    if (kind == KBDHN) {
      for (std::int32_t n = 0; n < count; ++n) {
        w[n] *= twoTerm(0.5001, 0.4999, n, count);
      }
    }
    return w;
  }
  for (std::int32_t n = 0; n < count; ++n) {
    switch (kind) {
      case COSIN:
        w[n] = twoTerm(1.0, 1.0, n, count);
        break;
      case HAMMG:
        w[n] = twoTerm(0.54, 0.46, n, count);
        break;
      case HANNG:
        w[n] = twoTerm(0.5, 0.5, n, count);
        break;
      case RECTG:
      case NOWIN:
        w[n] = 1.0;
        break;
      case GAUSS: {
        // Centred on count / 2, not on (count - 1) / 2 like the other shapes: with count 16 the
        // peak is at n = 8, and n = 0 has no mirror partner.
        const double d = n - size / 2.0;
        w[n] = std::exp(-115.125 / (size * size) * (d * d));
        break;
      }
      case BKHAR:
        w[n] = fourTerm({0.35875, 0.48829, 0.14128, 0.01168}, n, count);
        break;
      case NUTTL:
        w[n] = fourTerm({0.355768, 0.487396, 0.144232, 0.012604}, n, count);
        break;
      case BKNUT:
        w[n] = fourTerm({0.3635819, 0.4891755, 0.1365995, 0.0106411}, n, count);
        break;
      case BKMAN:
        w[n] = 0.454747 - 0.49755 * std::cos(6.283185307179586 * n / last) +
               0.07922 * std::cos(std::cos(12.566370614359172 * n / last));
        break;
      case LANCZ: {
        const double x = (n * 2.0 / last - 1.0) * kPi;
        // x is exactly 0 at the middle of an odd count (count 5, n = 2: 4 / 4 - 1), where sin(x) /
        // x would be 0 / 0.
        w[n] = x == 0.0 ? 1.0 : std::sin(x) / x;
        break;
      }
      default:
        ADD_FAILURE() << "unexpected selector " << kind;
    }
  }
  return w;
}

// Modified Bessel function I0 by its power series, in long double.
long double seriesI0(long double x) {
  const long double quarterSquare = x * x / 4.0L;
  long double term = 1.0L;
  long double sum = 1.0L;
  for (int k = 1; k < 200 && term > sum * 1e-30L; ++k) {
    term *= quarterSquare / (static_cast<long double>(k) * k);
    sum += term;
  }
  return sum;
}

TEST(WindowBuilders, EveryWeightEqualsItsFormulaAcrossBlockBoundaries) {
  for (const NamedBuilder& b : kAllBuilders) {
    // The counts sit on and around multiples of 16 and 256, and 271 = 256 + 15 ends in a partial
    // block of either size.
    for (std::int32_t count : {2, 3, 5, 15, 16, 17, 255, 256, 257, 271, 16384}) {
      const std::vector<double> w = buildGuarded(b.build, count);
      const std::vector<double> expected = referenceWindow(b.kind, count);
      for (std::int32_t n = 0; n < count; ++n) {
        if (!support::sameBits(w[n], expected[n])) {
          ADD_FAILURE() << b.name << " count " << count << " n " << n << ": " << w[n]
                        << " expected " << expected[n];
          // One report per builder and count is enough; a wrong formula would otherwise fail at
          // thousands of indices.
          break;
        }
      }
    }
  }
}

// With five points the angle steps by a quarter turn, so the cosines are 1, 0, -1, 0, 1 and the
// weights can be read off the coefficients: Hamming gives 0.54 - 0.46 = 0.08 at the ends. The
// tolerance is for cos(pi / 2), which isn't exactly 0 in double.
TEST(WindowBuilders, CountFiveValues) {
  struct Case {
    WindowKind kind;
    double expected[5];
  };
  const Case cases[] = {
      {COSIN, {0.0, 1.0, 2.0, 1.0, 0.0}},
      {HANNG, {0.0, 0.5, 1.0, 0.5, 0.0}},
      {HAMMG, {0.08, 0.54, 1.0, 0.54, 0.08}},
      {RECTG, {1.0, 1.0, 1.0, 1.0, 1.0}},
  };
  for (const Case& c : cases) {
    const std::vector<double> w = buildWeights(c.kind, 5);
    for (int n = 0; n < 5; ++n) {
      EXPECT_NEAR(w[n], c.expected[n], 1e-15) << "selector " << c.kind << " n " << n;
    }
  }
  EXPECT_EQ(buildWeights(LANCZ, 5)[2], 1.0);
}

TEST(WindowBuilders, EndAndCentreWeights) {
  // The inner cosine is 1 at the ends and at the centre, which leaves 0.07922 * cos(1.0), about
  // 0.0428027. Against 0.454747 - 0.49755 = -0.042803 that makes the end about -2.5e-7, and the
  // centre about 0.9951.
  const double bkmanEnd = 0.454747 - 0.49755 + 0.07922 * std::cos(1.0);
  const double bkmanCentre = 0.454747 + 0.49755 + 0.07922 * std::cos(1.0);
  struct Case {
    WindowKind kind;
    double end;
    double centre;  // of an odd count
    double tolerance;
  };
  // The end values are the alternating coefficient sums, such as 0.35875 - 0.48829 + 0.14128 -
  // 0.01168 = 6e-5 for BKHAR.
  const Case cases[] = {
      {COSIN, 0.0, 2.0, 1e-15},
      {HAMMG, 0.08, 1.0, 1e-15},
      {HANNG, 0.0, 1.0, 1e-15},
      {BKHAR, 6e-5, 1.0, 1e-15},
      {NUTTL, 0.0, 1.0, 1e-15},
      {BKNUT, 3.648e-4, 0.999998, 1e-15},  // its a1 of 0.4891755 leaves the centre below 1
      {BKMAN, bkmanEnd, bkmanCentre, 1e-15},
      {LANCZ, 0.0, 1.0, 1e-16},
  };
  for (const Case& c : cases) {
    for (std::int32_t count : {16, 17, 1001}) {
      const std::vector<double> w = buildWeights(c.kind, count);
      EXPECT_NEAR(w[0], c.end, c.tolerance) << "selector " << c.kind << " count " << count;
      EXPECT_NEAR(w[count - 1], c.end, c.tolerance) << "selector " << c.kind << " count " << count;
      // An even count has no sample at the centre; its two middle weights fall on either side of
      // the peak.
      if (count % 2 == 1) {
        EXPECT_NEAR(w[count / 2], c.centre, c.tolerance) << "selector " << c.kind;
      }
    }
  }
  // The Blackman ends dip just below zero and its centre stays below one.
  EXPECT_LT(bkmanEnd, -2.5e-7);
  EXPECT_GT(bkmanEnd, -2.52e-7);
  EXPECT_LT(buildWeights(BKMAN, 17)[8], 0.996);
}

TEST(WindowBuilders, SymmetricAboutTheMiddle) {
  for (const NamedBuilder& b : kAllBuilders) {
    // GAUSS is centred on count / 2 and so isn't symmetric about the middle of the array;
    // GaussIsCentredOnHalfTheCount covers it.
    if (b.kind == GAUSS) {
      continue;
    }
    for (std::int32_t count : {16, 17, 256, 1023}) {
      const std::vector<double> w = buildGuarded(b.build, count);
      for (std::int32_t n = 0; n < count / 2; ++n) {
        EXPECT_NEAR(w[n], w[count - 1 - n], 4e-15) << b.name << " count " << count << " n " << n;
      }
    }
  }
}

TEST(WindowBuilders, GaussIsCentredOnHalfTheCount) {
  // At n = 0 the distance is count / 2, so count squared cancels and leaves -115.125 / 4 in the
  // exponent.
  const double endWeight = std::exp(-115.125 / 4.0);
  EXPECT_NEAR(endWeight, 3.17e-13, 0.01e-13);

  const std::vector<double> two = buildWeights(GAUSS, 2);
  EXPECT_EQ(two[0], endWeight);
  EXPECT_EQ(two[1], 1.0);

  const std::vector<double> sixteen = buildWeights(GAUSS, 16);
  EXPECT_EQ(sixteen[0], endWeight);
  EXPECT_EQ(sixteen[8], 1.0);
  EXPECT_EQ(sixteen[15], sixteen[1]);
  EXPECT_NEAR(sixteen[1], 2.69e-10, 0.01e-10);
  for (std::int32_t k = 1; k < 8; ++k) {
    EXPECT_EQ(sixteen[8 - k], sixteen[8 + k]) << k;
    EXPECT_LT(sixteen[k - 1], sixteen[k]) << k;
  }

  // The first weight is the same whatever the count; an odd count has no weight of exactly 1.
  for (std::int32_t count : {17, 1001, 16384}) {
    const std::vector<double> w = buildWeights(GAUSS, count);
    // Equality holds for counts 2 and 16 because dividing 115.125 by a power of two is exact; 17
    // squared is 289, where the division rounds, so a relative tolerance is needed.
    EXPECT_NEAR(w[0], endWeight, endWeight * 1e-12) << count;
    if (count % 2 == 1) {
      // With count 17 the centre is 8.5, and n = 8 and n = 9 both lie half a sample from it.
      EXPECT_EQ(w[count / 2], w[count / 2 + 1]) << count;
      EXPECT_LT(w[count / 2], 1.0) << count;
    }
  }
}

TEST(WindowBuilders, KbdCountTwoAndSixteen) {
  const std::vector<double> two = buildWeights(KBDER, 2);
  EXPECT_EQ(two[0], std::sqrt(0.5));
  EXPECT_EQ(two[1], std::sqrt(0.5));

  const std::vector<double> w = buildWeights(KBDER, 16);
  // The first running sum is I0(0) = 1, so this weight is 1 / sqrt(total).
  EXPECT_NEAR(w[0], 6.69e-7, 0.01e-7);
  EXPECT_EQ(w[7], w[8]);
  EXPECT_LT(w[7], 1.0);
  EXPECT_GT(w[7], 0.999999);
  for (std::int32_t k = 1; k < 8; ++k) {
    EXPECT_LT(w[k - 1], w[k]) << k;
  }

  const std::vector<double> hann = buildWeights(KBDHN, 16);
  // The outer factor at both ends is 0.5001 - 0.4999 = 2e-4.
  EXPECT_NEAR(hann[0], w[0] * 2e-4, w[0] * 1e-12);
  EXPECT_NEAR(hann[15], w[15] * 2e-4, w[15] * 1e-12);
}

// For an even count the Bessel terms 0 .. h mirror each other. w[k]^2 is the sum of terms 0 .. k
// over the total, and w[k + h]^2, through the mirrored half, equals the sum of terms k + 1 .. h
// over the same total, so the two make 1. The counts here are all even for that reason.
TEST(WindowBuilders, KbdMeetsPrincenBradley) {
  for (std::int32_t count : {2, 16, 256, 4096}) {
    const std::vector<double> w = buildWeights(KBDER, count);
    const std::int32_t half = count / 2;
    for (std::int32_t k = 0; k < half; ++k) {
      EXPECT_NEAR(w[k] * w[k] + w[k + half] * w[k + half], 1.0, 1e-14)
          << "count " << count << " k " << k;
    }
  }
}

TEST(WindowBuilders, KbdOddCountHasAUnitCentre) {
  const std::vector<double> kbd = buildWeights(KBDER, 17);
  EXPECT_EQ(kbd[8], 1.0);
  EXPECT_LT(kbd[7], 1.0);
  EXPECT_EQ(kbd[7], kbd[9]);

  // KBDHN multiplies that centre by its outer factor, 0.5001 + 0.4999 there.
  const std::vector<double> hann = buildWeights(KBDHN, 17);
  EXPECT_NEAR(hann[8], 1.0, 1e-15);
}

TEST(WindowBuilders, DegenerateCounts) {
  // A single point: 1.0 where the formula would be 0 / 0; GAUSS keeps its own formula.
  for (const NamedBuilder& b : kAllBuilders) {
    const std::vector<double> one = buildGuarded(b.build, 1);
    // For GAUSS with count 1 the distance is -0.5 and its square 0.25, which gives the usual first
    // weight.
    const double expected = b.kind == GAUSS ? std::exp(-115.125 / 4.0) : 1.0;
    EXPECT_EQ(one[0], expected) << b.name;
    // At the lowest count, count - 1 doesn't fit in std::int32_t, so a builder has to turn it away
    // before working out its divisor.
    for (std::int32_t count : {0, -1, -17, std::numeric_limits<std::int32_t>::min()}) {
      buildGuarded(b.build, count);  // checks that nothing was written
    }
  }
}

// The true value at 1e-19 is 1 + 2.5e-39, which rounds to 1 in double. A NaN argument has to come
// through as NaN.
TEST(BesselI0, ExactlyOneNearZero) {
  EXPECT_EQ(signalDsp.besselI0(0.0), 1.0);
  EXPECT_EQ(signalDsp.besselI0(1e-19), 1.0);
  EXPECT_EQ(signalDsp.besselI0(-1e-19), 1.0);
  EXPECT_TRUE(std::isnan(signalDsp.besselI0(std::numeric_limits<double>::quiet_NaN())));
}

TEST(BesselI0, AgreesWithTheSeries) {
  for (double x : {1e-9, 0.5, 1.0, 2.5, 5.0, 10.0, 15.0}) {
    const long double exact = seriesI0(x);
    const long double relative = (signalDsp.besselI0(x) - exact) / exact;
    EXPECT_LT(std::fabs(relative), 1e-14L) << x;
    EXPECT_EQ(signalDsp.besselI0(-x), signalDsp.besselI0(x)) << x;
  }
  // The approximation drifts above I0 at the largest argument the windows pass.
  const double largest = 30.39490892348125;
  // Pins the drift of about 9.8 % itself. The bit-for-bit window test calls the same besselI0 on
  // both sides and would follow a change in it unnoticed, while this ratio would move.
  const long double ratio = signalDsp.besselI0(largest) / seriesI0(largest);
  EXPECT_NEAR(static_cast<double>(ratio), 1.098, 0.002);
}

TEST(ApplyWindow, MultipliesByTheSelectedWindow) {
  const std::int32_t count = 271;
  std::vector<double> signal(count);
  for (std::int32_t i = 0; i < count; ++i) {
    signal[i] = 3.0 * std::sin(0.37 * i) - 0.25;
  }
  // Relies on the selectors being consecutive from COSIN to NOWIN.
  for (std::int32_t selector = COSIN; selector <= NOWIN; ++selector) {
    const auto kind = static_cast<WindowKind>(selector);
    const std::vector<double> w = buildWeights(kind == NOWIN ? RECTG : kind, count);
    std::vector<double> data = signal;
    // Reset only after the weights and the copy exist, so that what is counted next comes from
    // applyWindow.
    allocation_control::reset();
    signalDsp.applyWindow(data.data(), kind, count);
    EXPECT_EQ(allocation_control::liveAllocations(), 0) << selector;
    for (std::int32_t i = 0; i < count; ++i) {
      ASSERT_EQ(data[i], signal[i] * w[i]) << "selector " << selector << " i " << i;
    }
  }
}

TEST(ApplyWindow, RectangularLeavesEverySampleAsItWas) {
  const std::vector<double> signal = {-0.0,
                                      1.5,
                                      -7.25,
                                      std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::denorm_min(),
                                      1e300,
                                      42.0};
  for (WindowKind kind : {RECTG, NOWIN}) {
    std::vector<double> data = signal;
    signalDsp.applyWindow(data.data(), kind, static_cast<std::int32_t>(data.size()));
    for (std::size_t i = 0; i < data.size(); ++i) {
      // Compared by bits because == would accept 0.0 in place of -0.0.
      EXPECT_TRUE(support::sameBits(data[i], signal[i])) << "selector " << kind << " i " << i;
    }
  }
}

TEST(ApplyWindow, LeavesDataUntouchedWhenItCannotWindow) {
  const std::vector<double> signal = {0.5, -1.0, 2.0, 4.0, -8.0};
  const auto count = static_cast<std::int32_t>(signal.size());

  // Selectors outside 0 .. 12 neither multiply nor allocate.
  for (std::int32_t selector : {-1, 13, 255, std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max()}) {
    std::vector<double> data = signal;
    allocation_control::reset();
    signalDsp.applyWindow(data.data(), static_cast<WindowKind>(selector), count);
    EXPECT_EQ(data, signal) << selector;
    // Stricter than a check for live allocations: memory taken and given back would count here
    // too.
    EXPECT_EQ(allocation_control::allocationCount(), 0) << selector;
  }

  for (std::int32_t none : {0, -3}) {
    std::vector<double> data = signal;
    signalDsp.applyWindow(data.data(), HANNG, none);
    EXPECT_EQ(data, signal) << none;
  }

  std::vector<double> data = signal;
  {
    // The copy is made before this scope opens, so the forced failure meets applyWindow and not
    // the test's own vector. The signal must then come back whole, not partly multiplied; Hann
    // weights of 0 at both ends would show at once.
    allocation_control::ScopedAllocationFailure failure(1);
    signalDsp.applyWindow(data.data(), HANNG, count);
    EXPECT_EQ(allocation_control::liveAllocations(), 0);
  }
  EXPECT_EQ(data, signal);
}

}  // namespace
