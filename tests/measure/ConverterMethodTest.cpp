// The converter figures on records of any number of cycles: the method the record gets, the
// fitted fundamental, the harmonic table with the noise taken off, and the reasons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "internal/MathConstants.h"
#include "measure/ConverterMetrics.h"

namespace {

using scopedsp::ConverterMethod;
using scopedsp::ConverterMetrics;
using scopedsp::ConverterTestSettings;
using scopedsp::kPi;
using scopedsp::MethodChoice;
using scopedsp::WindowChoice;
using scopedsp::WindowShape;
using scopedsp::WindowSymmetry;

constexpr double kInterval = 1e-4;

struct Term {
  double order;  // multiple of the fundamental (need not be whole: another tone)
  double dbc;
  double phase;
};

// sum over the terms of 10^(dbc / 20) cos(2 pi order cycles j / n + phase), plus white noise of
// standard deviation sigma.
std::vector<double> record(std::size_t n, double cycles, const std::vector<Term>& terms,
                           double sigma = 0.0, unsigned seed = 1) {
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> x(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    for (const Term& t : terms) {
      x[j] +=
          std::pow(10.0, t.dbc / 20.0) *
          std::cos(2.0 * kPi * t.order * cycles * static_cast<double>(j) / static_cast<double>(n) +
                   t.phase);
    }
    x[j] += sigma > 0.0 ? sigma * noise(engine) : 0.0;
  }
  return x;
}

double decibels(double ratio) {
  return 10.0 * std::log10(ratio);
}

ConverterMetrics measured(const std::vector<double>& x, const ConverterTestSettings& settings) {
  const auto m = scopedsp::measureConverter(x, kInterval, settings);
  EXPECT_TRUE(m.ok()) << m.reason();
  return m.ok() ? *m : ConverterMetrics{};
}

ConverterTestSettings withWindow(WindowShape shape, MethodChoice method = MethodChoice::automatic) {
  ConverterTestSettings settings;
  settings.window = WindowChoice{shape, WindowSymmetry::periodic};
  settings.method = method;
  return settings;
}

// H2 at -50 dBc and H3 at -40 dBc: THD 10 log10(10^-5 + 10^-4) = -39.586 dB.
const double kThd = decibels(1e-5 + 1e-4);

std::vector<Term> distorted(std::mt19937_64& engine) {
  std::uniform_real_distribution<double> phase(-kPi, kPi);
  return {{1, 0.0, phase(engine)}, {2, -50.0, phase(engine)}, {3, -40.0, phase(engine)}};
}

bool warns(const ConverterMetrics& m, const char* start) {
  for (const std::string& w : m.warnings) {
    if (w.rfind(start, 0) == 0) {
      return true;
    }
  }
  return false;
}

TEST(ConverterMethod, TheFundamentalOfAnyNumberOfCyclesIsTheFittedOne) {
  const WindowShape windows[] = {WindowShape::rectangular,     WindowShape::hann,
                                 WindowShape::hamming,         WindowShape::blackmanHarris4,
                                 WindowShape::blackmanHarris7, WindowShape::nuttall,
                                 WindowShape::blackmanNuttall, WindowShape::flatTop,
                                 WindowShape::cosine};
  std::mt19937_64 engine(1241);
  for (const double cycles : {1.25, 1.5, 2.0, 3.0, 5.0, 8.0, 13.7, 50.0}) {
    const std::vector<double> x = record(1000, cycles, distorted(engine));
    for (const WindowShape shape : windows) {
      SCOPED_TRACE(testing::Message() << cycles << " cycles, window " << static_cast<int>(shape));
      const ConverterMetrics m = measured(x, withWindow(shape));
      const double frequency = cycles / (1000 * kInterval);
      EXPECT_NEAR(m.fundamental.frequency, frequency, frequency * 1e-6);
      EXPECT_NEAR(m.fundamental.amplitude, 1.0, 1e-6);
      EXPECT_NEAR(m.cycles, cycles, cycles * 1e-6);
      // THD is right, or the window's sidelobes limit it and the figures say so.
      if (!warns(m, "window-limited")) {
        EXPECT_NEAR(m.thdDb, kThd, 0.05);
        EXPECT_NEAR(m.harmonics[1].levelDbc, -40.0, 0.05);
      }
      // The default window never limits them (the 4-term ones do limit the SNR of this
      // noise-free record, and say so).
      if (shape == WindowShape::blackmanHarris7) {
        EXPECT_FALSE(warns(m, "window-limited"));
      }
    }
  }
}

TEST(ConverterMethod, HarmonicsFoldedOntoOtherTonesAreLeftOutAndSaidSo) {
  // 333.3 cycles of 1000: the second harmonic folds 0.1 bin from the fundamental, the third
  // 0.1 bin from DC.
  const std::vector<double> x =
      record(1000, 333.3, {{1, 0.0, 0.0}, {2, -40.0, 0.3}, {3, -40.0, 0.6}});
  ConverterTestSettings settings;
  settings.highestHarmonic = 3;
  for (const MethodChoice method : {MethodChoice::automatic, MethodChoice::sineFit}) {
    settings.method = method;
    const ConverterMetrics m = measured(x, settings);
    EXPECT_TRUE(m.harmonics[0].shared && m.harmonics[1].shared);
    EXPECT_TRUE(std::isnan(m.harmonics[0].levelDbc));
    EXPECT_EQ(m.thdDb, -INFINITY);
    ASSERT_TRUE(warns(m,
                      "folded: harmonics 2, 3 are on the DC band, the fundamental or a lower "
                      "harmonic; THD leaves them out"))
        << (m.warnings.empty() ? "" : m.warnings[0]);
  }
}

TEST(ConverterMethod, NoiseAndDistortionAreTheKnownOnesByEitherMethod) {
  constexpr double kSigma = 1e-3;
  const double snr = decibels(0.5 / (kSigma * kSigma));  // 56.99 dB
  const double sinad = decibels(0.5 / (kSigma * kSigma + 0.5e-5 + 0.5e-4));
  std::mt19937_64 engine(1057);
  for (const double cycles : {1.25, 1.5, 2.0, 3.0, 5.0, 8.0, 13.7, 50.0}) {
    const std::vector<double> x = record(1000, cycles, distorted(engine), kSigma, 5);
    const ConverterMetrics m = measured(x, withWindow(WindowShape::blackmanHarris7));
    // The default window's bands are 17 bins wide: the spectrum takes 17 cycles and more.
    EXPECT_EQ(m.method, cycles < 17.0 ? ConverterMethod::sineFit : ConverterMethod::spectrum);
    EXPECT_NEAR(m.snrDb, snr, 0.5) << cycles;
    EXPECT_NEAR(m.sinadDb, sinad, 0.5) << cycles;
    EXPECT_NEAR(m.thdDb, kThd, 0.1) << cycles;
    if (m.method != ConverterMethod::spectrum) {
      continue;
    }
    // Where both apply they agree.
    const ConverterMetrics fit =
        measured(x, withWindow(WindowShape::blackmanHarris7, MethodChoice::sineFit));
    EXPECT_EQ(fit.method, ConverterMethod::sineFit);
    EXPECT_NEAR(fit.snrDb, m.snrDb, 0.2) << cycles;
    EXPECT_NEAR(fit.sinadDb, m.sinadDb, 0.2) << cycles;
    EXPECT_NEAR(fit.thdDb, m.thdDb, 0.2) << cycles;
  }
}

TEST(ConverterMethod, TheDefaultWindowDoesNotLimitAQuietRecord) {
  // 187.3 cycles of 4096 samples, 90 dB SNR, harmonics at -85 and -95 dBc. One record's figures
  // scatter with its noise (THD by about 0.14 dB, SNR by 0.2 dB: the -85 dBc harmonic's band
  // holds noise at -124 dBc, and their cross term is a few percent of its power); what the
  // window would add (a bias, as the sidelobes' leakage) shows in the mean over 16 records.
  const double sigma = std::sqrt(0.5 * std::pow(10.0, -9.0));
  const double harmonics = 0.5 * (std::pow(10.0, -8.5) + std::pow(10.0, -9.5));
  double snr = 0.0;
  double thd = 0.0;
  double sinad = 0.0;
  constexpr int kRecords = 16;
  for (unsigned seed = 1; seed <= kRecords; ++seed) {
    const std::vector<double> x =
        record(4096, 187.3, {{1, 0.0, 0.3}, {2, -85.0, 1.1}, {3, -95.0, -0.4}}, sigma, seed);
    const ConverterMetrics m = measured(x, ConverterTestSettings{});
    EXPECT_EQ(m.method, ConverterMethod::spectrum);
    EXPECT_NEAR(m.snrDb, 90.0, 0.6) << seed;
    EXPECT_NEAR(m.thdDb, decibels(harmonics / 0.5), 0.5) << seed;
    snr += m.snrDb / kRecords;
    thd += m.thdDb / kRecords;
    sinad += m.sinadDb / kRecords;
  }
  EXPECT_NEAR(snr, 90.0, 0.3);
  EXPECT_NEAR(thd, decibels(harmonics / 0.5), 0.1);
  EXPECT_NEAR(sinad, decibels(0.5 / (sigma * sigma + harmonics)), 0.1);
}

TEST(ConverterMethod, AWindowWhoseSidelobesLimitTheFiguresSaysSo) {
  // 2048 samples, 80 dB SNR: the 4-term window's sidelobes (-92 dB) stand above the noise per
  // bin (about -110 dB) beside the tone; the 7-term window's do not.
  const double sigma = std::sqrt(0.5e-8);
  const std::vector<double> x =
      record(2048, 100.3, {{1, 0.0, 0.2}, {2, -90.0, 0.0}, {3, -95.0, 0.0}}, sigma, 2);
  const auto limited = [](const ConverterMetrics& m) {
    for (const std::string& w : m.warnings) {
      if (w.rfind("window-limited", 0) == 0) {
        return true;
      }
    }
    return false;
  };
  const ConverterMetrics four = measured(x, withWindow(WindowShape::blackmanHarris4));
  const ConverterMetrics seven = measured(x, withWindow(WindowShape::blackmanHarris7));
  EXPECT_EQ(four.method, ConverterMethod::spectrum);
  EXPECT_TRUE(limited(four));
  EXPECT_FALSE(limited(seven));
  EXPECT_NEAR(seven.snrDb, 80.0, 0.5);
  EXPECT_LT(four.snrDb, seven.snrDb);
}

TEST(ConverterMethod, HarmonicsBelowTheNoiseFloorAreNamed) {
  // H2 at -60 dBc and H3 at -70 dBc stand above noise at 60 dB SNR; H4 ... H6 are absent. (A
  // fitted term of noise alone passes three times its expected power once in e^3 = 20 times: the
  // record's noise is one where none of the three does.)
  const double sigma = std::sqrt(0.5e-6);
  const std::vector<double> x =
      record(8192, 501.7, {{1, 0.0, 0.0}, {2, -60.0, 0.5}, {3, -70.0, 1.0}}, sigma, 4);
  for (const MethodChoice method : {MethodChoice::spectrum, MethodChoice::sineFit}) {
    ConverterTestSettings settings;
    settings.method = method;
    const ConverterMetrics m = measured(x, settings);
    ASSERT_EQ(m.warnings.size(), 1u);
    EXPECT_EQ(m.warnings[0],
              "noise-limited: harmonics 4, 5, 6 are below the noise floor; THD is uncertain");
    EXPECT_TRUE(m.harmonics[0].aboveFloor);
    EXPECT_TRUE(m.harmonics[1].aboveFloor);
    EXPECT_NEAR(m.harmonics[0].levelDbc, -60.0, 0.5);
    EXPECT_NEAR(m.harmonics[1].levelDbc, -70.0, 1.0);
    for (std::size_t h = 2; h < 5; ++h) {
      EXPECT_FALSE(m.harmonics[h].aboveFloor) << h + 2;
    }
    // THD of the two, the noise in their bands taken off (one record: 0.13 dB of scatter by the
    // fit, 0.2 dB by the spectrum).
    EXPECT_NEAR(m.thdDb, decibels(1e-6 + 1e-7), 0.5);
  }
}

TEST(ConverterMethod, TheFrequencyGivenIsTheOneMeasured) {
  // A 10 Hz tone over 5 cycles, named 10.0 Hz: refined there (never moved to another bin).
  ConverterTestSettings named;
  named.fundamentalFrequency = 10.0;
  const auto five = scopedsp::measureConverter(record(5000, 5.0, {{1, 0.0, 0.7}}), 1e-4, named);
  ASSERT_TRUE(five.ok()) << five.reason();
  EXPECT_NEAR(five->fundamental.frequency, 10.0, 1e-5);
  EXPECT_EQ(five->method, ConverterMethod::sineFit);

  // Two tones: the first one by default; named, the second, which does not dominate the first.
  const std::vector<double> x = record(4096, 40.2, {{1, 0.0, 0.0}, {97.1 / 40.2, -1.0, 0.0}});
  ConverterTestSettings settings;
  settings.highestHarmonic = 1;
  const ConverterMetrics first = measured(x, settings);
  EXPECT_NEAR(first.cycles, 40.2, 0.01);  // the other tone pulls the fit a little
  settings.fundamentalFrequency = 97.1 / (4096 * kInterval);
  const auto second = scopedsp::measureConverter(x, kInterval, settings);
  ASSERT_FALSE(second.ok());
  EXPECT_NE(second.reason().find("no dominant tone"), std::string::npos) << second.reason();
  settings.fundamentalFrequency = 40.0 / (4096 * kInterval);
  EXPECT_NEAR(measured(x, settings).cycles, 40.2, 0.01);
}

TEST(ConverterMethod, TheLargerOfATonInTheDcBandAndOneAboveIsTheFundamental) {
  // Two tones, 3 and 60 cycles of 4096 samples, amplitudes 1 and 0.8 either way round (0.8 is
  // above 1 / sqrt(2): a peak amplitude weighed against a bin's rms would pick the wrong one).
  ConverterTestSettings settings;
  settings.highestHarmonic = 1;
  const ConverterMetrics low =
      measured(record(4096, 3.0, {{1, 0.0, 0.3}, {20.0, 20.0 * std::log10(0.8), 1.0}}), settings);
  EXPECT_EQ(low.method, ConverterMethod::sineFit);
  EXPECT_NEAR(low.cycles, 3.0, 1e-3);
  EXPECT_NEAR(low.fundamental.amplitude, 1.0, 1e-3);
  const ConverterMetrics high =
      measured(record(4096, 60.0, {{1, 0.0, 0.3}, {0.05, 20.0 * std::log10(0.8), 1.0}}), settings);
  EXPECT_EQ(high.method, ConverterMethod::spectrum);
  // The unweighted fit feels the other tone's leakage: 0.8 / (pi 57 bins) of a bin, about.
  EXPECT_NEAR(high.cycles, 60.0, 0.01);
  EXPECT_NEAR(high.fundamental.amplitude, 1.0, 1e-2);
}

TEST(ConverterMethod, AToneNearHalfTheSampleRateIsFitted) {
  // 3.3 bins below fs/2 of 10000 samples: inside the band the spectrum needs clear of fs/2.
  const std::vector<double> x = record(10000, 4996.7, {{1, 0.0, 0.5}}, 1e-4, 8);
  ConverterTestSettings settings;
  settings.highestHarmonic = 3;
  const ConverterMetrics m = measured(x, settings);
  EXPECT_EQ(m.method, ConverterMethod::sineFit);
  EXPECT_NEAR(m.cycles, 4996.7, 1e-3);
  EXPECT_NEAR(m.fundamental.amplitude, 1.0, 1e-4);
  EXPECT_NEAR(m.snrDb, decibels(0.5 / 1e-8), 0.5);
}

TEST(ConverterMethod, ReasonsSayTheRealCause) {
  const auto partial = scopedsp::measureConverter(record(1000, 0.7, {{1, 0.0, 0.4}}), kInterval);
  ASSERT_FALSE(partial.ok());
  EXPECT_NE(partial.reason().find("holds 0.7 cycles of the fundamental; at least 1 is needed"),
            std::string::npos)
      << partial.reason();
  // The spectrum forced on 3 cycles says why it cannot resolve them.
  const auto forced =
      scopedsp::measureConverter(record(1000, 3.0, {{1, 0.0, 0.4}}), kInterval,
                                 withWindow(WindowShape::blackmanHarris7, MethodChoice::spectrum));
  ASSERT_FALSE(forced.ok());
  EXPECT_NE(forced.reason().find("cannot resolve"), std::string::npos) << forced.reason();
  // A fundamental given beyond fs/2.
  ConverterTestSettings beyond;
  beyond.fundamentalFrequency = 6000.0;
  EXPECT_FALSE(
      scopedsp::measureConverter(record(1000, 3.0, {{1, 0.0, 0.4}}), kInterval, beyond).ok());
}

}  // namespace
