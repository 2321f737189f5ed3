// The converter example of docs/cpp-api.md, compiled and run on a synthetic record. Keep the
// function below identical to the document's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "internal/MathConstants.h"
#include "measure/ConverterMetrics.h"

namespace {

// Prints the figures of one channel; returns false, saying why, when there are none.
bool printConverterFigures(std::span<const double> samples, double sampleInterval) {
  scopedsp::ConverterTestSettings settings;  // 4-term Blackman-Harris, harmonics 2 ... 6
  settings.fullScaleRange = 2.0;             // the input range peak to peak, when known
  const auto m = scopedsp::measureConverter(samples, sampleInterval, settings);
  if (!m) {
    std::printf("no measurement: %s\n", m.reason().c_str());
    return false;
  }
  std::printf(
      "%.6g Hz at %.4g: SINAD %.2f dB, THD %.2f dB (%.4f %%), SNR %.2f dB, "
      "SFDR %.2f dBc, ENOB %.2f (%.2f at full scale)\n",
      m->fundamental.frequency, m->fundamental.amplitude, m->sinadDb, m->thdDb, m->thdPercent,
      m->snrDb, m->sfdrDbc, m->enob, m->fullScaleEnob);
  return true;
}

TEST(ReadmeExample, PrintsTheFiguresOfAToneAndWhyThereAreNone) {
  // 0.9 V at 12.3 kHz sampled at 1 MS/s, with a second harmonic at -60 dB.
  std::vector<double> samples(10000);
  for (std::size_t j = 0; j < samples.size(); ++j) {
    const double angle = 2.0 * scopedsp::kPi * 12300.0 * static_cast<double>(j) * 1e-6;
    samples[j] = 0.9 * std::cos(angle) + 0.0009 * std::cos(2.0 * angle);
  }
  testing::internal::CaptureStdout();
  EXPECT_TRUE(printConverterFigures(samples, 1e-6));
  const std::string line = testing::internal::GetCapturedStdout();
  EXPECT_NE(line.find("12300 Hz at 0.9:"), std::string::npos) << line;
  EXPECT_NE(line.find("THD -60.00 dB (0.1000 %)"), std::string::npos) << line;

  testing::internal::CaptureStdout();
  EXPECT_FALSE(printConverterFigures(std::vector<double>(10000, 0.0), 1e-6));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("no measurement: no dominant tone"),
            std::string::npos);
}

}  // namespace
