// The data of the interactive report: base64, float32 samples and how far they are from the
// values read, the min/max pyramid, and the spectrum of the spectrum pane.
#include "DecodedBase64.h"
#include "ReportData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using scopedsp::cli::kCoarsestBuckets;
using scopedsp::cli::kFirstBucket;

TEST(ReportData, Base64AsTheStandardWritesIt) {
  // The test vectors of RFC 4648, section 10.
  const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [text, expected] : cases) {
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(text.data()),
                                               text.size());
    EXPECT_EQ(scopedsp::cli::base64(bytes), expected);
  }
  // Little-endian float32: 1.0f is 00 00 80 3f.
  const float one[] = {1.0f};
  EXPECT_EQ(scopedsp::cli::float32Base64(one), "AACAPw==");
}

TEST(ReportData, Float32SamplesSayHowFarTheyAreFromTheValuesRead) {
  const std::vector<double> samples = {0.1, -2.5, NAN, 1e-3, INFINITY, 3.0};
  double error = -1.0;
  const std::vector<float> stored = scopedsp::cli::toFloat32(samples, error);
  double expected = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::isfinite(samples[i])) {
      expected = std::fmax(expected, std::fabs(static_cast<double>(stored[i]) - samples[i]));
      EXPECT_LE(std::fabs(static_cast<double>(stored[i]) - samples[i]),
                std::fabs(samples[i]) * std::ldexp(1.0, -24));
    }
  }
  EXPECT_EQ(error, expected);
  EXPECT_GT(error, 0.0);
  EXPECT_TRUE(std::isnan(stored[2]));
  // Values that are floats already are stored exactly: 16-bit codes scaled by a power of two.
  const std::vector<double> codes = {-32768.0 / 32768, 12345.0 / 32768, 1.0 / 32768};
  scopedsp::cli::toFloat32(codes, error);
  EXPECT_EQ(error, 0.0);
}

// The int16 values of a base64 block.
std::vector<std::int16_t> int16s(const std::string& text) {
  const std::vector<unsigned char> bytes = report_test::decodedBase64(text);
  std::vector<std::int16_t> values(bytes.size() / 2);
  std::memcpy(values.data(), bytes.data(), 2 * values.size());
  return values;
}

TEST(ReportData, SixteenBitCodesAreStoredWhenTheyGiveTheValuesRead) {
  const scopedsp::Channel::Scale scale{0.0125, 128.0, -0.5, {}};
  std::vector<std::int32_t> codes;
  std::vector<double> samples;
  for (std::int32_t i = 0; i < 70000; ++i) {
    codes.push_back((i * 37) % 65536 - 32768);
    samples.push_back(scale.value(static_cast<double>(codes.back())));
  }
  scopedsp::cli::ChannelSignal signal;
  signal.samples = samples;
  signal.codes = codes;
  signal.codeBits = 16;
  signal.codeScale = scale;
  ASSERT_TRUE(scopedsp::cli::storesCodes(signal));
  // Two blocks: the first full, the second the rest; each code and its value as read.
  const std::vector<std::int16_t> first = int16s(scopedsp::cli::storedBlock(signal, true, 0));
  const std::vector<std::int16_t> second = int16s(scopedsp::cli::storedBlock(signal, true, 1));
  ASSERT_EQ(first.size(), scopedsp::cli::kSampleBlock);
  ASSERT_EQ(second.size(), samples.size() - scopedsp::cli::kSampleBlock);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::int16_t code = i < first.size() ? first[i] : second[i - first.size()];
    EXPECT_EQ(code, codes[i]);
    EXPECT_EQ(scale.gain * (code - scale.centre) + scale.offset, samples[i]);
  }
  // A sample that is not its code's value (a capture whose samples were changed), codes wider
  // than 16 bits, or none: the samples are stored as float32.
  std::vector<double> changed = samples;
  changed[4321] = std::nextafter(changed[4321], 1e9);
  signal.samples = changed;
  EXPECT_FALSE(scopedsp::cli::storesCodes(signal));
  signal.samples = samples;
  signal.codeBits = 32;
  EXPECT_FALSE(scopedsp::cli::storesCodes(signal));
  signal.codeBits = 16;
  signal.codes = {};
  EXPECT_FALSE(scopedsp::cli::storesCodes(signal));
}

TEST(ReportData, EveryBucketOfThePyramidHoldsItsSamples) {
  std::mt19937 random(27);
  std::normal_distribution<double> noise(0.0, 1.0);
  for (const std::size_t count : {std::size_t{1}, std::size_t{15}, std::size_t{16},
                                  std::size_t{16 * kCoarsestBuckets + 1}, std::size_t{200003}}) {
    std::vector<double> samples(count);
    for (double& s : samples) {
      s = noise(random) * 1e-3 + 0.1;
    }
    // A stretch without a finite sample gives buckets without extremes.
    for (std::size_t i = count / 2; i < std::min(count, count / 2 + 40); ++i) {
      samples[i] = NAN;
    }
    const std::vector<scopedsp::cli::PyramidLevel> levels = scopedsp::cli::minMaxPyramid(samples);
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels[0].bucket, kFirstBucket);
    EXPECT_LE(levels.back().extremes.size() / 2, kCoarsestBuckets);
    for (std::size_t l = 0; l < levels.size(); ++l) {
      const scopedsp::cli::PyramidLevel& level = levels[l];
      if (l > 0) {
        EXPECT_EQ(level.bucket, 2 * levels[l - 1].bucket);
        EXPECT_GT(levels[l - 1].extremes.size() / 2, kCoarsestBuckets);
      }
      ASSERT_EQ(level.extremes.size(), 2 * ((count + level.bucket - 1) / level.bucket));
      for (std::size_t b = 0; b < level.extremes.size() / 2; ++b) {
        double lowest = INFINITY;
        double highest = -INFINITY;
        for (std::size_t i = b * level.bucket; i < std::min(count, (b + 1) * level.bucket); ++i) {
          if (std::isfinite(samples[i])) {
            lowest = std::fmin(lowest, samples[i]);
            highest = std::fmax(highest, samples[i]);
          }
        }
        const double low = level.extremes[2 * b];
        const double high = level.extremes[2 * b + 1];
        if (!std::isfinite(lowest)) {
          EXPECT_TRUE(std::isnan(low) && std::isnan(high)) << "bucket " << b;
          continue;
        }
        // The float32 range holds every sample and is at most one float step wider.
        EXPECT_LE(low, lowest);
        EXPECT_GE(high, highest);
        EXPECT_LE(lowest - low, std::fabs(lowest) * std::ldexp(1.0, -23));
        EXPECT_LE(high - highest, std::fabs(highest) * std::ldexp(1.0, -23));
      }
    }
  }
}

TEST(ReportData, TheSpectrumPaneMarksTheFundamentalAndItsHarmonics) {
  // 1 kHz at 1 MS/s with a third harmonic at -30 dBc (0.0316 of the fundamental).
  const std::size_t n = 100000;
  std::vector<double> samples(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double angle = 2.0 * M_PI * 1000.0 * static_cast<double>(i) * 1e-6;
    samples[i] = 2.0 * std::sin(angle) + 2.0 * 0.0316227766 * std::sin(3.0 * angle);
  }
  scopedsp::cli::Options options;
  scopedsp::cli::SpectralPlans plans;
  scopedsp::cli::ChannelSignal signal;
  signal.samples = samples;
  signal.sampleInterval = 1e-6;
  signal.unit = "V";
  const scopedsp::cli::ChannelSpectrum spectrum =
      scopedsp::cli::channelSpectrum(signal, options, 0.0, plans);
  EXPECT_EQ(spectrum.reason, "");
  // The fundamental and the third harmonic; the empty harmonics' bands hold nothing once the
  // noise expected there is taken off.
  ASSERT_GE(spectrum.tones.size(), 2u);
  EXPECT_EQ(spectrum.tones[0].order, 1);
  EXPECT_NEAR(spectrum.tones[0].frequency, 1000.0, 0.01);
  EXPECT_NEAR(spectrum.tones[0].level, 20.0 * std::log10(2.0), 0.01);
  EXPECT_EQ(spectrum.tones[0].dbc, 0.0);
  const auto third = std::find_if(spectrum.tones.begin(), spectrum.tones.end(),
                                  [](const auto& tone) { return tone.order == 3; });
  ASSERT_NE(third, spectrum.tones.end());
  EXPECT_NEAR(third->frequency, 3000.0, 0.01);
  EXPECT_NEAR(third->dbc, -30.0, 0.05);
  // The pane's points run from the first bin to Nyquist, a few thousand of them, and the
  // fundamental's bin is among them at its level.
  ASSERT_FALSE(spectrum.frequencies.empty());
  EXPECT_LE(spectrum.frequencies.size(), scopedsp::cli::kSpectrumColumns);
  EXPECT_NEAR(spectrum.frequencies.front(), 10.0, 1e-9);
  EXPECT_NEAR(spectrum.nyquist, 500000.0, 1e-6);
  double peak = -INFINITY;
  for (const double level : spectrum.levels) {
    peak = std::fmax(peak, level);
  }
  EXPECT_NEAR(peak, spectrum.tones[0].level, 0.01);
  EXPECT_LT(spectrum.noiseFloor, -100.0);
}

}  // namespace
