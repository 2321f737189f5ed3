// The shared binary capture of 2,800,000 samples (layout-S-1ch-a.bin, revision 1, 8-bit): its
// figures, its codes under its scale, and its cuts refused. Labelled heavy; skipped where the
// folder is absent.
#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "io/Capture.h"

namespace {

const std::filesystem::path kFile =
    std::filesystem::path(SCOPEDSP_BINARY_CAPTURES_DIR) / "layout-S-1ch-a.bin";

TEST(BinaryLongCapture, FiguresCodesAndCuts) {
  if (!std::filesystem::exists(kFile)) {
    GTEST_SKIP() << "no " << kFile;
  }
  const auto capture = scopedsp::readCapture(kFile);
  ASSERT_TRUE(capture) << capture.reason();
  EXPECT_EQ(capture->layout, "binary-value-unit-header");
  ASSERT_EQ(capture->channels.size(), 1U);
  const scopedsp::Channel& channel = capture->channels.front();
  ASSERT_EQ(channel.samples.size(), 2800000U);
  EXPECT_EQ(capture->sampleInterval, 1e-9);
  EXPECT_NEAR(capture->startTime, -1.4e-3, 1e-15);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(channel.samples[i], -1.88, 1e-9);
  }
  // 1 V/div over 25 codes, offset 0: values within the screen's +-2.04 V as described.
  EXPECT_EQ(channel.scale.gain, 1.0 / 25);
  double lowest = 0.0;
  double highest = 0.0;
  for (std::size_t i = 0; i < channel.samples.size(); ++i) {
    ASSERT_EQ(channel.samples[i], channel.scale.value(channel.codes[i])) << i;
    lowest = std::fmin(lowest, channel.samples[i]);
    highest = std::fmax(highest, channel.samples[i]);
  }
  EXPECT_GE(lowest, -5.12);
  EXPECT_LE(highest, 5.12);

  const std::string bytes = test_files::readFile(kFile);
  for (std::size_t k = 1; k <= 20; ++k) {
    const std::size_t cut = k <= 10 ? 2048 * k / 10 : 2048 + (bytes.size() - 2049) * (k - 10) / 10;
    const auto cutShort = scopedsp::readCaptureBytes(std::string_view(bytes).substr(0, cut), "s");
    ASSERT_FALSE(cutShort) << "cut at " << cut;
    EXPECT_NE(cutShort.reason().find("layout S:"), std::string::npos) << cutShort.reason();
  }
}

}  // namespace
