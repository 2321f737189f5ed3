/*
 * Checks the spectrum, phase, decibel and NaN pattern functions of signalDsp against results that
 * can be worked out independently: tones with known bins, a directly summed transform, and exact
 * bit patterns. Most doFFT tests build a record with tone or squareWave and pass it through
 * analyse, which also guards the cell after the output. The tests for refused counts, shared
 * arrays and failed allocations call doFFT directly, because they need their own arrays or a
 * precisely placed allocation counter. The phase test on a tone is the one that feeds the output
 * of fft into a second function.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "AllocationControl.h"
#include "dsp/SignalDsp.h"
#include "internal/MathConstants.h"
#include "support/Records.h"
#include "support/SameBits.h"

namespace {

using scopedsp::kPi;
// No result can be mistaken for this value: magnitudes are not negative, and phases stay within
// -180 to 180 degrees.
constexpr double kUnwritten = -777.0;

std::vector<double> tone(std::int32_t count, double amplitude, double cycles, bool sine) {
  std::vector<double> x(count);
  for (std::int32_t j = 0; j < count; ++j) {
    // A whole number of cycles over count puts the tone exactly on one bin, provided count is a
    // power of two and the transform is not padded. The product starts with a double, so cycles *
    // j cannot overflow an integer.
    const double angle = 2.0 * kPi * cycles * j / count;
    x[j] = amplitude * (sine ? std::sin(angle) : std::cos(angle));
  }
  return x;
}

// 32 cycles of +-1, starting with 256 samples of -1.
std::vector<double> squareWave() {
  return support::squareRecord(16384, 256);
}

struct Spectrum {
  std::vector<double> magnitudes;
  double fundamental;
};

// doFFT into an output array one element longer than count, whose last cell must stay unwritten.
Spectrum analyse(const std::vector<double>& in, WindowKind kind) {
  const auto count = static_cast<std::int32_t>(in.size());
  std::vector<double> out(in.size() + 1, kUnwritten);
  const double fundamental = signalDsp.doFFT(out.data(), in.data(), kind, count);
  // EXPECT is needed here, since the ASSERT macros return without a value and do not compile in a
  // function that returns one.
  EXPECT_EQ(out.back(), kUnwritten) << "wrote past count";
  out.pop_back();
  return {out, fundamental};
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  // An index of -1 means that no element differs.
  return support::firstBitDifference(a, b) == -1;
}

TEST(DoFFT, SquareWaveFundamentalIsBin32) {
  // One period is 512 samples, so 16384 samples hold 32 of them and the line falls on bin 32.
  const Spectrum cosine = analyse(squareWave(), COSIN);
  EXPECT_NEAR(cosine.fundamental, 32.0, 1e-6);
  // The window spreads the line evenly onto both neighbours.
  EXPECT_NEAR(cosine.magnitudes[31], cosine.magnitudes[33], cosine.magnitudes[32] * 1e-3);
  EXPECT_GT(cosine.magnitudes[31], cosine.magnitudes[32] * 0.4);

  // Without a taper a line on a whole bin does not leak, so bin 31 holds only rounding error,
  // where the cosine window left more than 0.4 of the peak.
  const Spectrum rectangular = analyse(squareWave(), RECTG);
  EXPECT_NEAR(rectangular.fundamental, 32.0, 1e-12);
  EXPECT_LT(rectangular.magnitudes[31], rectangular.magnitudes[32] * 1e-12);
}

TEST(DoFFT, SineOfAmplitudeAAtBinKGivesA8192) {
  struct Case {
    double amplitude;
    double bin;
  };
  // A sine on a whole bin gives its amplitude times half the length: 2.5 at bin 100 gives 20480
  // there and again at bin 16384 - 100 = 16284. The tone at bin 1 has bin 0 as its left neighbour,
  // so that case also shows that the mean was removed.
  for (const Case c : {Case{1.0, 32}, Case{2.5, 100}, Case{1000.0, 1}, Case{0.001, 4000}}) {
    const Spectrum s = analyse(tone(16384, c.amplitude, c.bin, true), RECTG);
    const auto k = static_cast<std::size_t>(c.bin);
    EXPECT_NEAR(s.magnitudes[k], c.amplitude * 8192.0, c.amplitude * 8192.0 * 1e-12) << c.bin;
    EXPECT_LT(s.magnitudes[k - 1], c.amplitude * 1e-8) << c.bin;
    EXPECT_LT(s.magnitudes[k + 1], c.amplitude * 1e-8) << c.bin;
    // The upper half mirrors the lower one: every count bins are written.
    EXPECT_NEAR(s.magnitudes[16384 - k], c.amplitude * 8192.0, c.amplitude * 8192.0 * 1e-12);
    EXPECT_NEAR(s.fundamental, c.bin, 1e-9) << c.bin;
  }
}

TEST(DoFFT, PadsToAPowerOfTwoAndRemovesTheMeanOverAllPoints) {
  // 1000 samples with an offset: the transform is 1024 points long, the mean is the sum over
  // 1024, and the 24 padding entries carry -mean into the window.
  const std::int32_t count = 1000;
  const std::int32_t n = 1024;
  std::vector<double> in = tone(count, 1.0, 50.0, false);
  for (double& x : in) {
    x += 0.75;
  }
  double sum = 0.0;
  for (double x : in) {
    sum += x;
  }
  // The 50 whole cosine cycles sum to 0, so the sum is 750 and the mean 750 / 1024 = 0.732421875.
  // The samples keep an offset of 0.017578125, and the padding becomes -0.732421875.
  const double mean = sum / n;
  // A direct transform, in long double, with exact-index twiddles.
  std::vector<long double> cosTable(n);
  std::vector<long double> sinTable(n);
  for (std::int32_t t = 0; t < n; ++t) {
    const long double angle = 2.0L * 3.14159265358979323846264338L * t / n;
    cosTable[t] = std::cos(angle);
    sinTable[t] = std::sin(angle);
  }

  for (WindowKind kind : {RECTG, HANNG}) {
    // The weights span all 1024 points, padding included, as they do inside doFFT.
    std::vector<double> weights(n);
    if (kind == RECTG) {
      signalDsp.buildRectangularWindow(weights.data(), n);
    } else {
      signalDsp.buildHannWindow(weights.data(), n);
    }
    std::vector<long double> padded(n);
    for (std::int32_t j = 0; j < n; ++j) {
      // Past the samples the value is 0.0 before the mean is taken off. Subtracting the mean from
      // the samples alone would give a different spectrum.
      padded[j] = ((j < count ? in[j] : 0.0) - mean) * weights[j];
    }
    const Spectrum s = analyse(in, kind);
    // The transform has 1024 bins, but the output has room for count of them, so bins 1000 to 1023
    // are not compared.
    for (std::int32_t k = 0; k < count; ++k) {
      long double re = 0.0L;
      long double im = 0.0L;
      for (std::int32_t j = 0; j < n; ++j) {
        // The angle repeats every n steps, so reducing the product keeps the table index exact: j
        // = 3 and k = 400 give 1200, which is entry 176. The largest product, 1023 * 999, fits
        // easily in 32 bits.
        const std::int32_t turn = (j * k) % n;
        re += padded[j] * cosTable[turn];
        im -= padded[j] * sinTable[turn];
      }
      const double expected = static_cast<double>(std::sqrt(re * re + im * im));
      ASSERT_NEAR(s.magnitudes[k], expected, 1e-10) << "selector " << kind << " bin " << k;
    }
    // Only the rectangular window has its fundamental checked. The accepted range, 50.9 to 51.1,
    // lies around the whole bin and leaves out 51.2 itself.
    if (kind == RECTG) {
      // 50 cycles in 1000 samples are 51.2 bins of the 1024-point transform.
      EXPECT_NEAR(s.fundamental, 51.0, 0.1);
    }
  }
}

TEST(DoFFT, SearchesTheLowerHalfOnly) {
  // A strong line at the Nyquist bin count / 2 lies outside the search; the weaker tone at bin 10
  // is the fundamental.
  std::vector<double> in = tone(4096, 1.0, 10.0, true);
  for (std::size_t j = 0; j < in.size(); ++j) {
    // The alternating +-2 adds up in step at bin 2048 to 2 * 4096 = 8192, while the tone of
    // amplitude 1 gives 2048 at bin 10. A search that included bin 2048 would therefore choose it.
    in[j] += j % 2 == 0 ? 2.0 : -2.0;
  }
  const Spectrum s = analyse(in, RECTG);
  EXPECT_GT(s.magnitudes[2048], 3.0 * s.magnitudes[10]);
  EXPECT_NEAR(s.fundamental, 10.0, 1e-9);
}

TEST(DoFFT, OutputMayBeTheInputArray) {
  // The first count is padded to 1024 and the second needs no padding, so both ways of filling the
  // transform are tried with a shared array.
  for (std::int32_t count : {1000, 4096}) {
    std::vector<double> in(count);
    for (std::int32_t j = 0; j < count; ++j) {
      in[j] = std::sin(0.3 * j) + 0.5 * std::cos(0.071 * j * j / count) + 0.2;
    }
    const Spectrum separate = analyse(in, GAUSS);
    // The separate result is computed first and the shared call gets a copy, because that call
    // destroys its input.
    std::vector<double> shared = in;
    const double fundamental = signalDsp.doFFT(shared.data(), shared.data(), GAUSS, count);
    EXPECT_TRUE(sameBits(shared, separate.magnitudes)) << count;
    EXPECT_EQ(fundamental, separate.fundamental) << count;
  }
}

TEST(DoFFT, ConstantRecordHasNoFundamental) {
  // Both counts are powers of two, so no padding breaks the constant: -2.5 * 1024 / 1024 is
  // exactly -2.5 and all points become 0. A count of 1000 would leave a step between samples and
  // padding, and so a spectrum.
  for (std::int32_t count : {1024, 16384}) {
    const Spectrum s = analyse(std::vector<double>(count, -2.5), COSIN);
    EXPECT_EQ(s.fundamental, 0.0);
    EXPECT_EQ(s.magnitudes, std::vector<double>(count, 0.0)) << count;
  }
}

TEST(DoFFT, CountsWithoutASpectrum) {
  std::vector<double> in(4, 3.0);
  std::vector<double> out(4, kUnwritten);
  const std::vector<double> untouched = out;
  for (std::int32_t count : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_EQ(signalDsp.doFFT(out.data(), in.data(), RECTG, count), 0.0) << count;
    EXPECT_EQ(out, untouched) << count;
  }
  // Beyond 2^30 the padded length would not fit a count: nothing is read, allocated or written.
  for (std::int32_t count : {(1 << 30) + 1, std::numeric_limits<std::int32_t>::max()}) {
    // The arrays have only four elements, so the call must return before it touches them.
    // Resetting inside the loop makes the count belong to this one call.
    allocation_control::reset();
    EXPECT_EQ(signalDsp.doFFT(out.data(), in.data(), RECTG, count), 0.0) << count;
    EXPECT_EQ(allocation_control::allocationCount(), 0) << count;
    EXPECT_EQ(out, untouched) << count;
  }
}

TEST(DoFFT, SingleSampleIsZeroForEveryWindow) {
  // The mean removal leaves 0, and every single-point window has a finite weight.
  for (std::int32_t selector = COSIN; selector <= NOWIN; ++selector) {
    // The mean of one sample is the sample, 7.5 - 7.5 = 0. An infinite or NaN weight would turn
    // that 0 into NaN and fail the comparison.
    const Spectrum s = analyse({7.5}, static_cast<WindowKind>(selector));
    EXPECT_EQ(s.magnitudes[0], 0.0) << selector;
    EXPECT_EQ(s.fundamental, 0.0) << selector;
  }
}

TEST(DoFFT, NonFiniteSamplesGiveNoFundamental) {
  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    std::vector<double> in = tone(256, 1.0, 8.0, true);
    // A NaN or infinity makes the mean non-finite, and an infinite sample minus an infinite mean
    // is NaN. Each bin sums over all points, so one bad sample spoils all 256 magnitudes; they are
    // still written, while the fundamental is a plain 0.0.
    in[17] = bad;
    const Spectrum s = analyse(in, COSIN);
    EXPECT_EQ(s.fundamental, 0.0) << bad;
    for (double m : s.magnitudes) {
      ASSERT_TRUE(std::isnan(m)) << bad;
    }
  }
}

TEST(DoFFT, ScratchAllocationFailure) {
  const std::vector<double> in = tone(1000, 1.0, 50.0, false);
  // Allocation 1 is the real scratch array, 2 the imaginary one: either failing returns 0.0,
  // writes nothing and keeps nothing.
  for (std::int64_t failing : {1, 2}) {
    std::vector<double> out(in.size(), kUnwritten);
    // The output array is created before the failure is armed, so that the first allocation
    // counted is the first one doFFT makes.
    allocation_control::ScopedAllocationFailure failure(failing);
    EXPECT_EQ(signalDsp.doFFT(out.data(), in.data(), HANNG, 1000), 0.0) << failing;
    EXPECT_EQ(out, std::vector<double>(in.size(), kUnwritten)) << failing;
    EXPECT_EQ(allocation_control::liveAllocations(), 0) << failing;
  }

  // Allocation 3 is the window's: the transform goes on unwindowed, as with RECTG.
  const Spectrum rectangular = analyse(in, RECTG);
  std::vector<double> out(in.size(), kUnwritten);
  double fundamental = 0.0;
  {
    allocation_control::ScopedAllocationFailure failure(3);
    fundamental = signalDsp.doFFT(out.data(), in.data(), HANNG, 1000);
    // The failed attempt is counted as well, and after it doFFT asks for no more memory.
    EXPECT_EQ(allocation_control::allocationCount(), 3);
    EXPECT_EQ(allocation_control::liveAllocations(), 0);
  }
  EXPECT_TRUE(sameBits(out, rectangular.magnitudes));
  EXPECT_EQ(fundamental, rectangular.fundamental);
  // Shows that the comparison means something: had the window been applied, the fundamental would
  // have been a different number.
  EXPECT_NE(fundamental, analyse(in, HANNG).fundamental);
}

TEST(ComputePhase, CosineAndSineAtBinThree) {
  struct Case {
    bool sine;
    double atBin3;
    double atBin13;
  };
  // For 16 real samples with 3 cycles, a cosine gives a real +8 at bins 3 and 13, so both phases
  // are 0. A sine gives -8i at bin 3 and +8i at its mirror 16 - 3 = 13, hence -90 and 90 degrees.
  // The other bins hold only rounding error, whose phase means nothing, so they are not checked.
  for (const Case c : {Case{false, 0.0, 0.0}, Case{true, -90.0, 90.0}}) {
    std::vector<double> re = tone(16, 1.0, 3.0, c.sine);
    std::vector<double> im(16, 0.0);
    // The transform works in place: re and im go in as samples and come out as the spectrum that
    // computePhase reads. The 4 is the base-two logarithm of the 16 points.
    signalDsp.fft(re.data(), im.data(), 4, 0);
    std::vector<double> phase(17, kUnwritten);
    signalDsp.computePhase(phase.data(), re.data(), im.data(), 16);
    EXPECT_NEAR(phase[3], c.atBin3, 1e-9) << c.sine;
    EXPECT_NEAR(phase[13], c.atBin13, 1e-9) << c.sine;
    EXPECT_EQ(phase[16], kUnwritten);
  }
}

TEST(ComputePhase, AnglesInDegreesWithTheImaginaryPartFirst) {
  struct Case {
    double re;
    double im;
    double degrees;
  };
  // The angle is that of atan2(im, re), so all four quadrants are told apart. On the negative real
  // axis the sign of a zero imaginary part decides between 180 and -180, and a point at the origin
  // gives 0.
  const Case cases[] = {
      {1.0, 0.0, 0.0},    {0.0, 1.0, 90.0}, {-1.0, 0.0, 180.0}, {-1.0, -0.0, -180.0},
      {0.0, -2.0, -90.0}, {0.0, 0.0, 0.0},  {3.0, 3.0, 45.0},   {-1.0, -1.0, -135.0},
  };
  std::vector<double> re;
  std::vector<double> im;
  for (const Case& c : cases) {
    re.push_back(c.re);
    im.push_back(c.im);
  }
  // The output may be one of the inputs.
  signalDsp.computePhase(re.data(), re.data(), im.data(), static_cast<std::int32_t>(re.size()));
  for (std::size_t i = 0; i < re.size(); ++i) {
    EXPECT_NEAR(re[i], cases[i].degrees, 1e-12) << i;
  }
  // These two are compared exactly, so the conversion to degrees may not add even a rounding error
  // at the ends of the range.
  EXPECT_EQ(re[2], 180.0);
  EXPECT_EQ(re[3], -180.0);
}

TEST(ComputeDbRatio, FloorsSmallArgumentsAt1e12) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Built from its bits because the sign matters: the quiet NaN above usually has a clear sign bit
  // and so does not match this pattern.
  const double indefinite = std::bit_cast<double>(std::uint64_t{0xfff8000000000000});
  struct Case {
    double reference;
    double value;
    double db;
  };
  // The result is 20 * log10(value / reference), with each argument raised to at least 1e-12. So
  // 0.2 over 2.0 gives -20, a value of 0 gives 20 * log10(1e-12) = -240, and a reference of 0
  // gives +240. With 1e-13 and 1e-20 both are raised, the ratio is 1 and the result 0.
  const Case cases[] = {
      {1.0, 10.0, 20.0},   {1.0, 0.0, -240.0},        {1.0, -5.0, -240.0},
      {1.0, -0.0, -240.0}, {0.0, 1.0, 240.0},         {-3.0, 1.0, 240.0},
      {1e-13, 1e-20, 0.0}, {1.0, indefinite, -240.0}, {2.0, 0.2, -20.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(signalDsp.computeDbRatio(c.reference, c.value), c.db, 1e-12)
        << c.reference << " " << c.value;
  }
  // Only a value with the indefinite pattern is replaced; any other NaN gives NaN.
  EXPECT_TRUE(std::isnan(signalDsp.computeDbRatio(1.0, nan)));
  // The reference gets no such replacement: there even the indefinite pattern comes through as
  // NaN.
  EXPECT_TRUE(std::isnan(signalDsp.computeDbRatio(indefinite, 1.0)));
  EXPECT_TRUE(std::isnan(signalDsp.computeDbRatio(nan, 1.0)));
}

TEST(IsIndefiniteNaN, LooksAtTheUpperSixteenBitsOnly) {
  struct Case {
    std::uint64_t bits;
    std::int32_t expected;
  };
  // The top sixteen bits are the sign, the eleven exponent bits and the first four fraction bits,
  // and they must equal 0xfff8. The lower 48 bits do not count, so 0xfff8000000000001 matches,
  // while 0xfff9000000000000 differs within the top sixteen and does not.
  const Case cases[] = {
      {0xfff8000000000000, 1},  // the default NaN of x86 arithmetic
      {0xfff8000000000001, 1}, {0xfff8ffffffffffff, 1},
      {0x7ff8000000000000, 0},                           // positive quiet NaN
      {0xfffc000000000000, 0},                           // fraction bit below the quiet bit set
      {0xfff9000000000000, 0}, {0xfff0000000000001, 0},  // negative signalling NaN
      {0xfff0000000000000, 0},                           // -infinity
      {0x8000000000000000, 0},                           // -0.0
      {0x3ff0000000000000, 0},                           // 1.0
      {0xc000000000000000, 0},                           // -2.0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(signalDsp.isIndefiniteNaN(std::bit_cast<double>(c.bits)), c.expected)
        << std::hex << c.bits;
  }
}

}  // namespace
