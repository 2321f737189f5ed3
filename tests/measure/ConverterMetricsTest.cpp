#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "internal/MathConstants.h"
#include "measure/ConverterMetrics.h"

namespace {

using scopedsp::ConverterMetrics;
using scopedsp::ConverterTestSettings;
using scopedsp::WindowChoice;
using scopedsp::WindowShape;
using scopedsp::WindowSymmetry;

using scopedsp::kPi;
constexpr double kInterval = 1e-6;
constexpr std::size_t kLength = 8192;

// sum of amplitude * cos(2 pi order * cycles * j / n + phase) over the components, sampled, so
// harmonics above fs/2 alias as they would in a converter.
struct Component {
  double order;
  double amplitude;
};

std::vector<double> tones(double cycles, const std::vector<Component>& components,
                          std::size_t n = kLength) {
  std::vector<double> x(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    for (const Component& c : components) {
      x[j] += c.amplitude * std::cos(2.0 * kPi * c.order * cycles * static_cast<double>(j) /
                                         static_cast<double>(n) +
                                     0.4 * c.order);
    }
  }
  return x;
}

ConverterMetrics measured(const std::vector<double>& record,
                          const ConverterTestSettings& settings = {}) {
  auto metrics = scopedsp::measureConverter(record, kInterval, settings);
  EXPECT_TRUE(metrics.ok()) << metrics.reason();
  return metrics.ok() ? *metrics : ConverterMetrics{};
}

TEST(ConverterMetrics, IdealQuantisedSineGivesTheTheoreticalSinad) {
  const WindowChoice standard = ConverterTestSettings{}.window;
  const WindowChoice lowSidelobes{WindowShape::blackmanHarris7, WindowSymmetry::periodic};
  const struct {
    int bits;
    double cycles;
    WindowChoice window;
  } cases[] = {
      {8, 1499.0, standard},  {8, 1499.1, standard},  {12, 1499.0, standard},
      {12, 1499.1, standard}, {16, 1499.0, standard}, {16, 1499.1, lowSidelobes},
  };
  for (const auto& c : cases) {
    // Codes -2^(N-1) ... 2^(N-1) - 1 of one unit; the sine spans them all but one code.
    const double amplitude = std::ldexp(1.0, c.bits - 1) - 1.0;
    std::vector<double> record = tones(c.cycles, {{1.0, amplitude}});
    for (double& x : record) {
      x = std::round(x);
    }
    ConverterTestSettings settings;
    settings.window = c.window;
    settings.fullScaleRange = std::ldexp(1.0, c.bits);
    const ConverterMetrics m = measured(record, settings);
    const double ideal = 6.02 * c.bits + 1.76;
    EXPECT_NEAR(m.sinadDb, ideal, 0.2) << c.bits << " bits, " << c.cycles << " cycles";
    EXPECT_NEAR(m.enob, c.bits, 0.05) << c.bits << " bits, " << c.cycles << " cycles";
    EXPECT_NEAR(m.fullScaleEnob, c.bits, 0.05) << c.bits << " bits, " << c.cycles << " cycles";
    EXPECT_NEAR(m.fundamental.amplitude, amplitude, amplitude * 1e-4);
    EXPECT_NEAR(m.fundamental.bin, c.cycles, 0.01);
    EXPECT_NEAR(m.fundamental.frequency, c.cycles / (kLength * kInterval),
                0.01 / kLength / kInterval);
  }
}

TEST(ConverterMetrics, HarmonicDistortionIsTheRootSumSquareOverTheFundamental) {
  const struct {
    const char* name;
    double cycles;
    std::vector<Component> harmonics;
    double thdDb;
    double thdPercent;
    double sfdrDbc;
  } cases[] = {
      // sqrt(8e-4^2 + 2e-5^2 + 8e-6^2) = 8.0029e-4 of the fundamental.
      {"small harmonics, on a bin",
       1021.0,
       {{2, 8e-4}, {3, 2e-5}, {4, 8e-6}},
       -61.935,
       0.0800,
       61.94},
      {"-40 and -50 dB, off-bin",
       1021.37,
       {{2, 0.01}, {3, std::pow(10.0, -2.5)}},
       -39.59,
       1.0488,
       40.0},
      // 3000.3 cycles of 8192: the second harmonic folds to 2191.4, the third to 808.9 bins.
      {"harmonics folded back",
       3000.3,
       {{2, 0.01}, {3, std::pow(10.0, -2.5)}},
       -39.59,
       1.0488,
       40.0},
      // Beyond the sixth, a harmonic is not distortion by default: it is a spur. The harmonic
      // bands then hold only the off-bin tone's leakage, below -120 dB.
      {"seventh harmonic", 501.2, {{7, 0.001}}, -1e9, 0.0, 60.0},
  };
  for (const auto& c : cases) {
    std::vector<Component> components = c.harmonics;
    components.push_back({1.0, 1.0});
    const ConverterMetrics m = measured(tones(c.cycles, components));
    EXPECT_NEAR(m.fundamental.amplitude, 1.0, 1e-6) << c.name;
    if (c.thdPercent > 0.0) {
      EXPECT_NEAR(m.thdDb, c.thdDb, 0.01) << c.name;
    } else {
      EXPECT_LT(m.thdDb, -120.0) << c.name;
    }
    EXPECT_NEAR(m.thdPercent, c.thdPercent, 0.00005 + c.thdPercent * 1e-4) << c.name;
    EXPECT_NEAR(m.sfdrDbc, c.sfdrDbc, 0.01) << c.name;
    ASSERT_EQ(m.harmonicCount, 5) << c.name;
    for (const Component& h : c.harmonics) {
      if (h.order > 6) {
        continue;
      }
      const auto& level = m.harmonics[static_cast<std::size_t>(h.order) - 2];
      EXPECT_EQ(level.order, h.order);
      EXPECT_NEAR(level.amplitude, h.amplitude, h.amplitude * 1e-3) << c.name << " " << h.order;
      // Where the sampled harmonic lands: its frequency folded into 0 ... fs/2.
      const double wrapped = std::fmod(h.order * c.cycles, static_cast<double>(kLength));
      const double folded = wrapped > kLength / 2.0 ? kLength - wrapped : wrapped;
      EXPECT_NEAR(level.bin, folded, 0.05) << c.name << " " << h.order;
    }
  }
}

TEST(ConverterMetrics, SnrOfAToneInWhiteNoiseIsTheOneSet) {
  // Windows whose leakage lies well below the noise of an off-bin tone (Hann's, about -63 dB
  // in all, would not do).
  const WindowChoice windows[] = {
      ConverterTestSettings{}.window,
      {WindowShape::blackmanHarris7, WindowSymmetry::periodic},
      {WindowShape::kaiser, WindowSymmetry::periodic, 20.0},
  };
  std::mt19937_64 engine(1241);
  for (double snr : {30.0, 50.0, 70.0}) {
    const double sigma = std::sqrt(0.5 / std::pow(10.0, snr / 10.0));
    std::normal_distribution<double> noise(0.0, sigma);
    std::vector<double> record = tones(777.3, {{1.0, 1.0}});
    for (double& x : record) {
      x += noise(engine);
    }
    for (const WindowChoice& w : windows) {
      ConverterTestSettings settings;
      settings.window = w;
      const ConverterMetrics m = measured(record, settings);
      EXPECT_NEAR(m.snrDb, snr, 0.3) << snr << " dB, window " << static_cast<int>(w.shape);
      // Without harmonics SINAD is the SNR less what noise falls into the harmonic bands.
      EXPECT_NEAR(m.sinadDb, snr, 0.3) << snr;
      EXPECT_NEAR(m.noisePower, sigma * sigma, 0.07 * sigma * sigma);
    }
  }
}

TEST(ConverterMetrics, ASpurThatIsNoHarmonicSetsTheSfdrAndCountsAsNoise) {
  const std::vector<double> record = tones(500.0, {{1.0, 1.0}, {3101.0 / 500.0, 0.001}});
  const ConverterMetrics m = measured(record);
  EXPECT_NEAR(m.sfdrDbc, 60.0, 0.01);
  EXPECT_NEAR(m.spurFrequency, 3101.0 / (kLength * kInterval), 1e-6);
  // The spur is noise, spread at the mean density of the bins left over the whole band: of bins
  // 1 ... 4095, the default window's DC band takes 8, the fundamental 17 and harmonics 2 ... 6
  // 17 each, so its 60 dB count 4096 / 3985 times.
  EXPECT_NEAR(m.snrDb, 60.0 - 10.0 * std::log10(4096.0 / 3985.0), 0.005);
  EXPECT_LT(m.thdDb, -200.0);
}

TEST(ConverterMetrics, AGivenFundamentalIsSoughtWithinItsLobe) {
  // A 1 V tone at 500.2 bins and a 0.2 V one at 1700 bins.
  std::vector<double> record = tones(500.2, {{1.0, 1.0}, {1700.0 / 500.2, 0.2}});
  const ConverterMetrics largest = measured(record);
  ConverterTestSettings settings;
  settings.fundamentalFrequency = 500.0 / (kLength * kInterval);  // 0.2 bin off
  const ConverterMetrics given = measured(record, settings);
  EXPECT_NEAR(given.fundamental.bin, 500.2, 0.01);
  EXPECT_EQ(given.sinadDb, largest.sinadDb);
  EXPECT_NEAR(given.sfdrDbc, 20.0 * std::log10(1.0 / 0.2), 0.01);
  // One plan made without a fundamental gives the same figures when it is named per call.
  auto plan = scopedsp::ConverterAnalysis::create(kLength);
  ASSERT_TRUE(plan.ok());
  const auto perCall = plan->measure(record, kInterval, settings.fundamentalFrequency);
  ASSERT_TRUE(perCall.ok()) << perCall.reason();
  EXPECT_EQ(perCall->fundamental.bin, given.fundamental.bin);
  EXPECT_EQ(perCall->fundamental.power, given.fundamental.power);
  EXPECT_EQ(perCall->noisePower, given.noisePower);
  EXPECT_EQ(perCall->sfdrDbc, given.sfdrDbc);
  EXPECT_EQ(plan->measure(record, kInterval, 0.0)->sinadDb, largest.sinadDb);
  for (const double refused :
       {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(plan->measure(record, kInterval, refused).ok()) << refused;
  }
  // Asked for the smaller tone, the measurement finds it does not dominate the record.
  settings.fundamentalFrequency = 1700.0 / (kLength * kInterval);
  const auto smaller = scopedsp::measureConverter(record, kInterval, settings);
  EXPECT_FALSE(smaller.ok());
  EXPECT_NE(smaller.reason().find("no dominant tone"), std::string::npos) << smaller.reason();
}

TEST(ConverterMetrics, SaysWhyThereIsNoMeasurement) {
  std::mt19937_64 engine(3);
  std::normal_distribution<double> normal;
  std::vector<double> noise(kLength);
  for (double& x : noise) {
    x = normal(engine);
  }
  const std::vector<double> tone = tones(300.0, {{1.0, 1.0}});
  ConverterTestSettings tooManyHarmonics;
  tooManyHarmonics.highestHarmonic = 51;
  ConverterTestSettings negativeRange;
  negativeRange.fullScaleRange = -1.0;
  ConverterTestSettings inTheDcBand;
  inTheDcBand.fundamentalFrequency = 2.0 / (kLength * kInterval);
  const struct {
    const char* name;
    std::vector<double> record;
    double interval;
    ConverterTestSettings settings;
  } cases[] = {
      {"zeros", std::vector<double>(kLength, 0.0), kInterval, {}},
      {"a constant", std::vector<double>(kLength, 3.0), kInterval, {}},
      {"noise only", noise, kInterval, {}},
      {"too short for the harmonics", tones(10.0, {{1.0, 1.0}}, 40), kInterval, {}},
      {"empty", {}, kInterval, {}},
      {"no sample interval", tone, 0.0, {}},
      {"too many harmonics", tone, kInterval, tooManyHarmonics},
      {"negative full scale", tone, kInterval, negativeRange},
      {"fundamental given in the DC band", tone, kInterval, inTheDcBand},
  };
  for (const auto& c : cases) {
    const auto m = scopedsp::measureConverter(c.record, c.interval, c.settings);
    EXPECT_FALSE(m.ok()) << c.name;
    EXPECT_FALSE(m.reason().empty()) << c.name;
  }
  // A plan refuses a record of another length.
  auto plan = scopedsp::ConverterAnalysis::create(kLength);
  ASSERT_TRUE(plan.ok());
  EXPECT_FALSE(plan->measure(std::vector<double>(kLength - 1, 0.0), kInterval).ok());
  EXPECT_TRUE(plan->measure(tone, kInterval).ok());
}

TEST(ConverterMetrics, OnePlanServesSeveralThreadsAtOnce) {
  auto plan = scopedsp::ConverterAnalysis::create(kLength);
  ASSERT_TRUE(plan.ok());
  std::vector<std::vector<double>> records;
  std::vector<double> expected;
  for (int t = 0; t < 4; ++t) {
    records.push_back(tones(600.0 + 100.3 * t, {{1.0, 1.0}, {2.0, 0.01 * (t + 1)}}));
    expected.push_back(plan->measure(records.back(), kInterval)->thdDb);
  }
  std::vector<double> seen(4, 0.0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int repeat = 0; repeat < 5; ++repeat) {
        seen[t] = plan->measure(records[t], kInterval)->thdDb;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(seen, expected);
}

}  // namespace
