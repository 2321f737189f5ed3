// The generators serve their cosine terms from a cache: whatever the cache holds, has evicted
// or is refilling for another thread, every record must equal the formulas computed afresh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "demo/DemoRunner.h"
#include "internal/MathConstants.h"

namespace {

using Record = std::vector<std::int16_t>;

using scopedsp::kPi;

std::int16_t sampleOf(double value) {
  return static_cast<std::int16_t>(static_cast<std::int32_t>(value + 0.49));
}

// The terms of the tone generators, computed directly: cos(((i / P) * factor) * pi [+ phi]).
std::int16_t term(std::int32_t i, std::int32_t count, double factor, bool phased, double phi,
                  double amplitude) {
  const double angle = ((i / static_cast<double>(count / 32)) * factor) * kPi;
  return sampleOf(std::cos(phased ? angle + phi : angle) * amplitude);
}

double radians(double degrees) {
  return ((degrees / 360.0) * 2.0) * kPi;
}

Record referenceClean(double phase, std::int32_t count) {
  Record record(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    record[i] = term(i, count, 2.0, true, radians(phase), 32767.5);
  }
  return record;
}

Record referenceDirty(double phase, std::int32_t count) {
  Record record(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    std::int16_t sample = term(i, count, 2.0, false, 0.0, 19660.0);
    for (double factor : {4.0, 6.0, 8.0}) {
      sample =
          static_cast<std::int16_t>(sample + term(i, count, factor, true, radians(phase), 1966.0));
    }
    record[i] = sample;
  }
  return record;
}

Record referenceDisto(double phase, std::int32_t count) {
  Record record(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    record[i] = static_cast<std::int16_t>(term(i, count, 2.0, false, 0.0, 29490.0) +
                                          term(i, count, 4.0, true, radians(phase), 2949.0));
  }
  return record;
}

Record generate(Generator generator, double phase, std::int32_t count) {
  Record record(static_cast<std::size_t>(count), 12345);
  (demoRunner.*generator)(record.data(), phase, count);
  return record;
}

struct ToneCase {
  const char* name;
  Generator generator;
  Record (*reference)(double, std::int32_t);
};

const ToneCase kTones[] = {
    {"makeClean", &DemoRunner::makeClean, referenceClean},
    {"makeDirty", &DemoRunner::makeDirty, referenceDirty},
    {"makeDisto", &DemoRunner::makeDisto, referenceDisto},
};

// The demo's length (served from the cache, first computed, then copied), a length past what
// the cache holds (computed directly) and a short one; each asked for twice.
TEST(DemoTermCache, TonesEqualTheirFormulasWhetherComputedOrReused) {
  for (const ToneCase& tone : kTones) {
    for (std::int32_t count : {kRecordLength, 2 * kRecordLength + 64, 96}) {
      for (double phase : {0.0, 45.0, -90.0}) {
        const Record expected = tone.reference(phase, count);
        EXPECT_EQ(generate(tone.generator, phase, count), expected)
            << tone.name << ", count " << count << ", phase " << phase;
        EXPECT_EQ(generate(tone.generator, phase, count), expected)
            << tone.name << " again, count " << count << ", phase " << phase;
      }
    }
  }
}

// Far more distinct terms than the cache keeps: evicted terms come back right, and so does a
// term whose parameters differ from a cached one only in the last bit of the phase.
TEST(DemoTermCache, EvictedAndNearlyEqualTermsAreRecomputed) {
  std::vector<double> phases;
  for (int k = 0; k < 120; ++k) {
    phases.push_back(k * 3.0 - 180.0);
  }
  phases.push_back(std::nextafter(45.0, 90.0));
  phases.push_back(45.0);
  for (int sweep = 0; sweep < 2; ++sweep) {
    for (double phase : phases) {
      ASSERT_EQ(generate(&DemoRunner::makeClean, phase, kRecordLength),
                referenceClean(phase, kRecordLength))
          << "phase " << phase << ", sweep " << sweep;
    }
  }
  // The same phase at another length is another term.
  EXPECT_EQ(generate(&DemoRunner::makeClean, 45.0, 4096), referenceClean(45.0, 4096));
}

// Bursts of every length up to past the cache's, added onto a record that wraps.
TEST(DemoTermCache, RingingBurstsEqualTheirFormula) {
  for (std::int32_t n : {1, 20, 128, 129, kRecordLength + 5}) {
    for (int repeat = 0; repeat < 2; ++repeat) {
      Record record(static_cast<std::size_t>(n), 32700);
      demoRunner.addRinging(record.data(), n);
      for (std::int32_t j = 0; j < n; ++j) {
        const double theta = ((j / static_cast<double>(n)) * 10.0) * kPi;
        const double y = ((std::cos(theta) * 400.0) * static_cast<double>(n - j)) / n;
        ASSERT_EQ(record[j], static_cast<std::int16_t>(32700 + sampleOf(y)))
            << "n " << n << ", sample " << j;
      }
    }
  }
}

// Threads that keep asking for more terms than the cache holds, so that slots are refilled
// while others read: every record must still equal its formula.
TEST(DemoTermCache, ConcurrentGeneratorsGetExactRecords) {
  constexpr int kThreads = 8;
  constexpr int kPhases = 48;
  std::vector<Record> expected;
  for (int k = 0; k < kPhases; ++k) {
    expected.push_back(referenceDirty(k * 7.5, kRecordLength));
  }
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &expected, &wrong] {
      for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < kPhases; ++k) {
          const int phase = (k * 5 + t * 11 + round) % kPhases;
          if (generate(&DemoRunner::makeDirty, phase * 7.5, kRecordLength) != expected[phase]) {
            ++wrong[t];
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(wrong[t], 0) << "thread " << t;
  }
}

}  // namespace
