// The measurement self-check: its result lines, and each failure with its number.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "AllocationControl.h"
#include "demo/DemoRunner.h"
#include "measure/WaveMeasure.h"
#include "support/Records.h"

namespace {

using allocation_control::allocationCount;

// A record of 16384 samples at 16384 Hz lasts one second, so 32 cycles have a period of 512
// samples, 512 / 16384 = 0.03125 s. Bins are then 1 Hz apart, which puts the peak at bin 32.
TEST(DemoSelfCheck, PrintsItsSixResultLinesAndLeavesTheSpectrumOfTheWave) {
  std::vector<double> v(kRecordLength);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  demoRunner.verifySquareWave(v.data(), kRecordLength);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "The square wave is verified to have 32 cycles\n"
            "Period from MeasurePeriod() = 0.03125\n"
            "Frequency from MeasureFrequency = 32.0\n"
            "Frequency from doFFT() = 32.0\n"
            "This is 32.0 cycles in 16384 samples.\n"
            "With a sample rate of 16384.0 Hz, the frequency is 32.0 Hz\n");
  // Failed checks report on stderr, so an empty capture means that none of them spoke up.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The magnitude spectrum of the wave peaks at bin 32 with nearly equal neighbours.
  EXPECT_GT(v[32], v[31]);
  EXPECT_GT(v[32], v[33]);
  EXPECT_NEAR(v[31] / v[33], 1.0, 1e-3);
}

TEST(DemoSelfCheck, EachFailingMeasurementEndsTheProcessWithItsNumber) {
  // Where each measurement's scratch allocations fall: a failed one makes MeasurePeriod give
  // 0.0, MeasureFrequency 1 / 0.0 and doFFT 0.0.
  std::vector<double> v = support::squareRecord(kRecordLength, 256);
  // Each count starts from a reset, so it covers one measurement alone. The table below adds them
  // up in the order the self-check measures.
  allocation_control::reset();
  waveMeasure.MeasurePeriod(v.data(), kRecordLength, kRecordLength, 1, 50.0);
  const std::int64_t period = allocationCount();
  allocation_control::reset();
  waveMeasure.MeasureFrequency(v.data(), kRecordLength, kRecordLength, 9, 50.0);
  const std::int64_t frequency = allocationCount();
  // With a count of zero there would be no scratch allocation to fail, and the next row would hit
  // a later measurement's allocation instead.
  ASSERT_GE(period, 1);
  ASSERT_GE(frequency, 1);

  // Allocation numbers run on through the whole self-check: if period and frequency were 2 each,
  // the rows would fail allocations 1, 3 and 5.
  const struct {
    const char* measurement;
    std::int64_t allocation;
    const char* message;
  } failures[] = {
      {"MeasurePeriod", 1, "^Error from line 176, should have been 0.031250, was 0.000000\n$"},
      {"MeasureFrequency", period + 1,
       "^Error from line 189, should have been 32.000000, was inf\n$"},
      {"doFFT", period + frequency + 1,
       "^Error from line 216, should have been 32.000000, was 0.000000\n$"},
  };
  for (const auto& f : failures) {
    // The statement runs in a child process, so the redirected stdout, the armed failure and
    // changes to v end with it. Reaching exit(0) means the failure went unnoticed, and the exit
    // code then fails the test.
    EXPECT_EXIT(
        {
          std::freopen("/dev/null", "w", stdout);
          allocation_control::failAllocations(f.allocation);
          demoRunner.verifySquareWave(v.data(), kRecordLength);
          std::exit(0);
        },
        testing::ExitedWithCode(1), f.message)
        << f.measurement;
  }
}

// A cycle needs at least one high and one low sample, so 32 cycles take 64 samples; 63 is the
// longest record that cannot hold them.
TEST(DemoSelfCheck, ARecordTooShortForTheWaveFailsTheCycleCount) {
  for (std::int32_t count : {1, 32, 63}) {
    std::vector<double> v(static_cast<std::size_t>(count));
    EXPECT_EXIT(demoRunner.verifySquareWave(v.data(), count), testing::ExitedWithCode(1),
                "^The square wave had only 0 cycles in line 163\n$")
        << "count " << count;
  }
}

}  // namespace
