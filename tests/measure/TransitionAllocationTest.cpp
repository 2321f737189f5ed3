// Allocation failures inside the pulse analysis: this test binary replaces the throwing scalar
// operator new (FailingNew.h) so that the k-th allocation from a chosen moment throws
// std::bad_alloc, for every k the analysis and its measurements reach. Each failure must come back
// as the result "out of memory" of the call that met it, never as an exception or a crash, and
// every other call must give what it gives without the failure. (The sanitizer build checks that
// nothing leaks on the way out.)
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "FailingNew.h"
#include "PulseRecords.h"
#include "measure/Transitions.h"

namespace {

using scopedsp::PulseAnalysis;
using scopedsp::Result;
using scopedsp::Statistics;

constexpr std::size_t kMeasurements = 27;

// The analysis of a record and every measurement of the table, kept without allocating
// anything outside the library.
struct MeasuredRun {
  std::optional<Result<PulseAnalysis>> analysis;
  std::array<std::optional<Result<Statistics>>, kMeasurements> measurements;
};

void runAll(const scopedsp::Record& record, MeasuredRun& run) {
  run.analysis.emplace(PulseAnalysis::analyze(record));
  if (!run.analysis->ok()) {
    return;
  }
  const PulseAnalysis& a = run.analysis->value();
  const auto table = scopedsp::measurementTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    run.measurements[i].emplace(table[i].betweenTwoRecords
                                    ? scopedsp::measureBetween(table[i].name, a, a)
                                    : a.measure(table[i].name));
  }
}

TEST(TransitionAllocationFailure, EveryFailureIsAnOutOfMemoryResult) {
  ASSERT_EQ(scopedsp::measurementTable().size(), kMeasurements);
  std::vector<double> samples =
      pulse_test::pulseTrain(20000, pulse_test::periodicPulses(300.0, 1000.0, 0.4, 19), 30.0);
  pulse_test::addNoise(samples, 0.002, 4);
  const scopedsp::Record record{samples, 1e-6, 0.0};

  MeasuredRun reference;
  runAll(record, reference);
  ASSERT_TRUE(reference.analysis->ok());
  for (const auto& m : reference.measurements) {
    ASSERT_TRUE(m->ok()) << m->reason();
  }

  long fired = 0;
  for (long k = 1;; ++k) {
    MeasuredRun run;
    failing_new::failNthAllocation(k);
    runAll(record, run);
    const bool failed = failing_new::disarm();
    if (!failed) {
      break;  // the run made fewer than k allocations
    }
    ++fired;
    if (!run.analysis->ok()) {
      EXPECT_EQ(run.analysis->reason(), "out of memory") << k;
      continue;
    }
    std::size_t outOfMemory = 0;
    for (std::size_t i = 0; i < kMeasurements; ++i) {
      const Result<Statistics>& m = *run.measurements[i];
      if (!m.ok()) {
        EXPECT_EQ(m.reason(), "out of memory") << k << " " << i;
        ++outOfMemory;
        continue;
      }
      EXPECT_EQ(m->occurrences, reference.measurements[i]->value().occurrences) << k << " " << i;
      EXPECT_EQ(m->value, reference.measurements[i]->value().value) << k << " " << i;
    }
    EXPECT_EQ(outOfMemory, 1u) << k;
  }
  // The analysis and its measurements allocate: the sweep met them.
  EXPECT_GT(fired, 30);
}

}  // namespace
