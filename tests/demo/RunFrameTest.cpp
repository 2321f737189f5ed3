// The run frame's failure paths: buffers that cannot be obtained, and a self-check that fails
// inside a run. Every run here happens in a forked child in a temporary directory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AllocationControl.h"
#include "DemoTestSupport.h"
#include "demo/DemoRunner.h"
#include "demo/Phases.h"

namespace {

using allocation_control::allocationCount;

// The allocations made by the harmonic report and the spectrum batch, counted on buffers of
// the run's size; their output goes to /dev/null.
struct PhaseAllocations {
  std::int64_t harmonicReport;
  std::int64_t spectrumBatch;
};

PhaseAllocations countPhaseAllocations() {
  std::vector<std::int16_t> raw(kRecordLength);
  std::vector<double> signal(kRecordLength), spectrum(kRecordLength), window(kRecordLength),
      real(kRecordLength), imag(kRecordLength);
  const double dbFactor = 20.0 / std::log(10.0);
  std::fflush(stdout);
  std::FILE* console = std::freopen("/dev/null", "w", stdout);
  PhaseAllocations counted{};
  allocation_control::reset();
  runHarmonicReport(raw.data(), signal.data(), spectrum.data(), window.data(), dbFactor,
                    kRecordLength);
  counted.harmonicReport = allocationCount();
  allocation_control::reset();
  runSpectrumBatch(raw.data(), window.data(), real.data(), imag.data(), spectrum.data(), dbFactor,
                   kRecordLength);
  counted.spectrumBatch = allocationCount();
  EXPECT_NE(console, nullptr);
  return counted;
}

class DemoRunFrame : public testing::Test {
protected:
  demo_test::TemporaryDirectory dir_;
};

TEST_F(DemoRunFrame, EachRunBufferThatCannotBeObtainedEndsTheRunWithItsNumber) {
  std::int64_t harmonicReport = 0;
  // The report's allocations do not depend on the data: count them once here.
  {
    std::vector<std::int16_t> raw(kRecordLength);
    std::vector<double> signal(kRecordLength), spectrum(kRecordLength), window(kRecordLength);
    testing::internal::CaptureStdout();
    allocation_control::reset();
    runHarmonicReport(raw.data(), signal.data(), spectrum.data(), window.data(), 1.0,
                      kRecordLength);
    harmonicReport = allocationCount();
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
  }

  const struct {
    const char* buffer;
    std::int64_t allocation;
    const char* message;
  } buffers[] = {
      {"rawRecord", 1, "^Error from line 450, memory allocation\n$"},
      {"signalVec", 2, "^Error from line 455, memory allocation\n$"},
      {"spectrumVec", 3, "^Error from line 460, memory allocation\n$"},
      {"windowVec", 4, "^Error from line 465, memory allocation\n$"},
      {"realVec", 5 + harmonicReport, "^Error from line 588, memory allocation\n$"},
      {"imagVec", 6 + harmonicReport, "^Error from line 593, memory allocation\n$"},
  };
  const demo_test::ScopedWorkingDirectory cwd(dir_.path());
  for (const auto& b : buffers) {
    EXPECT_EXIT(
        {
          std::freopen("/dev/null", "w", stdout);
          allocation_control::failAllocations(b.allocation);
          demoRunner.run();
        },
        testing::ExitedWithCode(1), b.message)
        << b.buffer;
  }
}

TEST_F(DemoRunFrame, AveragingVectorsAndNoisyScratchThatCannotBeObtainedEndTheRun) {
  const demo_test::ScopedWorkingDirectory cwd(dir_.path());
  const struct {
    const char* buffer;
    std::int64_t allocation;
    const char* message;
  } buffers[] = {
      {"acquiredVec", 1, "^Error from line 700, memory allocation\n$"},
      {"previousVec", 2, "^Error from line 705, memory allocation\n$"},
      {"filteredVec", 3, "^Error from line 710, memory allocation\n$"},
      {"scratch record of acquireNoisy", 4, "^Error from line 280, memory allocation\n$"},
  };
  for (const auto& b : buffers) {
    EXPECT_EXIT(
        {
          allocation_control::failAllocations(b.allocation);
          runAveragingDemo(kRecordLength);
        },
        testing::ExitedWithCode(1), b.message)
        << b.buffer;
  }
}

TEST_F(DemoRunFrame, FailedSelfCheckEndsTheRunBeforeTheAveragingDemo) {
  const demo_test::ScopedWorkingDirectory cwd(dir_.path());
  EXPECT_EXIT(
      {
        // The first allocation of the self-check is MeasurePeriod's edge list.
        const PhaseAllocations counted = countPhaseAllocations();
        allocation_control::failAllocations(6 + counted.harmonicReport + counted.spectrumBatch + 1);
        demoRunner.run();
      },
      testing::ExitedWithCode(1),
      "^Error from line 176, should have been 0.031250, was 0.000000\n$");
  // The run wrote its files here, so the missing noisy file is the averaging demo not run.
  EXPECT_TRUE(demo_test::fileExists("Data/CLEAN-00-NOWIN.RAW"));
  EXPECT_FALSE(demo_test::fileExists("Data/Noisy.dat"));
}

}  // namespace
