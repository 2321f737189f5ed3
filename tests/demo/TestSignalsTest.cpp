// The test-signal generators, the ringing burst, the noisy acquisition and the pseudo-random
// source.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "AllocationControl.h"
#include "DemoTestSupport.h"
#include "demo/DemoRunner.h"
#include "demo/RandomSource.h"

namespace {

using Record = std::vector<std::int16_t>;

Record generate(Generator generator, double phase, std::int32_t count = kRecordLength) {
  Record record(static_cast<std::size_t>(count));
  (demoRunner.*generator)(record.data(), phase, count);
  return record;
}

double meanOf(const Record& record) {
  double sum = 0.0;
  for (std::int16_t sample : record) {
    sum += sample;
  }
  return sum / static_cast<double>(record.size());
}

// The sequence seen from the start of a process. The statement runs in a re-executed copy of
// this test binary, so no earlier test has drawn from the source yet.
TEST(DemoRandomSource, StartsWith41AndTheThirdDrawIsTheFirstEven) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::int32_t a = nextRandom();
        const std::int32_t b = nextRandom();
        const std::int32_t c = nextRandom();
        const std::int32_t d = nextRandom();
        std::fprintf(stderr, "%d %d %d %d\n", a, b, c, d);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^41 18467 6334 26500\n$");
}

// The first noisy record of a process discards three draws, adds half of the fourth to sample
// 0 and then consumes exactly one draw per sample; a count too small for a tone draws nothing.
TEST(DemoRandomSource, MakeNoisyDrawsInTheStatedOrder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Record tiny(16, 7);
        demoRunner.makeNoisy(tiny.data(), 0.0, 16);
        const Record record = generate(&DemoRunner::makeNoisy, 0.0);
        demo_test::ReferenceRandom reference;
        for (std::int32_t i = 0; i < 3 + kRecordLength; ++i) {
          reference.next();
        }
        std::fprintf(stderr, "%d %d %d\n", record[0], nextRandom() == reference.next() ? 1 : 0,
                     tiny[0]);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^29634 1 0\n$");
}

struct SampleCase {
  const char* generator;
  Generator make;
  double phase;
  std::int32_t index;
  std::int16_t expected;
};

// Sample values that pin the formulas: the 0.49 rounding (a negative value x.51 truncates
// toward zero), the phase going unscaled to every harmonic and not to the fundamental, and the
// harmonic factors.
TEST(DemoTestSignals, SamplesFollowTheFormulasAndTheRoundingRule) {
  const SampleCase cases[] = {
      {"makeClean", &DemoRunner::makeClean, 0.0, 0, 32767},
      {"makeClean", &DemoRunner::makeClean, 0.0, 128, 0},
      {"makeClean", &DemoRunner::makeClean, 0.0, 256, -32767},
      {"makeClean", &DemoRunner::makeClean, 90.0, 0, 0},
      {"makeClean", &DemoRunner::makeClean, 180.0, 0, -32767},
      {"makeClean", &DemoRunner::makeClean, -90.0, 128, 32767},
      {"makeDirty", &DemoRunner::makeDirty, 0.0, 0, 25558},
      {"makeDirty", &DemoRunner::makeDirty, 0.0, 128, 1},
      {"makeDirty", &DemoRunner::makeDirty, 90.0, 0, 19660},
      {"makeDisto", &DemoRunner::makeDisto, 0.0, 0, 32439},
      {"makeDisto", &DemoRunner::makeDisto, 90.0, 0, 29490},
      {"makeDisto", &DemoRunner::makeDisto, 180.0, 0, 26542},
      {"makeDisto", &DemoRunner::makeDisto, 0.0, 128, -2948},
  };
  for (const SampleCase& c : cases) {
    const Record record = generate(c.make, c.phase);
    EXPECT_EQ(record[static_cast<std::size_t>(c.index)], c.expected)
        << c.generator << " at phase " << c.phase << ", sample " << c.index;
  }
}

TEST(DemoTestSignals, CleanToneNeverReachesMinus32768) {
  for (double phase : {0.0, 45.0, 90.0, -90.0, -45.0}) {
    const Record record = generate(&DemoRunner::makeClean, phase);
    for (std::int16_t sample : record) {
      ASSERT_GE(sample, -32767) << "phase " << phase;
    }
  }
}

TEST(DemoTestSignals, SquareWaveStartsLowAndAlternatesEvery256Samples) {
  const Record record = generate(&DemoRunner::makeSquare, 123.0);
  for (std::int32_t i = 0; i < kRecordLength; ++i) {
    ASSERT_EQ(record[static_cast<std::size_t>(i)], (i / 256) % 2 == 1 ? 32767 : -32767)
        << "sample " << i;
  }
}

TEST(DemoTestSignals, GlitchBurstsStartInEveryHighHalfPeriodButTheLast) {
  const Record record = generate(&DemoRunner::makeGlitch, 0.0);
  for (std::int32_t i = 0; i < 256; ++i) {
    ASSERT_EQ(record[static_cast<std::size_t>(i)], -10000) << "first low half period, " << i;
    ASSERT_EQ(record[static_cast<std::size_t>(kRecordLength - 256 + i)], 10000)
        << "last high half period, " << i;
  }
  // Sample 256 holds the start of one burst; sample 257 the second sample of that burst,
  // cos(10 pi / 128) * 400 * 127 / 128 = 384.98, plus the start of the next.
  EXPECT_EQ(record[256], 10400);
  EXPECT_EQ(record[257], 10785);
  // The last high half period with bursts ends at 15871; its last burst rings on into the low
  // half period after it.
  EXPECT_NE(record[15872], -10000);
}

TEST(DemoTestSignals, RingingIsFiveDampedCyclesWithWrapAround) {
  // With n = 20 the angle steps by pi / 2: cos runs 1, 0, -1, 0, ... and the amplitude falls by
  // 20 each sample; -360 + 0.49 truncates to -359.
  Record record(22, 0);
  record[0] = 32767;
  demoRunner.addRinging(record.data(), 20);
  const Record expected = {-32369, 0,   -359, 0,    320, 0,  -279, 0,   240, 0, -199,
                           0,      160, 0,    -119, 0,   80, 0,    -39, 0,   0, 0};
  EXPECT_EQ(record, expected);
}

TEST(DemoTestSignals, CountsTooSmallForTheSignalGiveZeros) {
  const struct {
    const char* generator;
    Generator make;
    std::int32_t smallest;
  } generators[] = {
      {"makeClean", &DemoRunner::makeClean, 32},   {"makeDirty", &DemoRunner::makeDirty, 32},
      {"makeNoisy", &DemoRunner::makeNoisy, 32},   {"makeDisto", &DemoRunner::makeDisto, 32},
      {"makeSquare", &DemoRunner::makeSquare, 64}, {"makeGlitch", &DemoRunner::makeGlitch, 64},
  };
  for (const auto& g : generators) {
    for (std::int32_t count : {0, 1, g.smallest - 1}) {
      Record record(static_cast<std::size_t>(g.smallest), 7);
      (demoRunner.*g.make)(record.data(), 0.0, count);
      for (std::int32_t i = 0; i < g.smallest; ++i) {
        ASSERT_EQ(record[static_cast<std::size_t>(i)], i < count ? 0 : 7)
            << g.generator << " with count " << count << ", sample " << i;
      }
    }
  }
  // The smallest square wave has one sample per half period and bursts of no sample.
  const Record glitch = generate(&DemoRunner::makeGlitch, 0.0, 64);
  for (std::int32_t i = 0; i < 64; ++i) {
    ASSERT_EQ(glitch[static_cast<std::size_t>(i)], i % 2 == 1 ? 10000 : -10000) << i;
  }
}

TEST(DemoTestSignals, NoisyRecordsLieInTheirRangeAndAverageHalfTheTone) {
  const Record first = generate(&DemoRunner::makeNoisy, 0.0);
  const Record second = generate(&DemoRunner::makeNoisy, 0.0);
  EXPECT_NE(first, second);
  for (std::int16_t sample : first) {
    ASSERT_GE(sample, -16383);
  }
  // 16384 + 16383 is the largest possible sample; nothing wraps.
  EXPECT_NEAR(meanOf(first), 8192.0, 150.0);
}

TEST(DemoTestSignals, AcquireNoisyGivesARecordAsDoublesAndReleasesItsScratch) {
  std::vector<double> out(kRecordLength, -1e9);
  allocation_control::reset();
  demoRunner.acquireNoisy(out.data(), kRecordLength);
  EXPECT_EQ(allocation_control::allocationCount(), 1);
  EXPECT_EQ(allocation_control::liveAllocations(), 0);
  double sum = 0.0;
  for (double value : out) {
    ASSERT_EQ(value, static_cast<double>(static_cast<std::int16_t>(value)));
    ASSERT_GE(value, -16383.0);
    sum += value;
  }
  EXPECT_NEAR(sum / kRecordLength, 8192.0, 150.0);
}

TEST(DemoTestSignals, AcquireNoisyEndsTheProcessWhenItsScratchCannotBeHad) {
  std::vector<double> out(kRecordLength);
  EXPECT_EXIT(
      {
        allocation_control::failAllocations(1);
        demoRunner.acquireNoisy(out.data(), kRecordLength);
      },
      testing::ExitedWithCode(1), "^Error from line 280, memory allocation\n$");
}

}  // namespace
