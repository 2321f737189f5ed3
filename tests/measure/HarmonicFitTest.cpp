/*
 * Builds sampled sums of cosines with known order, amplitude and phase, and checks that the
 * harmonic fit recovers them, that the residuals are what was added on top, and that unusable
 * input is refused with a reason. A result holds either a value or a reason, so ok() is asserted
 * before a fit is dereferenced. The last two tests go one level down and compare the sine
 * recurrence and the projection sums with library sines in long double. Random phases, noise and
 * samples come from fixed seeds, so a failure repeats with the same standard library.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "detail/HarmonicProjection.h"
#include "detail/ToneRecurrence.h"
#include "internal/MathConstants.h"
#include "measure/HarmonicFit.h"

namespace {

using scopedsp::kPi;
// Sampling at 1 kHz puts fs/2 at 500 Hz. A 1000-sample record lasts 1 s, so there a cycle count is
// also the frequency in Hz.
constexpr double kInterval = 1e-3;

struct Term {
  int order;
  double amplitude;
  double phase;
};

// offset + sum of amplitude cos(2 pi order cycles j / n + phase).
std::vector<double> record(std::size_t n, double cycles, double offset,
                           const std::vector<Term>& terms) {
  std::vector<double> x(n, offset);
  for (std::size_t j = 0; j < n; ++j) {
    for (const Term& t : terms) {
      x[j] += t.amplitude * std::cos(2.0 * kPi * t.order * cycles * static_cast<double>(j) /
                                         static_cast<double>(n) +
                                     t.phase);
    }
  }
  return x;
}

TEST(HarmonicFit, RecoversATermsOfANoiseFreeRecordAtAnyNumberOfCycles) {
  std::mt19937_64 engine(1057);
  std::uniform_real_distribution<double> anyPhase(-kPi, kPi);
  constexpr std::size_t kLength = 1000;
  // The counts run from barely one cycle to aliased harmonics: at 421.3 cycles order 2 (842.6 Hz)
  // folds to 157.4 Hz and order 3 (1263.9 Hz) to 263.9 Hz, still apart from the fundamental.
  for (const double cycles : {1.2, 1.25, 1.5, 2.0, 3.0, 5.0, 8.0, 13.7, 50.0, 421.3}) {
    const std::vector<Term> terms = {{1, 1.0, anyPhase(engine)},
                                     {2, std::pow(10.0, -50.0 / 20.0), anyPhase(engine)},
                                     {3, std::pow(10.0, -40.0 / 20.0), anyPhase(engine)}};
    const std::vector<double> x = record(kLength, cycles, 0.25, terms);
    const double frequency = cycles / (kLength * kInterval);
    // Starts a fifth of a bin off either way.
    for (const double off : {-0.2, 0.2}) {
      const auto fit = scopedsp::fitHarmonics(x, kInterval, (cycles + off) / (kLength * kInterval));
      ASSERT_TRUE(fit.ok()) << cycles << ": " << fit.reason();
      EXPECT_NEAR(fit->frequency, frequency, frequency * 1e-9) << cycles;
      EXPECT_NEAR(fit->offset, 0.25, 1e-9) << cycles;
      for (const Term& t : terms) {
        const scopedsp::HarmonicTerm& got = fit->terms[static_cast<std::size_t>(t.order - 1)];
        EXPECT_TRUE(got.fitted);
        EXPECT_NEAR(got.amplitude, t.amplitude, 1e-9) << cycles << " order " << t.order;
        // The remainder folds the difference into -pi to pi, so 3.14 and -3.14 count as close. The
        // tolerance widens for weak terms: 1e-7 / 0.00316 is about 3.2e-5 rad for order 2.
        EXPECT_NEAR(std::remainder(got.phase - t.phase, 2.0 * kPi), 0.0, 1e-7 / t.amplitude)
            << cycles << " order " << t.order;
      }
      for (int k = 4; k <= 6; ++k) {
        EXPECT_LT(fit->terms[static_cast<std::size_t>(k - 1)].amplitude, 1e-9) << k;
      }
      EXPECT_LE(fit->passes, 8) << cycles;
    }
  }
}

TEST(HarmonicFit, FromAFewHundredthsOfABinItSettlesInThreePasses) {
  const std::vector<double> x =
      record(100000, 4321.37, 0.0, {{1, 1.0, 0.3}, {2, 0.01, 1.0}, {5, 0.001, -2.0}});
  const double frequency = 4321.37 / (100000 * kInterval);
  scopedsp::HarmonicFitOptions options;
  options.mostPasses = 3;
  // The record lasts 100 s, so a bin is 0.01 Hz and this start is 0.02 bin, or 0.0002 Hz, too
  // high.
  const auto fit =
      scopedsp::fitHarmonics(x, kInterval, frequency * (1.0 + 0.02 / 4321.37), options);
  ASSERT_TRUE(fit.ok()) << fit.reason();
  EXPECT_LE(fit->passes, 3);
  EXPECT_NEAR(fit->frequency, frequency, frequency * 1e-12);
  EXPECT_NEAR(fit->terms[4].amplitude, 0.001, 1e-12);
}

TEST(HarmonicFit, LeavesOutOrdersTheRecordCannotTellApart) {
  // 250 cycles of 1000 samples: harmonic 2 lands on fs/2, harmonic 4 on DC and harmonic 3 on
  // the fundamental's image.
  const std::vector<double> x = record(1000, 250.0, 0.0, {{1, 1.0, 0.5}});
  const auto fit = scopedsp::fitHarmonics(x, kInterval, 250.1 / (1000 * kInterval));
  ASSERT_TRUE(fit.ok()) << fit.reason();
  // Orders 5 and 6 drop out too: 1250 Hz folds onto the fundamental and 1500 Hz onto fs/2.
  EXPECT_EQ(fit->fittedTerms, 1);
  EXPECT_FALSE(fit->terms[1].fitted);
  EXPECT_NEAR(fit->terms[0].amplitude, 1.0, 1e-12);
  EXPECT_NEAR(fit->frequency, 250.0, 1e-9);
}

TEST(HarmonicFit, ResidualsAreWhatTheModelLeaves) {
  std::mt19937_64 engine(7);
  std::normal_distribution<double> noise(0.0, 1e-3);
  std::vector<double> x = record(4000, 3.3, 1.0, {{1, 2.0, 0.1}, {2, 0.02, 0.2}});
  for (double& v : x) {
    v += noise(engine);
  }
  const auto fit = scopedsp::fitHarmonics(x, kInterval, 3.2 / (4000 * kInterval));
  ASSERT_TRUE(fit.ok()) << fit.reason();
  std::vector<double> residual(x.size());
  const auto r = scopedsp::fitResiduals(x, kInterval, *fit, residual);
  ASSERT_TRUE(r.ok()) << r.reason();
  // afterAll is a mean square, hence the root. Over 4000 samples the noise rms itself scatters by
  // about 1.1 %, well inside the 5 % allowed.
  EXPECT_NEAR(std::sqrt(r->afterAll), 1e-3, 5e-5);
  // After the fundamental alone the second harmonic (0.02^2 / 2) remains beside the noise.
  EXPECT_NEAR(r->afterFundamental, 2e-4 + 1e-6, 1e-5);
  // The offset term takes up the mean of the noise as well; otherwise about 1e-3 / sqrt(4000) =
  // 1.6e-5 would be left.
  double mean = 0.0;
  for (const double v : residual) {
    mean += v / static_cast<double>(residual.size());
  }
  EXPECT_NEAR(mean, 0.0, 1e-10);
}

TEST(HarmonicFit, SaysWhyThereIsNoFit) {
  const std::vector<double> tone = record(1000, 5.0, 0.0, {{1, 1.0, 0.0}});
  std::vector<double> withNaN = tone;
  withNaN[10] = std::nan("");
  scopedsp::HarmonicFitOptions tooMany;
  tooMany.highestHarmonic = 51;
  // The tone lasts 1 s, so a start of 0.1 Hz is a tenth of a cycle and 600 Hz is past the 500 Hz
  // limit. The loop checks for a refusal with a non-empty reason, not for its wording.
  const struct {
    const char* name;
    std::vector<double> x;
    double start;
    scopedsp::HarmonicFitOptions options;
  } cases[] = {
      {"zeros", std::vector<double>(1000, 0.0), 5.0, {}},
      {"constant", std::vector<double>(1000, 2.0), 5.0, {}},
      {"too short", std::vector<double>(10, 1.0), 100.0, {}},
      {"not finite", withNaN, 5.0, {}},
      {"start at DC", tone, 0.1, {}},
      {"start beyond fs/2", tone, 600.0, {}},
      {"too many harmonics", tone, 5.0, tooMany},
  };
  for (const auto& c : cases) {
    const auto fit = scopedsp::fitHarmonics(c.x, kInterval, c.start, c.options);
    EXPECT_FALSE(fit.ok()) << c.name;
    EXPECT_FALSE(fit.reason().empty()) << c.name;
  }
}

TEST(ToneRecurrence, StaysWithin1e12OfTheLibrarySineOverABlock) {
  for (const long double omega : {1e-6L, 0.0123456789L, 1.0L, 3.1L}) {
    // A half-integer first index is what an even-length record gives when positions are counted
    // from its middle.
    for (const long double first : {-500000.5L, 0.0L, 123456.0L}) {
      scopedsp::detail::Rotor rotor(omega, first, 0.7L);
      double worst = 0.0;
      for (std::size_t i = 0; i < scopedsp::detail::kReseedSamples; ++i) {
        // Near 1.55e6 rad adjacent doubles are 2.3e-10 apart, so an angle rounded to double could
        // break the 1e-12 bound by itself; a wider long double keeps the reference accurate.
        const long double angle = omega * (first + static_cast<long double>(i)) + 0.7L;
        worst = std::fmax(worst, std::fabs(rotor.cos() - static_cast<double>(std::cos(angle))));
        worst = std::fmax(worst, std::fabs(rotor.sin() - static_cast<double>(std::sin(angle))));
        rotor.advance();
      }
      EXPECT_LT(worst, 1e-12) << static_cast<double>(omega) << " " << static_cast<double>(first);
    }
  }
}

TEST(ToneRecurrence, TheFitsProjectionsAreTheLibrarySumsWithin1e12) {
  // A long record (many re-seeded blocks) against sums of library cosines in long double: the
  // rotors' error, relative to the sum of |x| (or |tau x|), stays below 1e-12.
  constexpr std::size_t kLength = 300001;
  std::mt19937_64 engine(11);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> x(kLength);
  for (double& v : x) {
    v = value(engine);
  }
  scopedsp::detail::Model model;
  for (const int k : {1, 2, 3, 7, 23, 50}) {
    model.orders[model.count++] = k;
  }
  // Positions count from the centre, here sample 150000. The reference must share this origin with
  // project(), or its sums would be rotated in phase.
  const double middle = 0.5 * static_cast<double>(kLength - 1);
  for (const long double w : {2e-5L, 0.0123456789L, 0.3L}) {
    scopedsp::detail::Projections p;
    scopedsp::detail::project(x, w, model, p);
    for (int i = 0; i < model.count; ++i) {
      long double c = 0.0L, s = 0.0L, tc = 0.0L, ts = 0.0L, size = 0.0L, tsize = 0.0L;
      for (std::size_t j = 0; j < kLength; ++j) {
        const long double tau = static_cast<long double>(j) - middle;
        const long double angle = w * model.orders[i] * tau;
        c += x[j] * std::cos(angle);
        s += x[j] * std::sin(angle);
        // The tau-weighted sums give the slopes in w: the derivative of c is -order * ts and that
        // of s is order * tc.
        tc += tau * x[j] * std::cos(angle);
        ts += tau * x[j] * std::sin(angle);
        // Random signs cancel c to a few hundred while size is near 150000, so an error relative
        // to c itself would be a far stricter demand than rounding allows.
        size += std::fabs(x[j]);
        tsize += std::fabs(tau * x[j]);
      }
      const auto order = model.orders[i];
      EXPECT_LT(static_cast<double>(std::fabs(p.c[i] - c) / size), 1e-12) << order;
      EXPECT_LT(static_cast<double>(std::fabs(p.s[i] - s) / size), 1e-12) << order;
      EXPECT_LT(static_cast<double>(std::fabs(p.tc[i] - tc) / tsize), 1e-12) << order;
      EXPECT_LT(static_cast<double>(std::fabs(p.ts[i] - ts) / tsize), 1e-12) << order;
    }
  }
}

}  // namespace
