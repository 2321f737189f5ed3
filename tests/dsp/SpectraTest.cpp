#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "AllocationControl.h"
#include "dsp/Spectra.h"
#include "internal/MathConstants.h"
#include "support/Records.h"

namespace {

using scopedsp::AmplitudeScale;
using scopedsp::Detrend;
using scopedsp::SpectralPeak;
using scopedsp::SpectrumPlan;
using scopedsp::SpectrumWorkspace;
using scopedsp::WelchPlan;
using scopedsp::WindowChoice;
using scopedsp::WindowShape;
using scopedsp::WindowSymmetry;

using scopedsp::kPi;
constexpr double kInterval = 1e-6;  // 1 MS/s
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Only for lengths and windows that create accepts: EXPECT_TRUE records a failure but does not
// return, so the dereference below runs either way. Tests of refused arguments call create
// themselves.
SpectrumPlan makePlan(std::size_t length, const WindowChoice& choice = {}) {
  auto plan = SpectrumPlan::create(length, choice);
  EXPECT_TRUE(plan.ok()) << plan.reason();
  return std::move(*plan);
}

// offset + amplitude cos(2 pi cycles j / n + phase).
std::vector<double> tone(std::size_t n, double cycles, double amplitude, double phase = 0.3,
                         double offset = 0.0) {
  std::vector<double> x(n);
  for (std::size_t j = 0; j < n; ++j) {
    // The cycles are counted over the whole record, so they are also the tone's position in bins,
    // whole or not: 100.25 puts it a quarter of the way from bin 100 to bin 101.
    x[j] =
        offset +
        amplitude *
            std::cos(2.0 * kPi * cycles * static_cast<double>(j) / static_cast<double>(n) + phase);
  }
  return x;
}

// Independent draws have a flat spectrum, with the variance sigma^2 spread evenly over frequency;
// that is what the density tests compare against.
std::vector<double> gaussianNoise(std::size_t n, double sigma, unsigned seed) {
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0.0, sigma);
  std::vector<double> x(n);
  for (double& v : x) {
    v = normal(engine);
  }
  return x;
}

TEST(Spectra, RectangularPowerSpectrumSumsToTheMeanSquare) {
  // Even and odd lengths differ at the top: 1000 has a Nyquist bin, which must not be doubled,
  // while 7 has only DC and three doubled bins. Length 1 is DC alone. The sum matches the mean
  // square only if the doubling is right in each of these cases.
  for (std::size_t n : {1, 2, 7, 1000, 999, 2500}) {
    const std::vector<double> x = support::randomSamples(n, 14 + n);
    double meanSquare = 0.0;
    for (double v : x) {
      meanSquare += v * v;
    }
    meanSquare /= static_cast<double>(n);
    const SpectrumPlan plan = makePlan(n, {WindowShape::rectangular});
    std::vector<double> power(plan.binCount());
    ASSERT_TRUE(plan.power(x, power).ok()) << n;
    double sum = 0.0;
    for (double p : power) {
      sum += p;
    }
    EXPECT_NEAR(sum, meanSquare, 1e-12 * meanSquare) << n;
  }
}

TEST(Spectra, ACosineOnABinReadsItsAmplitudeInEveryScale) {
  const WindowChoice windows[] = {
      {WindowShape::rectangular},
      {WindowShape::hann},
      {WindowShape::blackmanHarris4},
      {WindowShape::flatTop},
      {WindowShape::blackmanHarris7},
      {WindowShape::kaiser, WindowSymmetry::periodic, 12.0},
      {WindowShape::hamming, WindowSymmetry::symmetric},
  };
  // 100 whole cycles in 2000 samples put the tone exactly on bin 100, so its amplitude can be read
  // there without any correction for scalloping.
  constexpr std::size_t n = 2000;
  const std::vector<double> x = tone(n, 100.0, 2.5, 0.7, 0.25);
  for (const WindowChoice& w : windows) {
    const SpectrumPlan plan = makePlan(n, w);
    // The constant 0.25 has the same peak and rms value, so only the tone is divided by sqrt(2).
    // In decibels the tone reads about 7.96 as peak and 4.95 as rms, and DC reads about -12.04 in
    // both.
    const struct {
      AmplitudeScale scale;
      double tone;
      double dc;
    } scales[] = {
        {AmplitudeScale::peak, 2.5, 0.25},
        {AmplitudeScale::rms, 2.5 / std::sqrt(2.0), 0.25},
        {AmplitudeScale::peakDb, 20.0 * std::log10(2.5), 20.0 * std::log10(0.25)},
        {AmplitudeScale::rmsDb, 20.0 * std::log10(2.5 / std::sqrt(2.0)), 20.0 * std::log10(0.25)},
    };
    for (const auto& s : scales) {
      std::vector<double> a(plan.binCount());
      ASSERT_TRUE(plan.amplitude(x, s.scale, a).ok());
      // Periodic cosine sums have exact nulls on the other bins. Kaiser's sidelobes and a
      // symmetric window's leakage let the tone reach DC a little.
      const double tolerance = w.symmetry == WindowSymmetry::symmetric ? 2e-3
                               : w.shape == WindowShape::kaiser        ? 1e-5
                                                                       : 1e-9;
      EXPECT_NEAR(a[100], s.tone, tolerance) << static_cast<int>(w.shape);
      EXPECT_NEAR(a[0], s.dc, tolerance) << static_cast<int>(w.shape);
    }
  }
  // A cosine at Nyquist (+-A alternating) is not doubled either.
  const SpectrumPlan plan = makePlan(64, {WindowShape::rectangular});
  std::vector<double> a(plan.binCount());
  // Phase 0 matters here: the samples are then +-1.5. With the default phase of 0.3 they would
  // alternate between +-1.5 cos(0.3), about 1.43, and the bin would read that.
  ASSERT_TRUE(plan.amplitude(tone(64, 32.0, 1.5, 0.0), AmplitudeScale::peak, a).ok());
  EXPECT_NEAR(a[32], 1.5, 1e-12);
}

TEST(Spectra, DensityOfWhiteNoiseAndOfATone) {
  // A single bin of a noise density scatters by about its own mean. Averaging 32767 of them brings
  // that to roughly half a per cent, or somewhat more with a window that ties neighbours together,
  // so 2 per cent is a fair bound.
  constexpr std::size_t n = 1 << 16;
  constexpr double sigma = 0.3;
  const std::vector<double> noise = gaussianNoise(n, sigma, 5);
  for (const WindowChoice w : {WindowChoice{WindowShape::rectangular}, WindowChoice{},
                               WindowChoice{WindowShape::blackmanHarris4}}) {
    const SpectrumPlan plan = makePlan(n, w);
    std::vector<double> d(plan.binCount());
    ASSERT_TRUE(plan.density(noise, kInterval, d).ok());
    double mean = 0.0;
    // DC and the Nyquist bin are left out because they are not doubled and so hold only half the
    // one-sided level.
    for (std::size_t k = 1; k + 1 < d.size(); ++k) {
      mean += d[k];
    }
    mean /= static_cast<double>(d.size() - 2);
    // One-sided: the variance spread over 0 ... fs/2, so 2 sigma^2 times the sample interval.
    EXPECT_NEAR(mean / (2.0 * sigma * sigma * kInterval), 1.0, 0.02) << static_cast<int>(w.shape);
  }
  // A tone's lobe, integrated over frequency, holds its mean square A^2 / 2.
  const SpectrumPlan plan = makePlan(4096, {WindowShape::blackmanHarris4});
  std::vector<double> d(plan.binCount());
  ASSERT_TRUE(plan.density(tone(4096, 300.4, 0.8), kInterval, d).ok());
  double lobe = 0.0;
  // Ten bins either side of 300.4 take in the whole main lobe, which reaches four bins each way
  // for this window. Multiplying by the bin width 1 / (4096 * kInterval) turns the sum into an
  // integral, expected to be 0.64 / 2 = 0.32.
  for (std::size_t k = 290; k <= 310; ++k) {
    lobe += d[k] / (4096 * kInterval);
  }
  EXPECT_NEAR(lobe, 0.8 * 0.8 / 2.0, 1e-6);
}

TEST(Spectra, WelchAveragesSegmentsOfWhiteNoise) {
  constexpr double sigma = 2.0;
  const std::vector<double> noise = gaussianNoise(100000, sigma, 9);
  auto welch = WelchPlan::create(512);
  ASSERT_TRUE(welch.ok()) << welch.reason();
  EXPECT_EQ(welch->step(), 256u);
  EXPECT_EQ(welch->segmentCount(100000), 1 + (100000 - 512) / 256);
  EXPECT_EQ(welch->segmentCount(511), 0u);
  std::vector<double> d(welch->binCount());
  ASSERT_TRUE(welch->density(noise, kInterval, d).ok());
  // 389 segments: each bin's average is within a few per cent of the white level.
  for (std::size_t k = 1; k + 1 < d.size(); ++k) {
    EXPECT_NEAR(d[k] / (2.0 * sigma * sigma * kInterval), 1.0, 0.25) << k;
  }
  double mean = 0.0;
  for (std::size_t k = 1; k + 1 < d.size(); ++k) {
    mean += d[k];
  }
  EXPECT_NEAR(mean / static_cast<double>(d.size() - 2) / (2.0 * sigma * sigma * kInterval), 1.0,
              0.01);

  // A tone's averaged lobe, integrated over frequency, holds its mean square A^2 / 2 (each
  // segment catches it at another phase).
  std::vector<double> sine(20000);
  for (std::size_t j = 0; j < sine.size(); ++j) {
    sine[j] = 3.0 * std::cos(2.0 * kPi * 40.3 * static_cast<double>(j) / 512.0);
  }
  ASSERT_TRUE(welch->density(sine, kInterval, d).ok());
  double lobe = 0.0;
  for (std::size_t k = 30; k <= 50; ++k) {
    lobe += d[k] / (512 * kInterval);
  }
  EXPECT_NEAR(lobe, 4.5, 4.5 * 1e-3);

  // One segment the length of the record, not detrended, is the plain density.
  auto single = WelchPlan::create(1000, 0.0, {WindowShape::flatTop}, {}, Detrend::none);
  ASSERT_TRUE(single.ok());
  const SpectrumPlan plan = makePlan(1000, {WindowShape::flatTop});
  std::vector<double> averaged(single->binCount());
  std::vector<double> direct(plan.binCount());
  const std::vector<double> record(noise.begin(), noise.begin() + 1000);
  ASSERT_TRUE(single->density(record, kInterval, averaged).ok());
  ASSERT_TRUE(plan.density(record, kInterval, direct).ok());
  EXPECT_EQ(averaged, direct);
}

TEST(Spectra, PeaksAreRefinedBetweenBinsAndCorrectedForScalloping) {
  constexpr std::size_t n = 4096;
  const SpectrumPlan plan = makePlan(n);
  // The offsets run from a tone on a bin to 100.5, halfway between two bins, where the uncorrected
  // amplitude reads lowest.
  for (double cycles : {100.0, 100.25, 100.5, 100.73, 37.1, 1500.99}) {
    std::vector<SpectralPeak> found(1);
    const auto count = plan.peaks(tone(n, cycles, 1.7), kInterval, 0.01, found);
    ASSERT_TRUE(count.ok()) << count.reason();
    ASSERT_EQ(*count, 1u) << cycles;
    EXPECT_NEAR(found[0].bin, cycles, 0.01) << cycles;
    // One bin is about 244.14 Hz wide here, so 100.25 cycles should read about 24475 Hz, to within
    // a hundredth of a bin.
    EXPECT_NEAR(found[0].frequency, cycles / (n * kInterval), 0.01 / (n * kInterval));
    EXPECT_NEAR(found[0].amplitude, 1.7, 1.7 * 1e-3) << cycles;
  }

  // Three tones, the largest first; the threshold keeps the smallest out.
  std::vector<double> x = tone(n, 200.3, 1.0);
  const std::vector<double> second = tone(n, 700.6, 0.5, 1.1);
  const std::vector<double> third = tone(n, 1200.2, 0.001, 2.0);
  for (std::size_t j = 0; j < n; ++j) {
    x[j] += second[j] + third[j];
  }
  std::vector<SpectralPeak> found(5);
  auto count = plan.peaks(x, kInterval, 0.01, found);
  ASSERT_TRUE(count.ok());
  ASSERT_EQ(*count, 2u);
  EXPECT_NEAR(found[0].bin, 200.3, 0.01);
  EXPECT_NEAR(found[1].bin, 700.6, 0.01);
  found.resize(1);
  // The threshold now lets all three tones in, so it is the room for one peak that limits the
  // count, and the one kept must be the largest.
  count = plan.peaks(x, kInterval, 1e-4, found);
  ASSERT_EQ(*count, 1u);
  EXPECT_NEAR(found[0].amplitude, 1.0, 1e-3);
  // Nothing above the threshold: none found, which is a result, not a failure.
  count = plan.peaks(std::vector<double>(n, 0.0), kInterval, 0.0, found);
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(*count, 0u);
}

TEST(Spectra, RefusesMismatchedSizesAndBadIntervals) {
  const SpectrumPlan plan = makePlan(100);
  const std::vector<double> record(100, 1.0);
  std::vector<double> out(plan.binCount());
  std::vector<SpectralPeak> peaks(3);
  EXPECT_FALSE(plan.power(std::vector<double>(99), out).ok());
  // A record of 100 samples has 51 bins. Sizes one below and one above are both refused, so an
  // output that is too long is not quietly filled in part.
  std::vector<double> tooShort(50);
  std::vector<double> tooLong(52);
  EXPECT_FALSE(plan.power(record, tooShort).ok());
  EXPECT_FALSE(plan.amplitude(record, AmplitudeScale::rms, tooLong).ok());
  // NaN makes any ordering comparison false, so it takes more than a test for interval <= 0 to
  // refuse it; infinity passes such a test too.
  for (double interval : {0.0, -1.0, kInfinity, kNaN}) {
    EXPECT_FALSE(plan.density(record, interval, out).ok()) << interval;
    EXPECT_FALSE(plan.peaks(record, interval, 0.0, peaks).ok()) << interval;
  }
  EXPECT_FALSE(SpectrumPlan::create(0).ok());
  // Windows whose weights are all zero give no calibrated spectrum.
  for (const WindowShape shape : {WindowShape::hann, WindowShape::cosine}) {
    const WindowChoice zeros{shape, WindowSymmetry::symmetric};
    const auto plan = SpectrumPlan::create(2, zeros);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.reason(), "the window's weights sum to zero at this length");
    EXPECT_FALSE(WelchPlan::create(2, 0.5, zeros).ok());
    // At length 2 a symmetric window of either shape consists of its two zero ends. Length 3 adds
    // a middle weight, which is enough to calibrate with.
    EXPECT_TRUE(SpectrumPlan::create(3, zeros).ok());
  }
  EXPECT_FALSE(WelchPlan::create(0).ok());
  EXPECT_FALSE(WelchPlan::create(64, 0.96).ok());
  EXPECT_FALSE(WelchPlan::create(64, kNaN).ok());
  auto welch = WelchPlan::create(64);
  ASSERT_TRUE(welch.ok());
  // 33 bins is the right size for 64 samples, so the first refusal can only come from the short
  // record. The second call has a long enough record and one bin too few.
  std::vector<double> bins(33);
  EXPECT_FALSE(welch->density(std::vector<double>(63), kInterval, bins).ok());
  bins.resize(32);
  const auto failed = welch->density(record, kInterval, bins);
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(failed.reason().empty());
}

// A Welch density that fails leaves the output as it was: a bad sample interval is refused
// before anything is written, and so is the call's one allocation when it cannot be had.
TEST(Spectra, WelchFailureWritesNothing) {
  auto welch = WelchPlan::create(64);
  ASSERT_TRUE(welch.ok());
  const std::vector<double> record = tone(400, 7.5, 1.0);
  const std::vector<double> untouched(welch->binCount(), -7.0);
  for (const double interval : {0.0, -1.0, kInfinity, kNaN}) {
    std::vector<double> out = untouched;
    const auto result = welch->density(record, interval, out);
    EXPECT_FALSE(result.ok()) << interval;
    EXPECT_EQ(result.reason(), "the sample interval must be positive and finite") << interval;
    EXPECT_EQ(out, untouched) << interval;
  }

  std::vector<double> expected(welch->binCount());
  allocation_control::reset();
  ASSERT_TRUE(welch->density(record, kInterval, expected).ok());
  const std::int64_t allocations = allocation_control::allocationCount();
  ASSERT_GE(allocations, 1);
  for (std::int64_t k = 1; k <= allocations; ++k) {
    std::vector<double> out = untouched;
    {
      const allocation_control::ScopedAllocationFailure failure(k);
      const auto result = welch->density(record, kInterval, out);
      EXPECT_FALSE(result.ok()) << "allocation " << k;
      EXPECT_FALSE(result.reason().empty()) << "allocation " << k;
      EXPECT_EQ(allocation_control::liveAllocations(), 0) << "allocation " << k;
    }
    EXPECT_EQ(out, untouched) << "allocation " << k;
  }
  std::vector<double> again = untouched;
  ASSERT_TRUE(welch->density(record, kInterval, again).ok());
  EXPECT_EQ(again, expected);
}

// Detrending a segment takes its mean (constant) or its least-squares line (linear) off before
// the window: a segment that is an offset plus a line then reads as the segment without them,
// to rounding, and a constant record has an empty spectrum under constant detrending.
TEST(Spectra, WelchDetrendTakesTheMeanOrTheLineOffEachSegment) {
  constexpr std::size_t segment = 256;
  const std::vector<double> noise = gaussianNoise(4096, 0.5, 21);
  struct Case {
    Detrend detrend;
    double offset;
    double slope;  // per sample
  };
  for (const Case c : {Case{Detrend::constant, 3.0, 0.0}, Case{Detrend::linear, -2.0, 1e-3},
                       Case{Detrend::linear, 0.0, -0.05}}) {
    auto welch = WelchPlan::create(segment, 0.5, {}, {}, c.detrend);
    ASSERT_TRUE(welch.ok()) << welch.reason();
    EXPECT_EQ(welch->detrend(), c.detrend);
    // Each segment's own mean and line differ from segment to segment; they are all taken off.
    std::vector<double> shifted(noise.size());
    for (std::size_t j = 0; j < noise.size(); ++j) {
      shifted[j] = noise[j] + c.offset + c.slope * static_cast<double>(j);
    }
    std::vector<double> plain(welch->binCount());
    std::vector<double> moved(welch->binCount());
    ASSERT_TRUE(welch->density(noise, kInterval, plain).ok());
    ASSERT_TRUE(welch->density(shifted, kInterval, moved).ok());
    double largest = 0.0;
    for (const double d : plain) {
      largest = std::fmax(largest, d);
    }
    for (std::size_t k = 0; k < plain.size(); ++k) {
      EXPECT_NEAR(moved[k], plain[k], 1e-9 * largest) << k;
    }
  }
  // Without detrending the offset and the line show at low frequencies.
  auto raw = WelchPlan::create(segment, 0.5, {}, {}, Detrend::none);
  auto constant = WelchPlan::create(segment);
  ASSERT_TRUE(raw.ok() && constant.ok());
  EXPECT_EQ(constant->detrend(), Detrend::constant);
  const std::vector<double> level(1000, 1.5);
  std::vector<double> d(raw->binCount());
  ASSERT_TRUE(raw->density(level, kInterval, d).ok());
  EXPECT_GT(d[0], 1e-7);
  ASSERT_TRUE(constant->density(level, kInterval, d).ok());
  EXPECT_EQ(d, std::vector<double>(d.size(), 0.0));
}

// The overloads with a workspace give the bits of the ones without, and once the workspace has
// grown a call takes no memory.
TEST(Spectra, AWorkspaceGivesTheSameBitsAndIsReused) {
  const std::vector<double> record = gaussianNoise(3000, 1.0, 5);
  const SpectrumPlan plan = makePlan(record.size(), {WindowShape::blackmanHarris7});
  auto welch = WelchPlan::create(500, 0.25, {}, {}, Detrend::linear);
  ASSERT_TRUE(welch.ok());
  SpectrumWorkspace workspace;
  EXPECT_EQ(workspace.capacity(), 0u);
  for (int pass = 0; pass < 2; ++pass) {
    const std::int64_t before = allocation_control::allocationCount();
    for (const AmplitudeScale scale :
         {AmplitudeScale::peak, AmplitudeScale::rms, AmplitudeScale::peakDb}) {
      std::vector<double> a(plan.binCount());
      std::vector<double> b(plan.binCount());
      ASSERT_TRUE(plan.amplitude(record, scale, a).ok());
      ASSERT_TRUE(plan.amplitude(record, scale, b, workspace).ok());
      EXPECT_EQ(a, b);
    }
    std::vector<double> a(plan.binCount());
    std::vector<double> b(plan.binCount());
    ASSERT_TRUE(plan.power(record, a).ok());
    ASSERT_TRUE(plan.power(record, b, workspace).ok());
    EXPECT_EQ(a, b);
    ASSERT_TRUE(plan.density(record, kInterval, a).ok());
    ASSERT_TRUE(plan.density(record, kInterval, b, workspace).ok());
    EXPECT_EQ(a, b);
    std::vector<double> wa(welch->binCount());
    std::vector<double> wb(welch->binCount());
    ASSERT_TRUE(welch->density(record, kInterval, wa).ok());
    ASSERT_TRUE(welch->density(record, kInterval, wb, workspace).ok());
    EXPECT_EQ(wa, wb);
    std::vector<SpectralPeak> pa(4);
    std::vector<SpectralPeak> pb(4);
    ASSERT_EQ(*plan.peaks(record, kInterval, 0.0, pa), 4u);
    ASSERT_EQ(*plan.peaks(record, kInterval, 0.0, pb, workspace), 4u);
    for (std::size_t i = 0; i < pa.size(); ++i) {
      EXPECT_EQ(pa[i].bin, pb[i].bin);
      EXPECT_EQ(pa[i].amplitude, pb[i].amplitude);
    }
    EXPECT_GT(workspace.capacity(), record.size());
    if (pass == 1) {
      // Only the plain overloads allocated: one block for each of their seven calls.
      EXPECT_EQ(allocation_control::allocationCount() - before, 7);
    }
  }
  workspace.release();
  EXPECT_EQ(workspace.capacity(), 0u);
}

// A sample interval near the largest double over a window whose sum of squares is below 2: the
// density of a zero record is zero in every bin (the scale is applied before the one-sided
// doubling, so 0 never meets an infinite factor).
TEST(Spectra, DensityOfZerosAtAHugeSampleIntervalIsZero) {
  struct Case {
    std::size_t length;
    WindowChoice window;
  };
  // The periodic Hann window of length 3 has weights 0, 0.75 and 0.75, with squares summing to
  // 1.125. The largest double divided by 1.125 is finite, but twice that is infinite, and 0 times
  // infinity is NaN. At 1e308 the doubled factor still fits.
  std::vector<Case> cases{
      {3, {WindowShape::hann, WindowSymmetry::periodic}},
      {7, {WindowShape::flatTop, WindowSymmetry::symmetric}},
  };
  // And every short window whose sum of squares is below 1, where interval / sum(w^2) itself
  // overflows.
  for (int shape = 0; shape < 16; ++shape) {
    for (std::size_t n = 3; n <= 8; ++n) {
      const WindowChoice choice{static_cast<WindowShape>(shape), WindowSymmetry::periodic, 5.0};
      const auto plan = SpectrumPlan::create(n, choice);
      // The order of the two conditions matters: the plan may be read only once ok() has held, and
      // some of these shapes and lengths may be refused.
      if (plan.ok() && plan->window().sumOfSquares() < 1.0) {
        cases.push_back({n, choice});
      }
    }
  }
  // Guards against a sweep that finds no window, which would leave the overflow of the division
  // itself untested without any sign of it.
  ASSERT_GT(cases.size(), 2u);
  for (const auto& c : cases) {
    const std::vector<double> zeros(c.length, 0.0);
    const SpectrumPlan plan = makePlan(c.length, c.window);
    ASSERT_LT(plan.window().sumOfSquares(), 2.0);
    ASSERT_GT(plan.window().sumOfSquares(), 0.0);
    auto welch = WelchPlan::create(c.length, 0.5, c.window);
    ASSERT_TRUE(welch.ok());
    for (const double interval : {1e308, std::numeric_limits<double>::max()}) {
      // Starting from -1 shows that the zeros were written. A NaN would fail too, since it equals
      // nothing.
      std::vector<double> density(plan.binCount(), -1.0);
      ASSERT_TRUE(plan.density(zeros, interval, density).ok());
      EXPECT_EQ(density, std::vector<double>(plan.binCount(), 0.0))
          << c.length << " at " << interval;
      // The record is exactly one segment long, so this runs the averaging path with its own
      // scaling on the same extreme factor.
      std::vector<double> averaged(welch->binCount(), -1.0);
      ASSERT_TRUE(welch->density(zeros, interval, averaged).ok());
      EXPECT_EQ(averaged, std::vector<double>(welch->binCount(), 0.0))
          << c.length << " at " << interval;
    }
  }
}

}  // namespace
