// The generators serve their cosine terms from a cache: whatever the cache holds, has evicted
// or is refilling for another thread, every record must equal the formulas computed afresh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "demo/DemoRunner.h"
#include "demo/TermCache.h"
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

// Terms made to test the compact slots: a period of count / 32 samples with `outliers` samples
// that break it (at spread-out indices, each off by a different amount), or, with outliers < 0,
// no period at all. parameters.phi selects the outlier count, parameters.factor the pattern.
std::int16_t madeSample(std::int32_t i, std::int32_t count, const TermParameters& p) {
  const auto outliers = static_cast<std::int32_t>(p.phi);
  const std::int32_t period = count / 32;
  if (outliers < 0) {
    return static_cast<std::int16_t>(i * 7 + static_cast<std::int32_t>(p.factor));
  }
  const auto base =
      static_cast<std::int16_t>((i % period) * 13 + static_cast<std::int32_t>(p.factor));
  const std::int32_t stride = outliers > 0 ? (count - period) / outliers : 1;
  const bool outlier =
      outliers > 0 && i >= period && (i - period) % stride == 0 && (i - period) / stride < outliers;
  return outlier ? static_cast<std::int16_t>(base + 1 + (i - period) / stride) : base;
}

void madeTerm(RawRecord record, const TermParameters& p, std::int32_t count, TermUse use) {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int16_t sample = madeSample(i, count, p);
    record[i] = use == TermUse::store ? sample : static_cast<std::int16_t>(record[i] + sample);
  }
}

// Periodic terms with no, a few and as many outliers as a slot keeps, one past that and one
// with no period, stored and added (with wrap-around), each asked for three times so the later
// requests come from the slot when the term was kept.
TEST(DemoTermCache, TermsBreakingTheirPeriodKeepEverySample) {
  for (double outliers : {0.0, 1.0, 5.0, 128.0, 129.0, -1.0}) {
    for (std::int32_t count : {kRecordLength, 4096, 300}) {
      const TermParameters parameters{outliers + 1000.0, outliers, 1.0};
      for (int request = 0; request < 3; ++request) {
        Record stored(static_cast<std::size_t>(count), 0);
        Record added(static_cast<std::size_t>(count), 32000);
        applyTerm(stored.data(), madeTerm, parameters, count, TermUse::store);
        applyTerm(added.data(), madeTerm, parameters, count, TermUse::add);
        for (std::int32_t i = 0; i < count; ++i) {
          const std::int16_t expected = madeSample(i, count, parameters);
          ASSERT_EQ(stored[i], expected) << "outliers " << outliers << ", count " << count
                                         << ", request " << request << ", sample " << i;
          ASSERT_EQ(added[i], static_cast<std::int16_t>(32000 + expected))
              << "outliers " << outliers << ", count " << count << ", request " << request
              << ", sample " << i;
        }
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
