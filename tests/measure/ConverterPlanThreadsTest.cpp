// Converter analyses whose plans are built on several threads (ConverterTestSettings::
// planThreads) give the one-thread figures, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "internal/MathConstants.h"
#include "measure/ConverterMetrics.h"

namespace {

using scopedsp::ConverterMetrics;
using scopedsp::ConverterTestSettings;
using scopedsp::WindowChoice;
using scopedsp::WindowShape;
using scopedsp::WindowSymmetry;

constexpr double kInterval = 1e-6;

// A tone of `cycles` per record with its second and third harmonics, and Gaussian noise.
std::vector<double> toneRecord(std::size_t n, double cycles, std::mt19937_64& engine) {
  // The deviation of 1e-5 lies below the smallest harmonic, 2e-4, so the noise figures rest on
  // something nonzero while both harmonics stand clear of it.
  std::normal_distribution<double> noise(0.0, 1e-5);
  const struct {
    double order;
    double amplitude;
  } components[] = {{1, 0.9}, {2, 1e-3}, {3, 2e-4}};
  std::vector<double> x(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    for (const auto& c : components) {
      // The order multiplies both the angle and the 0.4 rad offset, so the whole waveform is one
      // harmonic sum shifted in time: the third harmonic starts at 1.2 rad.
      x[j] += c.amplitude * std::cos(2.0 * scopedsp::kPi * c.order * cycles *
                                         static_cast<double>(j) / static_cast<double>(n) +
                                     0.4 * c.order);
    }
    x[j] += noise(engine);
  }
  return x;
}

// Every figure of a measurement, as bits.
std::vector<std::uint64_t> figureBits(const ConverterMetrics& m) {
  std::vector<std::uint64_t> out;
  // Comparing bits is stricter than comparing doubles in one way and looser in another: 0.0 and
  // -0.0 differ, while a NaN matches a NaN of the same bits.
  const auto add = [&out](double x) { out.push_back(std::bit_cast<std::uint64_t>(x)); };
  const auto addTone = [&](const scopedsp::ToneLevel& t) {
    out.push_back(static_cast<std::uint64_t>(t.order));
    add(t.bin);
    add(t.frequency);
    add(t.power);
    add(t.amplitude);
  };
  addTone(m.fundamental);
  // Entries past harmonicCount are left out, so their content cannot affect the comparison.
  for (int h = 0; h < m.harmonicCount; ++h) {
    addTone(m.harmonics[static_cast<std::size_t>(h)]);
  }
  out.push_back(static_cast<std::uint64_t>(m.harmonicCount));
  for (const double x : {m.noisePower, m.distortionPower, m.thdDb, m.thdPercent, m.snrDb, m.sinadDb,
                         m.sfdrDbc, m.spurFrequency, m.enob, m.fullScaleEnob}) {
    add(x);
  }
  return out;
}

TEST(ConverterMetrics, PlansBuiltOnSeveralThreadsGiveTheSameFigures) {
  // The fixed seed makes the records repeatable. The engine carries on from case to case, so
  // reordering the cases changes their noise.
  std::mt19937_64 engine(11);
  const struct {
    std::size_t length;
    WindowChoice window;
  } cases[] = {
      {8192, ConverterTestSettings{}.window},
      {5000, {WindowShape::blackmanHarris7, WindowSymmetry::periodic}},
      {1000000, ConverterTestSettings{}.window},
  };
  for (const auto& c : cases) {
    // 0.0371 cycles per sample gives 303.9232 cycles in 8192 samples and 185.5 in 5000, so the
    // tone falls between bins there; a million samples hold 37100 cycles. The record is built once
    // per case, because a second call would draw other noise.
    const std::vector<double> record =
        toneRecord(c.length, static_cast<double>(c.length) * 0.0371, engine);
    ConverterTestSettings settings;
    settings.window = c.window;
    settings.fullScaleRange = 2.0;
    const auto single = scopedsp::measureConverter(record, kInterval, settings);
    ASSERT_TRUE(single.ok()) << single.reason();
    const std::vector<std::uint64_t> one = figureBits(*single);
    for (const unsigned threads : {2U, 3U, 8U}) {
      // Only the thread count changes from here on; window and full-scale range stay as they were
      // for the reference figures.
      settings.planThreads = {threads};
      const auto many = scopedsp::measureConverter(record, kInterval, settings);
      ASSERT_TRUE(many.ok()) << many.reason();
      EXPECT_EQ(figureBits(*many), one) << c.length << " samples, " << threads << " threads";
      // The same settings also go through an analysis object created for the record length, which
      // must report the requested thread count and reproduce the reference bits.
      const auto analysis = scopedsp::ConverterAnalysis::create(c.length, settings);
      ASSERT_TRUE(analysis.ok()) << analysis.reason();
      EXPECT_EQ(analysis->settings().planThreads.count, threads);
      const auto metrics = analysis->measure(record, kInterval);
      ASSERT_TRUE(metrics.ok()) << metrics.reason();
      EXPECT_EQ(figureBits(*metrics), one) << c.length << " samples, " << threads << " threads";
    }
  }
}

}  // namespace
