// Accuracy of the pulse analysis against known answers: crossings of straight edges, the mesial
// instant of sines, first- and second-order step responses, noisy and jittered square waves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <ostream>
#include <random>
#include <vector>

#include "PulseRecords.h"
#include "measure/Transitions.h"

namespace {

using scopedsp::Polarity;
using scopedsp::PulseAnalysis;
using scopedsp::PulseOptions;
using scopedsp::Record;
using scopedsp::ReferenceLevels;
using scopedsp::Statistics;
using scopedsp::Transition;

PulseAnalysis analyzed(const std::vector<double>& samples, double dt = 1.0, double t0 = 0.0,
                       const PulseOptions& options = {}) {
  auto analysis = PulseAnalysis::analyze(Record{samples, dt, t0}, options);
  EXPECT_TRUE(analysis.ok()) << analysis.reason();
  return std::move(analysis).value();
}

Statistics valueOf(const scopedsp::Result<Statistics>& result) {
  EXPECT_TRUE(result.ok()) << result.reason();
  return result.ok() ? result.value() : Statistics{};
}

// Straight edges: the interpolated crossing of level L on an edge from 0 to 1 over `ramp`
// samples centred on c lies at c + (L - 1/2) * ramp, for any level whose bracketing samples
// both lie on the edge (at least one sample from its corners).
struct RampCase {
  double ramp;
  double dt;
  double t0;
  ReferenceLevels levels;
};

class StraightEdges : public testing::TestWithParam<RampCase> {};

TEST_P(StraightEdges, CrossingsAreExact) {
  const RampCase& c = GetParam();
  const std::vector<pulse_test::Pulse> pulses{{100.37, 300.81}, {500.5, 712.0}};
  const std::vector<double> samples = pulse_test::pulseTrain(900, pulses, c.ramp);
  PulseOptions options;
  options.levels = c.levels;
  const PulseAnalysis analysis = analyzed(samples, c.dt, c.t0, options);
  const auto levels = analysis.referenceValues();
  const auto transitions = analysis.transitions();
  ASSERT_EQ(transitions.size(), 4u);
  for (std::size_t j = 0; j < transitions.size(); ++j) {
    const Transition& t = transitions[j];
    const bool rising = j % 2 == 0;
    EXPECT_EQ(t.polarity, rising ? Polarity::rising : Polarity::falling);
    const double centre = rising ? pulses[j / 2].rise : pulses[j / 2].fall;
    // Rising: value L at centre + (L - 1/2) ramp; falling: at centre - (L - 1/2) ramp.
    const double direction = rising ? 1.0 : -1.0;
    const auto instant = [&](double level) {
      return c.t0 + (centre + direction * (level - 0.5) * c.ramp) * c.dt;
    };
    const double tolerance = 1e-9 * c.dt;
    EXPECT_NEAR(t.proximalTime, instant(levels.proximal), tolerance) << j;
    EXPECT_NEAR(t.mesialTime, instant(levels.mesial), tolerance) << j;
    EXPECT_NEAR(t.distalTime, instant(levels.distal), tolerance) << j;
  }
}

INSTANTIATE_TEST_SUITE_P(RampsAndTimeBases, StraightEdges,
                         testing::Values(RampCase{10.0, 1.0, 0.0, {10, 50, 90}},
                                         RampCase{10.0, 1e-6, -2e-4, {20, 50, 80}},
                                         RampCase{37.5, 2.5e-9, 1e-3, {10, 50, 90}},
                                         RampCase{40.0, 1.0, 0.0, {5, 30, 95}},
                                         RampCase{64.0, 0.5, 10.0, {3, 50, 97}}));

// A sine with an even number K of samples per cycle: the sampled extremes are symmetric, so the
// mesial level is the sine's centre and the mesial instants are its zero crossings
// (i = m K - phase); linear interpolation misses them by less than 0.7 dt / K^2.
TEST(SineMesialInstant, WithinInterpolationBoundForEightToSixtyFourSamplesPerCycle) {
  const double dt = 1e-3;
  for (int k = 8; k <= 64; k += 2) {
    for (const double phase : {0.0, 0.13, 0.29, 0.5, 0.77}) {
      const auto K = static_cast<double>(k);
      const std::vector<double> samples =
          pulse_test::sine(static_cast<std::size_t>(20 * k), K, phase * K, 0.25);
      const PulseAnalysis analysis = analyzed(samples, dt);
      std::size_t rising = 0;
      for (const Transition& t : analysis.transitions()) {
        if (t.polarity != Polarity::rising) {
          continue;
        }
        ++rising;
        // The nearest rising zero crossing m K - phase K.
        const double position = t.mesialTime / dt;
        const double m = std::round((position + phase * K) / K);
        const double truth = (m * K - phase * K) * dt;
        EXPECT_LE(std::abs(t.mesialTime - truth), 0.7 * dt / (K * K))
            << "K " << k << " phase " << phase << " crossing " << m;
      }
      EXPECT_GE(rising, 19u) << "K " << k << " phase " << phase;
    }
  }
}

// First-order step: the 10-90 % rise time is ln 9 tau and the 20-80 % one ln 4 tau within 2 %;
// with the histogram's levels (the initial state exactly, the mean of the samples within the
// top bin for the final one) it is the time between the exponential's crossings of those
// levels. The settling time (2 % band) is that of the exponential too.
struct FirstOrderCase {
  bool falling;
  ReferenceLevels levels;
  double ideal;  // the rise time in units of tau for exact state levels
};

// How a case is shown in test lists: by its edge and levels, not by its bytes.
void PrintTo(const FirstOrderCase& c, std::ostream* out) {
  *out << (c.falling ? "falling " : "rising ") << c.levels.proximal << "-" << c.levels.distal;
}

class FirstOrderStep : public testing::TestWithParam<FirstOrderCase> {};

TEST_P(FirstOrderStep, TransitionDurationAndSettling) {
  const FirstOrderCase& c = GetParam();
  const double tau = 50.0;
  const double step = 200.3;
  const std::vector<double> samples = pulse_test::firstOrderStep(1400, step, tau, c.falling);
  PulseOptions options;
  options.levels = c.levels;
  const PulseAnalysis analysis = analyzed(samples, 1.0, 0.0, options);
  ASSERT_EQ(analysis.transitions().size(), 1u);
  const Statistics duration = valueOf(c.falling ? analysis.fallTime() : analysis.riseTime());
  EXPECT_EQ(duration.count, 1u);
  EXPECT_NEAR(duration.value, c.ideal * tau, 0.02 * c.ideal * tau);

  // The exponential's own crossings of the analysis' levels. The record spans 0 .. 1 - e^-24;
  // the initial state is exact, the final one within the top bin (1/100 wide) of it.
  const scopedsp::StateLevels& levels = analysis.stateLevels();
  EXPECT_EQ(c.falling ? levels.high : levels.low, c.falling ? 1.0 : 0.0);
  EXPECT_NEAR(c.falling ? levels.low : levels.high, c.falling ? 0.0 : 1.0, 0.01);
  const double amplitude = levels.amplitude;
  const auto level = [&](double percent) { return levels.low + percent / 100.0 * amplitude; };
  // Time after the step at which the record reaches x: 1 - e^{-t/tau} rising, e^{-t/tau}
  // falling.
  const auto timeAt = [tau, &c](double x) { return -tau * std::log(c.falling ? x : 1.0 - x); };
  const double toProximal = timeAt(level(c.levels.proximal));
  const double toDistal = timeAt(level(c.levels.distal));
  const double expected = std::abs(toDistal - toProximal);
  EXPECT_NEAR(duration.value, expected, 1e-3 * expected);

  // Settling into +-2 % of amplitude around the final state, from the mesial instant.
  const double bandEdge =
      c.falling ? levels.low + 0.02 * amplitude : levels.high - 0.02 * amplitude;
  const double entered = timeAt(bandEdge);
  const double fromMesial = timeAt(level(c.levels.mesial));
  const Statistics settling = valueOf(analysis.settlingTime());
  EXPECT_NEAR(settling.value, entered - fromMesial, 1e-3 * (entered - fromMesial));
}

INSTANTIATE_TEST_SUITE_P(TenNinetyAndTwentyEighty, FirstOrderStep,
                         testing::Values(FirstOrderCase{false, {10, 50, 90}, std::log(9.0)},
                                         FirstOrderCase{true, {10, 50, 90}, std::log(9.0)},
                                         FirstOrderCase{false, {20, 50, 80}, std::log(4.0)},
                                         FirstOrderCase{true, {20, 50, 80}, std::log(4.0)}));

// Second-order step with zeta = 0.4: overshoot e^(-zeta pi / sqrt(1 - zeta^2)) = 25.4 % within
// one percentage point, the first dip back below the final value e^(-2 zeta pi / sqrt(1 -
// zeta^2)) = 6.5 % as undershoot, and the settling time where the analytic response last
// leaves the 2 % band.
TEST(SecondOrderStep, OvershootUndershootAndSettling) {
  const double zeta = 0.4;
  const double omega = 2.0 * pulse_test::kPi / 100.0;
  const double step = 150.6;
  const std::vector<double> samples = pulse_test::secondOrderStep(2500, step, zeta, omega);
  const PulseAnalysis analysis = analyzed(samples);
  ASSERT_EQ(analysis.transitions().size(), 1u);
  const double root = std::sqrt(1.0 - zeta * zeta);
  const double overshoot = 100.0 * std::exp(-zeta * pulse_test::kPi / root);
  ASSERT_NEAR(overshoot, 25.4, 0.05);
  EXPECT_NEAR(valueOf(analysis.overshoot()).value, overshoot, 1.0);
  EXPECT_NEAR(valueOf(analysis.undershoot()).value,
              100.0 * std::exp(-2.0 * zeta * pulse_test::kPi / root), 1.0);
  // The flat baseline at 0 lies half a bin below the low level (the centre of its bin): that
  // is all the preshoot there is.
  const auto& levels = analysis.stateLevels();
  EXPECT_NEAR(valueOf(analysis.preshoot()).value, 100.0 * levels.low / levels.amplitude, 1e-9);

  // The last instant the analytic response lies outside the band around the analysis' high
  // level, found on a fine grid.
  const double band = 0.02 * levels.amplitude;
  double lastOutside = 0.0;
  for (double t = 0.0; t < 2000.0; t += 1e-3) {
    if (std::abs(pulse_test::secondOrderResponse(t, zeta, omega) - levels.high) > band) {
      lastOutside = t;
    }
  }
  const double mesial = analysis.transitions()[0].mesialTime - step;
  EXPECT_NEAR(valueOf(analysis.settlingTime()).value, lastOutside - mesial, 0.05);
}

// A square wave with noise of 5 % of its amplitude: exactly its number of transitions and
// cycles, and the duty cycle within 0.5 percentage points.
TEST(NoisySquareWave, ExactCycleCountAndDuty) {
  for (const double duty : {0.3, 0.5, 0.82}) {
    const double period = 1000.37;
    const std::size_t cycles = 40;
    std::vector<double> samples =
        pulse_test::pulseTrain(41000, pulse_test::periodicPulses(250.2, period, duty, cycles), 0.0);
    pulse_test::addNoise(samples, 0.05, 7);
    const PulseAnalysis analysis = analyzed(samples);
    EXPECT_EQ(analysis.transitions().size(), 2 * cycles) << duty;
    const Statistics periods = valueOf(analysis.period());
    EXPECT_EQ(periods.count, cycles - 1) << duty;
    EXPECT_NEAR(periods.value, period, 1.0) << duty;
    EXPECT_NEAR(valueOf(analysis.positiveDuty()).value, 100.0 * duty, 0.5) << duty;
    EXPECT_NEAR(valueOf(analysis.negativeDuty()).value, 100.0 * (1.0 - duty), 0.5) << duty;
    EXPECT_EQ(valueOf(analysis.positiveWidth()).count, cycles) << duty;
  }
}

// A square wave whose periods vary with a known standard deviation: the period statistics give
// it within 10 %, each period is the generated one, and frequency reads 1 / mean period.
TEST(JitteredSquareWave, PeriodStatisticsGiveTheJitter) {
  const double nominal = 400.0;
  const double jitter = 3.0;
  std::mt19937_64 engine(11);
  std::normal_distribution<double> normal(0.0, jitter);
  std::vector<pulse_test::Pulse> pulses;
  std::vector<double> generated;
  double rise = 100.0;
  for (int k = 0; k < 500; ++k) {
    pulses.push_back({rise, rise + 0.4 * nominal});
    const double next = nominal + normal(engine);
    generated.push_back(next);
    rise += next;
  }
  generated.pop_back();  // the last pulse starts no period
  const std::vector<double> samples =
      pulse_test::pulseTrain(static_cast<std::size_t>(rise), pulses, 6.0);
  const double dt = 1e-6;
  const PulseAnalysis analysis = analyzed(samples, dt);
  const Statistics periods = valueOf(analysis.period());
  ASSERT_EQ(periods.count, generated.size());
  for (std::size_t k = 0; k < generated.size(); ++k) {
    ASSERT_NEAR(periods.occurrences[k], generated[k] * dt, 1e-9 * dt) << k;
  }
  EXPECT_NEAR(periods.stddev, jitter * dt, 0.1 * jitter * dt);
  const Statistics frequency = valueOf(analysis.frequency());
  EXPECT_DOUBLE_EQ(frequency.value, 1.0 / periods.mean);
  EXPECT_EQ(frequency.count, periods.count);
  for (std::size_t k = 0; k < periods.count; ++k) {
    EXPECT_DOUBLE_EQ(frequency.occurrences[k], 1.0 / periods.occurrences[k]);
  }
  EXPECT_GE(frequency.max, frequency.value);
  EXPECT_LE(frequency.min, frequency.value);
}

}  // namespace
