// The averaging demo's fused step on every path the processor runs, bit for bit against the
// library operations it stands for, and the noisy acquisitions combined through it.
#include "demo/SampleCombine.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "SpecialValues.h"
#include "demo/DemoRunner.h"
#include "demo/RandomSource.h"
#include "measure/WaveMeasure.h"
#include "support/SameBits.h"

namespace {

using support::sameBits;

std::vector<std::int16_t> randomSamples(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::vector<std::int16_t> samples(count);
  for (std::int16_t& s : samples) {
    s = static_cast<std::int16_t>(sample(engine));
  }
  return samples;
}

// fromInt16, then AverageRecords or addVectors: what the fused step must give.
void expectLibraryBits(CombinePath path, Combination how, double divisor, std::int32_t count,
                       bool inPlace) {
  const std::vector<std::int16_t> samples = randomSamples(static_cast<std::size_t>(count), 21);
  const std::vector<double> previous =
      test_values::mixedRecord(static_cast<std::size_t>(count), 22, 0.1, -4e4, 4e4);

  std::vector<double> expectedConverted(static_cast<std::size_t>(count));
  std::vector<double> expected(static_cast<std::size_t>(count));
  signalDsp.fromInt16(expectedConverted.data(), samples.data(), count);
  if (how == Combination::average) {
    waveMeasure.AverageRecords(expected.data(), expectedConverted.data(), previous.data(), divisor,
                               count);
  } else {
    signalDsp.addVectors(expected.data(), expectedConverted.data(), previous.data(), count);
  }

  std::vector<double> converted(static_cast<std::size_t>(count) + 1, -777.0);
  std::vector<double> out =
      inPlace ? previous : std::vector<double>(static_cast<std::size_t>(count));
  out.push_back(-777.0);
  const double* earlier = inPlace ? out.data() : previous.data();
  combineSamples(path, how, out.data(), converted.data(), samples.data(), earlier, divisor, count);
  for (std::int32_t i = 0; i < count; ++i) {
    ASSERT_TRUE(sameBits(converted[i], expectedConverted[i])) << i;
    ASSERT_TRUE(sameBits(out[i], expected[i]))
        << "element " << i << ": " << out[i] << " vs " << expected[i];
  }
  EXPECT_EQ(converted.back(), -777.0);
  EXPECT_EQ(out.back(), -777.0);

  // Without the converted copy, out gets the same bits.
  std::vector<double> alone =
      inPlace ? previous : std::vector<double>(static_cast<std::size_t>(count));
  const double* before = inPlace ? alone.data() : previous.data();
  combineSamples(path, how, alone.data(), nullptr, samples.data(), before, divisor, count);
  for (std::int32_t i = 0; i < count; ++i) {
    ASSERT_TRUE(sameBits(alone[i], expected[i])) << "without converted, element " << i;
  }
}

TEST(DemoSampleCombine, EveryPathGivesTheLibraryOperationsBits) {
  struct Case {
    Combination how;
    double divisor;
  };
  // Powers of two go through the exact reciprocal, the others through the division.
  const Case cases[] = {
      {Combination::average, 2.0}, {Combination::average, 4096.0}, {Combination::average, 3.0},
      {Combination::average, 0.0}, {Combination::average, -0.5},   {Combination::sum, 0.0},
  };
  for (const CombinePath path : {CombinePath::baseline, CombinePath::avx2}) {
    if (!combinePathSupported(path)) {
      continue;
    }
    for (const Case& c : cases) {
      for (const std::int32_t count : {0, 1, 3, 4, 5, 17, 512, 1001}) {
        for (const bool inPlace : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << "path " << static_cast<int>(path) << " divisor " << c.divisor << " count "
                       << count << " in place " << inPlace);
          expectLibraryBits(path, c.how, c.divisor, count, inPlace);
        }
      }
    }
  }
}

// What a forked child computes, handed back through a pipe, from the same point of the random
// sequence as the parent.
std::vector<double> inChild(void (*compute)(std::vector<double>&), std::size_t count) {
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::vector<double> values(count);
    compute(values);
    const auto* bytes = reinterpret_cast<const char*>(values.data());
    std::size_t left = values.size() * sizeof(double);
    while (left > 0) {
      const ssize_t written = write(fds[1], bytes, left);
      if (written <= 0) {
        _exit(1);
      }
      bytes += written;
      left -= static_cast<std::size_t>(written);
    }
    _exit(0);
  }
  close(fds[1]);
  std::vector<double> values(count);
  auto* bytes = reinterpret_cast<char*>(values.data());
  std::size_t left = values.size() * sizeof(double);
  while (left > 0) {
    const ssize_t got = read(fds[0], bytes, left);
    if (got <= 0) {
      break;
    }
    bytes += got;
    left -= static_cast<std::size_t>(got);
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(left, 0u);
  return values;
}

// An earlier record with fractions, so both halves of every sum show.
std::vector<double> earlierRecord() {
  std::vector<double> previous(kRecordLength);
  for (std::int32_t i = 0; i < kRecordLength; ++i) {
    previous[i] = 0.25 * i - 1000.0;
  }
  return previous;
}

TEST(DemoSampleCombine, NoisyAcquisitionsCombineAsAcquireNoisyThenTheLibraryDoes) {
  // The child takes the demo's former way, the parent the fused one, from the same state of the
  // random source.
  struct Case {
    void (*former)(std::vector<double>&);
    void (*fused)(std::vector<double>&);
  };
  const Case cases[] = {
      {[](std::vector<double>& out) {
         std::vector<double> acquired(kRecordLength);
         demoRunner.acquireNoisy(acquired.data(), kRecordLength);
         waveMeasure.AverageRecords(out.data(), acquired.data(), earlierRecord().data(), 2.0,
                                    kRecordLength);
       },
       [](std::vector<double>& out) {
         std::vector<double> buffer(DemoRunner::kNoisyBlock);
         demoRunner.averageNoisy(out.data(), earlierRecord().data(), buffer.data(), 2.0,
                                 kRecordLength);
       }},
      {[](std::vector<double>& out) {
         std::vector<double> acquired(kRecordLength);
         demoRunner.acquireNoisy(acquired.data(), kRecordLength);
         signalDsp.addVectors(out.data(), acquired.data(), earlierRecord().data(), kRecordLength);
       },
       [](std::vector<double>& out) {
         std::vector<double> buffer(DemoRunner::kNoisyBlock);
         demoRunner.sumNoisy(out.data(), earlierRecord().data(), buffer.data(), kRecordLength);
       }},
  };
  for (const Case& c : cases) {
    const std::vector<double> former = inChild(c.former, kRecordLength);
    std::vector<double> fused(kRecordLength);
    c.fused(fused);
    ASSERT_EQ(former.size(), fused.size());
    for (std::size_t i = 0; i < fused.size(); ++i) {
      ASSERT_TRUE(sameBits(fused[i], former[i])) << i;
    }
  }
}

// The length and the number of rounds of the next comparison (read by the child as well).
std::int32_t roundsCount = 0;
std::int32_t roundsTotal = 0;
Combination roundsHow = Combination::average;

// The filter's record after roundsTotal rounds from earlierRecord, then the next draw of the
// source (as a double), so the comparison covers where the rounds leave the source.
void roundsOneAfterTheOther(std::vector<double>& values) {
  std::vector<double> previous = earlierRecord();
  previous.resize(static_cast<std::size_t>(roundsCount));
  std::vector<double> filtered(previous.size());
  std::vector<double> buffer(DemoRunner::kNoisyBlock);
  for (std::int32_t round = 0; round < roundsTotal; ++round) {
    if (roundsHow == Combination::average) {
      demoRunner.averageNoisy(filtered.data(), previous.data(), buffer.data(), 2.0, roundsCount);
    } else {
      demoRunner.sumNoisy(filtered.data(), previous.data(), buffer.data(), roundsCount);
    }
    std::swap(previous, filtered);
  }
  std::copy(previous.begin(), previous.end(), values.begin());
  values.back() = nextRandom();
}

void roundsTogether(std::vector<double>& values) {
  std::vector<double> filtered = earlierRecord();
  filtered.resize(static_cast<std::size_t>(roundsCount));
  if (roundsHow == Combination::average) {
    demoRunner.averageNoisyRounds(filtered.data(), 2.0, roundsTotal, roundsCount);
  } else {
    demoRunner.sumNoisyRounds(filtered.data(), roundsTotal, roundsCount);
  }
  std::copy(filtered.begin(), filtered.end(), values.begin());
  values.back() = nextRandom();
}

// Whole records, records ending inside their first or a later block, one too short for a tone (no
// draws at all); one round, a few, and more than one chunk of rounds.
TEST(DemoSampleCombine, RoundsTogetherGiveTheRoundsOneAfterTheOther) {
  struct Case {
    Combination how;
    std::int32_t count;
    std::int32_t rounds;
  };
  const Case cases[] = {
      {Combination::average, kRecordLength, 1},
      {Combination::average, kRecordLength, 300},
      {Combination::sum, kRecordLength, 3},
      {Combination::sum, 1000, 257},
      {Combination::average, 1000, 5},
      {Combination::average, 3000, 2},
      {Combination::average, 20, 4},
      {Combination::sum, DemoRunner::kNoisyBlock, 0},
  };
  for (const Case& c : cases) {
    roundsHow = c.how;
    roundsCount = c.count;
    roundsTotal = c.rounds;
    const auto size = static_cast<std::size_t>(c.count) + 1;
    const std::vector<double> former = inChild(roundsOneAfterTheOther, size);
    const std::vector<double> together = inChild(roundsTogether, size);
    ASSERT_EQ(former.size(), together.size());
    for (std::size_t i = 0; i < together.size(); ++i) {
      ASSERT_TRUE(sameBits(together[i], former[i]))
          << "count " << c.count << ", rounds " << c.rounds << ", element " << i;
    }
  }
}

}  // namespace
