// Reading spectra at truncated fractional bins, and the spectral files' row count, for every
// position a peak search can return.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <vector>

#include "DemoTestSupport.h"
#include "demo/DemoRunner.h"
#include "demo/Phases.h"
#include "demo/SpectrumBins.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A position of -0.5 still truncates to bin 0, while -1.0, 8192.0 and the non-finite ones give -1
// and no rows. Rows are the truncated product capped at the spectrum's length: 819.15 gives 8191,
// and 819.25 gives 8192.
TEST(DemoSpectrumBins, PositionsTruncateTowardZeroAndStayInsideTheSpectrum) {
  const struct {
    double position;
    std::int32_t bin;   // in a spectrum of 8192 bins
    std::int32_t rows;  // below ten times the position, at most 8192
  } cases[] = {
      {32.0, 32, 320},     {31.99, 31, 319}, {32.09, 32, 320},     {0.0, 0, 0},
      {-0.5, 0, 0},        {-1.0, -1, 0},    {8191.9, 8191, 8192}, {819.25, 819, 8192},
      {819.15, 819, 8191}, {8192.0, -1, 0},  {kNaN, -1, 0},        {kInfinity, -1, 0},
      {-kInfinity, -1, 0},
  };
  std::vector<double> spectrum(8192);
  // Each bin holds a different level, so the level read back tells which bin was used: 31.99 must
  // give 15.5, from bin 31. Halves are exact in binary, which allows the comparison with
  // EXPECT_EQ.
  for (std::int32_t i = 0; i < 8192; ++i) {
    spectrum[i] = i * 0.5;
  }
  for (const auto& c : cases) {
    EXPECT_EQ(truncatedBin(c.position, 8192), c.bin) << c.position;
    EXPECT_EQ(spectralRows(c.position, 10.0, 8192), c.rows) << c.position;
    const double level = levelAtBin(spectrum.data(), c.position, 8192);
    // NaN compares unequal even to itself, so a position without a bin needs isnan.
    if (c.bin < 0) {
      EXPECT_TRUE(std::isnan(level)) << c.position;
    } else {
      EXPECT_EQ(level, c.bin * 0.5) << c.position;
    }
  }
  // An empty spectrum has no bin at all.
  EXPECT_EQ(truncatedBin(0.0, 0), -1);
}

// 1000 lies between 512 and 1024. The progress line is still printed in full, so only the
// directory shows that nothing was written.
TEST(DemoSpectrumBatch, ACountThatIsNoPowerOfTwoWritesNoFile) {
  const demo_test::TemporaryDirectory dir;
  const demo_test::ScopedWorkingDirectory cwd(dir.path());
  ASSERT_EQ(mkdir("Data", 0777), 0);
  constexpr std::int32_t kCount = 1000;
  std::vector<std::int16_t> raw(kCount);
  std::vector<double> window(kCount), real(kCount), imag(kCount), spectrum(kCount);
  testing::internal::CaptureStdout();
  runSpectrumBatch(raw.data(), window.data(), real.data(), imag.data(), spectrum.data(), 1.0,
                   kCount);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Writing 201 files....Done!\n");
  // rmdir succeeds only on an empty directory, which makes it the check that no file was left.
  EXPECT_EQ(rmdir("Data"), 0) << "Data is not empty";
}

}  // namespace
