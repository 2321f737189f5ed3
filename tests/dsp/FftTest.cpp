/*
 * Checks the in-place FFT of SignalDsp, which takes separate real and imaginary arrays, the base-2
 * logarithm m of the size and a flag for the inverse. Random records are compared with a
 * long-double sum over the definition and sent through a forward and inverse pair, while tones,
 * impulses, constants and one- and two-point inputs are checked against values known in closed
 * form. The remaining tests cover rejected sizes and heap use. As each call overwrites its input,
 * tests that need the original transform a copy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "AllocationControl.h"
#include "dsp/SignalDsp.h"
#include "support/Records.h"

namespace {

using Samples = std::vector<double>;
using support::randomSamples;

const SignalDsp kDsp;
constexpr double kTwoPi = 6.283185307179586;

// The transform of (re, im) by the defining sum, in long double, with the exponent index taken
// modulo n so every twiddle is computed from a small angle.
void directDft(const Samples& re, const Samples& im, bool inverse, std::vector<long double>& outRe,
               std::vector<long double>& outIm) {
  const std::size_t n = re.size();
  // The forward kernel is e^{-2 pi i j k/n}. The inverse flips the sign of the sine and divides by
  // n below, so that the pair restores its input.
  const long double sign = inverse ? 1.0L : -1.0L;
  std::vector<long double> cosTable(n);
  std::vector<long double> sinTable(n);
  for (std::size_t k = 0; k < n; ++k) {
    const long double angle = 2.0L * 3.14159265358979323846264338327950288L *
                              static_cast<long double>(k) / static_cast<long double>(n);
    cosTable[k] = std::cos(angle);
    sinTable[k] = sign * std::sin(angle);
  }
  outRe.assign(n, 0.0L);
  outIm.assign(n, 0.0L);
  for (std::size_t k = 0; k < n; ++k) {
    long double sumRe = 0.0L;
    long double sumIm = 0.0L;
    for (std::size_t j = 0; j < n; ++j) {
      // The kernel repeats every n steps, so the tables need just n entries: for n = 8, j = 3 and
      // k = 5 the exponent 15 uses entry 7.
      const std::size_t e = (j * k) % n;
      const long double xr = re[j];
      const long double xi = im[j];
      sumRe += xr * cosTable[e] - xi * sinTable[e];
      sumIm += xr * sinTable[e] + xi * cosTable[e];
    }
    if (inverse) {
      sumRe /= static_cast<long double>(n);
      sumIm /= static_cast<long double>(n);
    }
    outRe[k] = sumRe;
    outIm[k] = sumIm;
  }
}

// 10 log10(signal energy / error energy) of (gotRe, gotIm) against the exact (wantRe, wantIm).
double signalToNoiseDb(const Samples& gotRe, const Samples& gotIm,
                       const std::vector<long double>& wantRe,
                       const std::vector<long double>& wantIm) {
  long double signal = 0.0L;
  long double noise = 0.0L;
  for (std::size_t k = 0; k < gotRe.size(); ++k) {
    // The subtraction is done in long double, so it adds no double rounding to the error being
    // measured.
    const long double dr = gotRe[k] - wantRe[k];
    const long double di = gotIm[k] - wantIm[k];
    signal += wantRe[k] * wantRe[k] + wantIm[k] * wantIm[k];
    noise += dr * dr + di * di;
  }
  // An exact result has no finite ratio. Infinity passes any finite bound, which the one-point
  // case needs: its bound is already about 313 dB.
  if (noise == 0.0L) {
    return std::numeric_limits<double>::infinity();
  }
  return static_cast<double>(10.0L * std::log10(signal / noise));
}

TEST(Fft, MatchesDirectTransformForEverySizeUpTo4096) {
  // The recurrence twiddle of group g carries an error that grows about linearly with g, so the
  // error of the transform grows with n rather than with log n: the bound is an error energy of
  // (n eps)^2 of the signal, 241 dB at n = 4096. A wrong twiddle or sign gives about 0 dB.
  for (std::int32_t m = 0; m <= 12; ++m) {
    for (const bool inverse : {false, true}) {
      SCOPED_TRACE(testing::Message() << "m = " << m << (inverse ? ", inverse" : ", forward"));
      const std::size_t n = std::size_t{1} << m;
      const Samples inRe = randomSamples(n, 100 + static_cast<std::uint64_t>(m));
      const Samples inIm = randomSamples(n, 200 + static_cast<std::uint64_t>(m));
      std::vector<long double> wantRe;
      std::vector<long double> wantIm;
      directDft(inRe, inIm, inverse, wantRe, wantIm);

      // The transform works in place, so it gets copies and both directions start from the same
      // record.
      Samples re = inRe;
      Samples im = inIm;
      kDsp.fft(re.data(), im.data(), m, inverse ? 1 : 0);
      // The factor is 20 because n eps is an amplitude ratio while the measured ratio is one of
      // energies. For n = 1024, n eps is about 2.3e-13 and the bound about 253 dB.
      const double bound =
          -20.0 * std::log10(static_cast<double>(n) * std::numeric_limits<double>::epsilon());
      EXPECT_GT(signalToNoiseDb(re, im, wantRe, wantIm), bound);
    }
  }
}

TEST(Fft, ForwardThenInverseRestoresTheInput) {
  for (std::int32_t m = 0; m <= 16; ++m) {
    SCOPED_TRACE(testing::Message() << "m = " << m);
    const std::size_t n = std::size_t{1} << m;
    const Samples inRe = randomSamples(n, 300 + static_cast<std::uint64_t>(m));
    const Samples inIm = randomSamples(n, 400 + static_cast<std::uint64_t>(m));
    Samples re = inRe;
    Samples im = inIm;
    kDsp.fft(re.data(), im.data(), m, 0);
    kDsp.fft(re.data(), im.data(), m, 7);  // any non-zero flag selects the inverse
    // The largest absolute error over both parts is kept, so one bad sample cannot hide in an
    // average. At m = 16 the limit is 2^16 * 2^-52 = 2^-36, about 1.5e-11.
    double worst = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
      worst = std::max({worst, std::abs(re[k] - inRe[k]), std::abs(im[k] - inIm[k])});
    }
    // Inputs lie in [-1, 1]; with recurrence twiddles the error grows about linearly with n.
    EXPECT_LE(worst, static_cast<double>(n) * std::numeric_limits<double>::epsilon());
  }
}

// A tone at bin k0 of a 2^m-point record. The checks need 0 < k0 < n/2, so that k0 and n - k0 are
// two different bins that each hold half of the tone.
struct ToneCase {
  std::int32_t m;
  std::int32_t k0;
};

// A cosine gives n/2 in the real part at k0 and n - k0 whichever sign the kernel has, so the sine
// is what fixes the sign: -n/2 in the imaginary part at k0 and +n/2 at n - k0. For m = 3 and k0 =
// 1, the sine gives -4 at bin 1 and +4 at bin 7.
TEST(Fft, ForwardKernelSignFromCosineAndSine) {
  for (const ToneCase c : {ToneCase{3, 1}, ToneCase{6, 5}, ToneCase{10, 511}, ToneCase{14, 32}}) {
    SCOPED_TRACE(testing::Message() << "m = " << c.m << ", k0 = " << c.k0);
    const std::size_t n = std::size_t{1} << c.m;
    const double halfN = static_cast<double>(n) / 2.0;
    // The tolerance grows with n like the peaks do. It also has to absorb the rounding of the
    // input angle, which is not reduced modulo one turn and passes 3000 radians in the case m =
    // 10, k0 = 511.
    const double tolerance = 1e-12 * static_cast<double>(n);
    Samples cosRe(n);
    Samples sinRe(n);
    for (std::size_t j = 0; j < n; ++j) {
      const double angle =
          kTwoPi * static_cast<double>(c.k0) * static_cast<double>(j) / static_cast<double>(n);
      cosRe[j] = std::cos(angle);
      sinRe[j] = std::sin(angle);
    }
    Samples cosIm(n, 0.0);
    Samples sinIm(n, 0.0);
    kDsp.fft(cosRe.data(), cosIm.data(), c.m, 0);
    kDsp.fft(sinRe.data(), sinIm.data(), c.m, 0);
    const std::size_t k0 = static_cast<std::size_t>(c.k0);
    EXPECT_NEAR(cosRe[k0], halfN, tolerance);
    EXPECT_NEAR(cosRe[n - k0], halfN, tolerance);
    EXPECT_NEAR(cosIm[k0], 0.0, tolerance);
    EXPECT_NEAR(sinIm[k0], -halfN, tolerance);
    EXPECT_NEAR(sinIm[n - k0], halfN, tolerance);
    EXPECT_NEAR(sinRe[k0], 0.0, tolerance);
    for (std::size_t k = 0; k < n; ++k) {
      if (k != k0 && k != n - k0) {
        EXPECT_NEAR(std::hypot(cosRe[k], cosIm[k]), 0.0, tolerance) << "cosine, bin " << k;
        EXPECT_NEAR(std::hypot(sinRe[k], sinIm[k]), 0.0, tolerance) << "sine, bin " << k;
      }
    }
  }
}

// With one point the 1/n factor is 1, so both directions must return the input exactly. Infinity
// exposes a stray multiplication by a zero sine, which would give NaN.
TEST(Fft, SinglePointIsUnchangedInBothDirections) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const double value : {2.5, -0.0, inf}) {
    for (const std::int32_t inverse : {0, 1}) {
      double re = value;
      double im = -value;
      kDsp.fft(&re, &im, 0, inverse);
      EXPECT_EQ(re, value);
      EXPECT_EQ(im, -value);
      // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign bit is compared separately. It shows
      // whether the inverse negates the imaginary part an even number of times.
      EXPECT_EQ(std::signbit(im), std::signbit(-value));
    }
  }
}

// The inputs are short binary fractions, so sums, differences and halves are exact and can be
// compared without a tolerance: 3 - 1.25 = 1.75 and 3 + 1.25 = 4.25. The inverse call takes the
// forward output left in the arrays.
TEST(Fft, TwoPointsGiveSumAndDifference) {
  double re[2] = {3.0, -1.25};
  double im[2] = {0.5, 2.0};
  kDsp.fft(re, im, 1, 0);
  EXPECT_EQ(re[0], 1.75);
  EXPECT_EQ(re[1], 4.25);
  EXPECT_EQ(im[0], 2.5);
  EXPECT_EQ(im[1], -1.5);

  // The inverse of two points is the same sum and difference, halved.
  kDsp.fft(re, im, 1, 1);
  EXPECT_EQ(re[0], 3.0);
  EXPECT_EQ(re[1], -1.25);
  EXPECT_EQ(im[0], 0.5);
  EXPECT_EQ(im[1], 2.0);
}

TEST(Fft, ImpulseAndConstant) {
  constexpr std::int32_t m = 10;
  constexpr std::size_t n = std::size_t{1} << m;

  Samples re(n, 0.0);
  Samples im(n, 0.0);
  // An impulse at index 0 meets only the twiddle 1, and every other term is zero, so each bin is
  // exactly 1.
  re[0] = 1.0;
  kDsp.fft(re.data(), im.data(), m, 0);
  for (std::size_t k = 0; k < n; ++k) {
    ASSERT_EQ(re[k], 1.0) << "impulse, bin " << k;
    ASSERT_EQ(im[k], 0.0) << "impulse, bin " << k;
  }

  const double a = 0.75;
  re.assign(n, a);
  im.assign(n, 0.0);
  kDsp.fft(re.data(), im.data(), m, 0);
  // Bin 0 is a plain sum, 0.75 * 1024 = 768, with every partial sum exact. The other bins rely on
  // twiddles cancelling, hence the tolerance below.
  EXPECT_EQ(re[0], a * static_cast<double>(n));
  EXPECT_EQ(im[0], 0.0);
  for (std::size_t k = 1; k < n; ++k) {
    ASSERT_LT(std::hypot(re[k], im[k]), 1e-12) << "constant, bin " << k;
  }
}

// The range check has to come before any access or shift by m: the arrays hold four elements, far
// fewer than 2^31, and a negative shift is undefined. The values all differ and both directions
// are tried, so a swap, a scaling or a sign change made before the check would show.
TEST(Fft, SizeOutsideTheSupportedRangeLeavesTheArraysUntouched) {
  for (const std::int32_t m : {-1, 31, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()}) {
    for (const std::int32_t inverse : {0, 1}) {
      double re[4] = {1.0, 2.0, 3.0, 4.0};
      double im[4] = {-1.0, -2.0, -3.0, -4.0};
      kDsp.fft(re, im, m, inverse);
      EXPECT_EQ(re[0], 1.0);
      EXPECT_EQ(re[1], 2.0);
      EXPECT_EQ(re[2], 3.0);
      EXPECT_EQ(re[3], 4.0);
      EXPECT_EQ(im[0], -1.0);
      EXPECT_EQ(im[1], -2.0);
      EXPECT_EQ(im[2], -3.0);
      EXPECT_EQ(im[3], -4.0);
    }
  }
}

TEST(Fft, AllocatesNothing) {
  constexpr std::int32_t m = 16;
  Samples re = randomSamples(std::size_t{1} << m, 7);
  Samples im = randomSamples(std::size_t{1} << m, 8);
  // The counter is reset after the input vectors are built, so only allocations made during the
  // two transforms are counted.
  allocation_control::reset();
  kDsp.fft(re.data(), im.data(), m, 0);
  kDsp.fft(re.data(), im.data(), m, 1);
  EXPECT_EQ(allocation_control::allocationCount(), 0);
}

}  // namespace
