// Phase and delay between two records: known shifts of a pulse wave, the wrap to (-180, 180],
// a crossing missing at an end of the record, and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "PulseRecords.h"
#include "measure/Transitions.h"

namespace {

using scopedsp::PulseAnalysis;
using scopedsp::Record;

PulseAnalysis analyzed(const std::vector<double>& samples, double dt, double t0) {
  auto analysis = PulseAnalysis::analyze(Record{samples, dt, t0});
  EXPECT_TRUE(analysis.ok()) << analysis.reason();
  return std::move(analysis).value();
}

// A wave with period 500 samples shifted by `shift` periods: the second record lags by the
// shift wrapped to (-1/2, 1/2] of a period, for every rising edge of the first, even where the
// second's matching edge falls outside its record.
TEST(PhaseAndDelay, KnownShiftsWrappedToHalfAPeriod) {
  struct Case {
    double shift;  // periods
    double phase;  // degrees
  };
  const double period = 500.0;
  const double dt = 1e-5;
  const std::vector<double> first =
      pulse_test::pulseTrain(6000, pulse_test::periodicPulses(100.0, period, 0.4, 12), 10.0);
  const PulseAnalysis a = analyzed(first, dt, 0.0);
  for (const Case& c :
       {Case{0.0, 0.0}, Case{0.1, 36.0}, Case{-0.3, -108.0}, Case{0.25, 90.0}, Case{0.9, -36.0},
        Case{-0.8, 72.0}, Case{0.49, 176.4}, Case{-0.51, 176.4}, Case{1.3, 108.0}}) {
    const std::vector<double> second = pulse_test::pulseTrain(
        6000, pulse_test::periodicPulses(100.0 + c.shift * period - 2 * period, period, 0.4, 16),
        10.0);
    const PulseAnalysis b = analyzed(second, dt, 0.0);
    const auto phase = scopedsp::phase(a, b);
    const auto delay = scopedsp::delay(a, b);
    ASSERT_TRUE(phase.ok()) << phase.reason();
    ASSERT_TRUE(delay.ok()) << delay.reason();
    EXPECT_EQ(phase->count, 12u) << c.shift;
    EXPECT_EQ(delay->count, 12u) << c.shift;
    for (std::size_t k = 0; k < phase->count; ++k) {
      EXPECT_NEAR(phase->occurrences[k], c.phase, 1e-6) << c.shift << " edge " << k;
      EXPECT_GT(phase->occurrences[k], -180.0);
      EXPECT_LE(phase->occurrences[k], 180.0);
      EXPECT_NEAR(delay->occurrences[k], phase->occurrences[k] / 360.0 * period * dt, 1e-15);
    }
    EXPECT_NEAR(delay->value, c.phase / 360.0 * period * dt, 1e-12) << c.shift;
    // By name, the same.
    EXPECT_EQ(scopedsp::measureBetween("phase", a, b)->occurrences, phase->occurrences);
    EXPECT_EQ(scopedsp::measureBetween("delay", a, b)->occurrences, delay->occurrences);
  }
}

// Records with different time bases: instants are compared in record time.
// Half a period apart, the phase sits on the wrap: over many time bases and start times, with
// the rounding of each, every occurrence stays inside (-180, 180] and its delay inside half a
// period.
TEST(PhaseAndDelay, HalfAPeriodStaysInsideTheWrap) {
  const double period = 40.0;
  const std::vector<double> first =
      pulse_test::pulseTrain(400, pulse_test::periodicPulses(5.0, period, 0.5, 9), 0.0);
  const std::vector<double> second =
      pulse_test::pulseTrain(400, pulse_test::periodicPulses(25.0, period, 0.5, 9), 0.0);
  for (int k = 1; k <= 300; ++k) {
    for (const double t0 : {0.0, 1e-7, -3.3e-6, 0.5}) {
      const double dt = k * 1e-9;
      const PulseAnalysis a = analyzed(first, dt, t0);
      const PulseAnalysis b = analyzed(second, dt, t0);
      const auto phase = scopedsp::phase(a, b);
      const auto delay = scopedsp::delay(a, b);
      ASSERT_TRUE(phase.ok() && delay.ok()) << phase.reason();
      for (std::size_t i = 0; i < phase->count; ++i) {
        ASSERT_GT(phase->occurrences[i], -180.0) << "dt " << dt << ", t0 " << t0;
        ASSERT_LE(phase->occurrences[i], 180.0) << "dt " << dt << ", t0 " << t0;
        ASSERT_NEAR(std::fabs(phase->occurrences[i]), 180.0, 1e-6);
        ASSERT_LE(std::fabs(delay->occurrences[i]), period / 2.0 * dt * (1.0 + 1e-6));
      }
    }
  }
}

TEST(PhaseAndDelay, RecordsWithTheirOwnStartTimes) {
  const double dt = 1e-6;
  const std::vector<double> samples =
      pulse_test::pulseTrain(4000, pulse_test::periodicPulses(150.0, 1000.0, 0.5, 4), 20.0);
  const PulseAnalysis a = analyzed(samples, dt, 0.0);
  // The same samples starting 120 samples later in record time lag by 120 / 1000 of a period.
  const PulseAnalysis b = analyzed(samples, dt, 120 * dt);
  EXPECT_NEAR(scopedsp::phase(a, b)->value, 43.2, 1e-6);
  EXPECT_NEAR(scopedsp::delay(a, b)->value, 120 * dt, 1e-12);
  EXPECT_NEAR(scopedsp::phase(b, a)->value, -43.2, 1e-6);
}

TEST(PhaseAndDelay, FailWhenThePeriodOrTheSecondEdgesAreMissing) {
  const std::vector<double> wave =
      pulse_test::pulseTrain(3000, pulse_test::periodicPulses(100.0, 1000.0, 0.5, 3), 10.0);
  const std::vector<double> oneEdge = pulse_test::firstOrderStep(3000, 500.0, 10.0, false);
  const std::vector<double> onlyFalling = pulse_test::firstOrderStep(3000, 500.0, 10.0, true);
  const PulseAnalysis periodic = analyzed(wave, 1.0, 0.0);
  const PulseAnalysis single = analyzed(oneEdge, 1.0, 0.0);
  const PulseAnalysis falling = analyzed(onlyFalling, 1.0, 0.0);
  for (const auto& measure : {scopedsp::phase, scopedsp::delay}) {
    EXPECT_EQ(measure(single, periodic).reason(),
              "fewer than two rising transitions in the first record");
    EXPECT_EQ(measure(periodic, falling).reason(), "no rising transition in the second record");
    EXPECT_TRUE(measure(periodic, single).ok());
  }
}

}  // namespace
