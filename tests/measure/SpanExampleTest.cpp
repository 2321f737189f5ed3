// The library example of docs/cpp-api.md, compiled as written there and run on a tone whose answers
// are known: 40 cycles in 4096 samples at 48 kHz.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "dsp/SignalDsp.h"
#include "dsp/SignalDspSpan.h"
#include "measure/WaveMeasure.h"
#include "measure/WaveMeasureSpan.h"
#include "support/Records.h"

namespace {

// ---- As in docs/cpp-api.md.

// The fundamental as a fractional bin: mean removed, Hann window, magnitudes into spectrum.
double fundamentalBin(const std::vector<double>& record) {
  std::vector<double> spectrum(record.size());
  return scopedsp::spectrum(spectrum, record, scopedsp::WindowShape::hann);
}

// The mean of 8 periods in seconds, measured at the middle of the record's range.
double periodSeconds(const std::vector<double>& record, double sampleRate) {
  return scopedsp::period(record, scopedsp::SampleRate{sampleRate}, 8, scopedsp::Permille{500.0});
}

// The first sample at or above level, or nothing.
std::optional<std::size_t> firstAtOrAbove(const std::vector<double>& record, double level) {
  return scopedsp::findFirstAtOrAbove(record, level);
}

// ---- The array API version the document shows beside it.

double arrayFundamentalBin(const std::vector<double>& record) {
  std::vector<double> spectrum(record.size());
  return signalDsp.doFFT(spectrum.data(), record.data(), HANNG,
                         static_cast<std::int32_t>(record.size()));
}

double arrayPeriodSeconds(const std::vector<double>& record, double sampleRate) {
  return waveMeasure.MeasurePeriod(record.data(), static_cast<std::int32_t>(record.size()),
                                   sampleRate, 8, 500.0);
}

TEST(SpanExample, MeasuresAToneWithBothApis) {
  constexpr double kSampleRate = 48000.0;
  const std::vector<double> tone = support::sineRecord(4096, 40.0, 1.0);

  // The tone lies exactly on bin 40; the period is truncated to whole samples (102 of 102.4).
  EXPECT_NEAR(fundamentalBin(tone), 40.0, 1e-6);
  EXPECT_DOUBLE_EQ(periodSeconds(tone, kSampleRate), 102.0 / kSampleRate);
  EXPECT_EQ(fundamentalBin(tone), arrayFundamentalBin(tone));
  EXPECT_EQ(periodSeconds(tone, kSampleRate), arrayPeriodSeconds(tone, kSampleRate));

  // The sine first reaches 0.99 a little before a quarter of its first cycle (25.6 samples).
  EXPECT_EQ(firstAtOrAbove(tone, 0.99), std::optional<std::size_t>(24));
  EXPECT_EQ(firstAtOrAbove(tone, 2.0), std::nullopt);
}

}  // namespace
