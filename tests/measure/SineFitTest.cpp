/*
 * Fits sines to synthetic records whose frequency, amplitude, phase and offset are known, and
 * compares what comes back. Exact tones go through both the fit at a given frequency and the fit
 * that finds its own, then white noise and rounding to integer codes check the residual, SINAD and
 * ENOB. The last test feeds unusable records and arguments and expects a failed result that
 * carries a reason, so the other tests assert ok() before they dereference a fit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include "internal/MathConstants.h"
#include "measure/SineFit.h"

namespace {

using scopedsp::SineFit;

using scopedsp::kPi;
// Seconds between samples: a rate of 1 MHz, so the Nyquist frequency is 500000 Hz and 66000 Hz
// over 50 samples is 3.3 cycles.
constexpr double kInterval = 1e-6;

// The model is offset + amplitude * cos(2 pi frequency t + phase), with the phase in radians at
// sample 0.
struct Sine {
  double frequency;
  double amplitude;
  double phase;
  double offset;
};

std::vector<double> sampled(const Sine& s, std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t j = 0; j < n; ++j) {
    x[j] = s.offset +
           s.amplitude *
               std::cos(2.0 * kPi * s.frequency * static_cast<double>(j) * kInterval + s.phase);
  }
  return x;
}

// The phase difference brought into -pi ... pi.
double phaseError(double a, double b) {
  // A plain difference would fail near the wrap: 3.14 against -3.14 differs by 6.28, which the
  // remainder turns into about -0.003.
  return std::remainder(a - b, 2.0 * kPi);
}

TEST(SineFit, RecoversAnExactSine) {
  const struct {
    Sine sine;
    std::size_t length;
  } cases[] = {
      {{12345.6, 1.7, 0.9, 0.3}, 4096},
      {{100003.3, 0.02, -3.1, -5.0}, 1000},  // phase near -pi, large offset
      {{66000.0, 250.0, 3.14, 0.0}, 50},     // 3.3 cycles only
      {{400000.7, 1.0, 0.0, 1e-3}, 2500},    // near the Nyquist frequency
  };
  for (const auto& c : cases) {
    const std::vector<double> x = sampled(c.sine, c.length);
    const auto known = scopedsp::fitSineAtFrequency(x, kInterval, c.sine.frequency);
    const auto free = scopedsp::fitSine(x, kInterval);
    ASSERT_TRUE(known.ok()) << known.reason();
    ASSERT_TRUE(free.ok()) << free.reason();
    for (const SineFit& fit : {*known, *free}) {
      // Tolerances scale with the tone. The offset is held to the amplitude too, so the case with
      // amplitude 0.02 must recover its offset of -5 to within 2e-10.
      EXPECT_NEAR(fit.frequency, c.sine.frequency, c.sine.frequency * 1e-9) << c.sine.frequency;
      EXPECT_NEAR(fit.amplitude, c.sine.amplitude, c.sine.amplitude * 1e-8) << c.sine.frequency;
      EXPECT_NEAR(fit.offset, c.sine.offset, c.sine.amplitude * 1e-8) << c.sine.frequency;
      EXPECT_NEAR(phaseError(fit.phase, c.sine.phase), 0.0, 1e-7) << c.sine.frequency;
      EXPECT_LT(fit.residualRms, c.sine.amplitude * 1e-8) << c.sine.frequency;
      EXPECT_GT(fit.sinadDb, 150.0);
    }
    // With the frequency given, the fit reports no iterations; only the search for the frequency
    // iterates.
    EXPECT_EQ(known->iterations, 0);
    EXPECT_GT(free->iterations, 0);
  }
}

TEST(SineFit, ResidualGivesSinadAndEnob) {
  // White noise of known variance: the residual is the noise, SINAD is A^2 / 2 over it.
  std::mt19937_64 engine(1057);
  std::normal_distribution<double> noise(0.0, 0.01);
  const Sine sine{31250.4, 1.0, 0.5, 0.2};
  std::vector<double> noisy = sampled(sine, 8192);
  for (double& x : noisy) {
    x += noise(engine);
  }
  const auto fit = scopedsp::fitSine(noisy, kInterval);
  ASSERT_TRUE(fit.ok()) << fit.reason();
  EXPECT_NEAR(fit->residualRms, 0.01, 0.0003);
  // Signal power 1 / 2 over noise variance 0.01^2 gives 10 log10(5000), about 36.99 dB.
  EXPECT_NEAR(fit->sinadDb, 10.0 * std::log10(0.5 / 1e-4), 0.2);
  EXPECT_NEAR(fit->frequency, sine.frequency, 0.5);

  // An ideal quantiser of N bits: ENOB = N.
  for (int bits : {8, 12}) {
    // Peak codes of 127 for 8 bits and 2047 for 12, so the rounded sine nearly fills the range of
    // a signed N-bit code without leaving it.
    const double amplitude = std::ldexp(1.0, bits - 1) - 1.0;
    std::vector<double> codes = sampled({31250.4, amplitude, 0.5, 0.0}, 8192);
    for (double& x : codes) {
      x = std::round(x);
    }
    const auto quantised = scopedsp::fitSine(codes, kInterval);
    ASSERT_TRUE(quantised.ok()) << quantised.reason();
    EXPECT_NEAR(quantised->enob, bits, 0.05) << bits;
  }
}

// A sample interval near the smallest normal double: the phase at the first sample is still
// that of the record (the angle to the record's middle is taken without overflowing).
TEST(SineFit, PhaseAtATinySampleInterval) {
  // The record is built in cycles per sample (0.1), as sampled() is tied to kInterval; the
  // matching frequency 0.1 / dt is about 1e306 and still finite.
  const double dt = 1e-307;
  std::vector<double> x(101);
  for (std::size_t j = 0; j < x.size(); ++j) {
    x[j] = 2.0 * std::cos(2.0 * kPi * 0.1 * static_cast<double>(j) + 0.3);
  }
  const auto fit = scopedsp::fitSineAtFrequency(x, dt, 0.1 / dt);
  ASSERT_TRUE(fit.ok()) << fit.reason();
  EXPECT_NEAR(fit->amplitude, 2.0, 1e-9);
  EXPECT_NEAR(fit->phase, 0.3, 1e-9);
}

TEST(SineFit, SaysWhyThereIsNoFit) {
  const std::vector<double> tone = sampled({10000.0, 1.0, 0.0, 0.0}, 1000);
  const std::vector<double> flat(1000, 2.0);
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> withNaN = tone;
  withNaN[321] = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> withInf = tone;
  withInf[0] = -inf;
  // Near the largest double and over a small part of a cycle: the solution's terms exceed it.
  std::vector<double> huge(200);
  for (std::size_t j = 0; j < huge.size(); ++j) {
    // Neighbours of opposite sign lie 2e308 apart, more than a double can hold, although each
    // sample is finite.
    huge[j] = j % 3 == 0 ? -1e308 : 1e308;
  }
  const struct {
    const char* name;
    const std::vector<double>& record;
    double interval;
    // Because 0 selects the overload without a start frequency, the row for an unusable low
    // frequency passes -1 instead.
    double frequency;  // 0: the spectral start
  } cases[] = {
      {"no sample interval", tone, 0.0, 10000.0},
      {"infinite sample interval", tone, inf, 10000.0},
      {"frequency 0", tone, kInterval, -1.0},
      {"frequency at Nyquist", tone, kInterval, 500000.0},
      {"a constant has no tone", flat, kInterval, 0.0},
      {"a small fraction of a cycle: the cosine is all but the offset", tone, kInterval, 0.05},
      {"a solution beyond the doubles", huge, kInterval, 15.5},
      {"a NaN sample", withNaN, kInterval, 10000.0},
      {"an infinite sample", withInf, kInterval, 10000.0},
      {"a NaN sample, spectral start", withNaN, kInterval, 0.0},
  };
  // The row at 0.05 Hz covers only 5e-5 of a cycle in 1000 samples. Its cosine falls from 1 by
  // about 5e-8, so it can hardly be told from the constant term.
  for (const auto& c : cases) {
    const auto fit = c.frequency != 0.0 ? scopedsp::fitSine(c.record, c.interval, c.frequency)
                                        : scopedsp::fitSine(c.record, c.interval);
    EXPECT_FALSE(fit.ok()) << c.name;
    EXPECT_FALSE(fit.reason().empty()) << c.name;
    // Rows with a frequency must also be refused by the fit at that frequency; rows without one
    // have nothing to pass to it.
    if (c.frequency != 0.0) {
      EXPECT_FALSE(scopedsp::fitSineAtFrequency(c.record, c.interval, c.frequency).ok()) << c.name;
    }
  }
  const std::vector<double> two = {1.0, 2.0};
  // Two samples cannot settle three unknowns (amplitude, phase, offset), nor can the three samples
  // below settle four once the frequency is free.
  EXPECT_FALSE(scopedsp::fitSineAtFrequency(two, kInterval, 1000.0).ok());
  EXPECT_FALSE(scopedsp::fitSine(std::vector<double>(3, 1.0), kInterval, 1000.0).ok());
  EXPECT_FALSE(scopedsp::fitSine(std::vector<double>(15, 1.0), kInterval).ok());
}

}  // namespace
