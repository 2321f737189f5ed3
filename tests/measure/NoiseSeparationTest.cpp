// Noise measured as noise: records whose two levels do not stand apart from their noise or
// their quantisation have no transitions and say why; records that do have every cycle; the
// levels are the flat parts' own values; records without flat states keep their timing and
// lose their shape measurements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "PulseRecords.h"
#include "measure/Transitions.h"

namespace {

using scopedsp::Polarity;
using scopedsp::PulseAnalysis;
using scopedsp::PulseOptions;
using scopedsp::Record;

PulseAnalysis analyzed(const std::vector<double>& samples, const PulseOptions& options = {},
                       std::string_view unit = "V") {
  auto analysis = PulseAnalysis::analyze(Record{samples, 1e-6, 0.0}, options, unit);
  EXPECT_TRUE(analysis.ok()) << analysis.reason();
  return std::move(analysis).value();
}

std::vector<double> gaussianNoise(std::size_t count, double sigma, unsigned seed) {
  std::vector<double> samples(count, 0.0);
  pulse_test::addNoise(samples, sigma, seed);
  return samples;
}

// The number after `label` in text, in units of its SI prefix ("4.7 mV" after "noise " is
// 4.7e-3).
double quantityAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  EXPECT_NE(at, std::string::npos) << text;
  char* end = nullptr;
  const double value = std::strtod(text.c_str() + at + label.size(), &end);
  const std::string rest(end);
  if (rest.rfind(" mV", 0) == 0) {
    return value * 1e-3;
  }
  if (rest.rfind(" µV", 0) == 0) {
    return value * 1e-6;
  }
  return value;
}

constexpr const char* kNoiseReason = "the record's two levels are not separated from its noise: ";

// Gaussian noise alone has no transitions; the reason gives the amplitude between its "levels"
// and the noise, which is the noise's own rms within 10 %.
TEST(NoiseSeparation, GaussianNoiseAloneHasNoTransitions) {
  const double sigma = 4.7e-3;
  const std::vector<double> noise = gaussianNoise(20000, sigma, 11);
  const PulseAnalysis analysis = analyzed(noise);
  EXPECT_TRUE(analysis.transitions().empty());
  const std::string& reason = analysis.noTransitionReason();
  ASSERT_EQ(reason.rfind(kNoiseReason, 0), 0u) << reason;
  EXPECT_NEAR(quantityAfter(reason, "noise "), sigma, 0.1 * sigma) << reason;
  EXPECT_NEAR(quantityAfter(reason, "amplitude "), analysis.stateLevels().amplitude,
              0.05 * analysis.stateLevels().amplitude)
      << reason;
  EXPECT_LT(analysis.stateLevels().amplitude, 12.0 * analysis.stateLevels().noise);
  for (const char* name :
       {"frequency", "rise_time", "overshoot", "positive_width", "settling_time", "cycle_mean"}) {
    EXPECT_EQ(analysis.measure(name).reason(), reason) << name;
  }
  // The record-wide figures stay.
  EXPECT_TRUE(analysis.acRms().ok());
  EXPECT_TRUE(analysis.amplitude().ok());
  EXPECT_EQ(scopedsp::phase(analysis, analysis).reason(), "the first record: " + reason);
}

// A flat line that toggles at random between two adjacent codes is quantisation: whatever the
// share of samples on the other code.
TEST(NoiseSeparation, AFlatLineTogglingBetweenAdjacentCodesHasNoTransitions) {
  std::mt19937_64 engine(5);
  for (const double share : {0.5, 0.1}) {
    std::bernoulli_distribution other(share);
    std::vector<double> samples(8192);
    for (double& x : samples) {
      x = other(engine) ? 9.2 : 9.6;
    }
    const PulseAnalysis analysis = analyzed(samples);
    EXPECT_TRUE(analysis.transitions().empty()) << share;
    EXPECT_EQ(analysis.noTransitionReason(),
              "the record's two levels are no more than two code steps apart (amplitude 400 mV, "
              "code step 400 mV): a flat line toggling between codes")
        << share;
  }
}

// A two-valued square wave holds each state for many samples: it is a signal, not a toggling
// code; so is a square wave of three codes' amplitude on a quantised record.
TEST(NoiseSeparation, CleanTwoValuedAndFewCodeSquaresAreSignals) {
  const std::vector<double> square =
      pulse_test::pulseTrain(4000, pulse_test::periodicPulses(100.0, 400.0, 0.5, 10), 0.0);
  EXPECT_EQ(analyzed(square).transitions().size(), 20u);
  std::vector<double> codes = square;
  for (double& x : codes) {
    x *= 3.0;  // codes 0 and 3: three code steps apart once the edges pass through 1 and 2
  }
  codes[1100] = 1.0;
  codes[1101] = 2.0;
  EXPECT_EQ(analyzed(codes).noTransitionReason(), "");
}

// A square wave whose amplitude is 20 times its noise: every cycle is found, and the noise is
// its own within 10 %.
TEST(NoiseSeparation, ASquareTwentyTimesItsNoiseHasEveryCycle) {
  const std::size_t cycles = 50;
  for (const unsigned seed : {1u, 2u, 3u}) {
    std::vector<double> samples =
        pulse_test::pulseTrain(20000, pulse_test::periodicPulses(100.3, 400.0, 0.5, cycles), 4.0);
    pulse_test::addNoise(samples, 1.0 / 20.0, seed);
    const PulseAnalysis analysis = analyzed(samples);
    EXPECT_TRUE(analysis.noTransitionReason().empty()) << analysis.noTransitionReason();
    EXPECT_TRUE(analysis.stateLevels().flatStates);
    EXPECT_NEAR(analysis.stateLevels().noise, 0.05, 0.005);
    EXPECT_EQ(analysis.transitions().size(), 2 * cycles) << seed;
    EXPECT_EQ(analysis.period()->count, cycles - 1);
    EXPECT_NEAR(analysis.period()->value, 400e-6, 400e-6 * 1e-3);
  }
}

// Where the reference levels lie closer than 3 times the noise, the search still runs between
// thresholds that far apart: slow noisy edges make one transition each, not a burst.
TEST(NoiseSeparation, HysteresisIsAtLeastThreeTimesTheNoise) {
  const std::size_t cycles = 20;
  std::vector<double> samples =
      pulse_test::pulseTrain(8000, pulse_test::periodicPulses(100.0, 400.0, 0.5, cycles), 60.0);
  pulse_test::addNoise(samples, 0.02, 9);
  PulseOptions options;
  options.levels = {48.0, 50.0, 52.0};  // 4 % of the amplitude apart: 2 times the noise
  const PulseAnalysis analysis = analyzed(samples, options);
  EXPECT_EQ(analysis.transitions().size(), 2 * cycles);
  // The plain search between the reference levels themselves chatters on these edges.
  const scopedsp::ReferenceValues& levels = analysis.referenceValues();
  std::size_t plain = 0;
  int state = 0;  // -1 low, 1 high
  for (const double x : samples) {
    const int now = x <= levels.proximal ? -1 : (x >= levels.distal ? 1 : state);
    plain += state != 0 && now != state ? 1 : 0;
    state = now;
  }
  EXPECT_GT(plain, 2 * cycles);
  for (const scopedsp::Transition& t : analysis.transitions()) {
    const bool rising = t.polarity == Polarity::rising;
    EXPECT_LE(rising ? t.proximalTime : t.distalTime, t.mesialTime);
    EXPECT_LE(t.mesialTime, rising ? t.distalTime : t.proximalTime);
  }
}

// Without flat states the levels are the extremes, the timing stays and the shape goes: a sine
// of 50 samples per period with noise of 1 % of its amplitude, and a clean one of 10 samples
// per period, give their frequency within 0.1 %.
TEST(NoiseSeparation, SinesKeepTheirFrequencyWithoutFlatStates) {
  struct Case {
    double samplesPerCycle;
    double noise;
  };
  for (const Case& c : {Case{50.0, 0.01}, Case{10.0, 0.0}, Case{10.0, 0.01}}) {
    std::vector<double> samples = pulse_test::sine(static_cast<std::size_t>(40 * c.samplesPerCycle),
                                                   c.samplesPerCycle, 0.37, 0.0);
    if (c.noise > 0.0) {
      pulse_test::addNoise(samples, c.noise, 4);
    }
    const PulseAnalysis analysis = analyzed(samples);
    SCOPED_TRACE(std::to_string(c.samplesPerCycle) + " samples per period, noise " +
                 std::to_string(c.noise));
    EXPECT_FALSE(analysis.stateLevels().flatStates);
    EXPECT_TRUE(analysis.stateLevels().fellBackToMinMax);
    const auto frequency = analysis.frequency();
    ASSERT_TRUE(frequency.ok()) << frequency.reason();
    const double truth = 1.0 / (c.samplesPerCycle * 1e-6);
    EXPECT_NEAR(frequency->value, truth, 1e-3 * truth);
    EXPECT_EQ(analysis.overshoot().reason(), "no flat states: the levels come from the extremes");
    EXPECT_TRUE(analysis.riseTime().ok());
    EXPECT_TRUE(analysis.positiveWidth().ok());
  }
}

// The levels are the flat parts' own values: a clean square has its exact high and low, no
// overshoot or preshoot and no noise, and a straight 10-sample edge measures 8 samples from
// 10 % to 90 % (its levels within rounding of the flat parts: an edge sample a rounding away
// from a state falls into that state's bin).
TEST(NoiseSeparation, LevelsOfACleanSquareAreExact) {
  for (const double ramp : {0.0, 10.0}) {
    std::vector<double> samples =
        pulse_test::pulseTrain(4000, pulse_test::periodicPulses(200.0, 1000.0, 0.3, 4), ramp);
    for (double& x : samples) {
      x = -0.7 + 3.3 * x;
    }
    const PulseAnalysis analysis = analyzed(samples);
    const double tolerance = ramp == 0.0 ? 0.0 : 1e-13;
    EXPECT_NEAR(analysis.stateLevels().low, -0.7, tolerance);
    EXPECT_NEAR(analysis.stateLevels().high, -0.7 + 3.3, tolerance);
    EXPECT_NEAR(analysis.overshoot()->max, 0.0, 1e3 * tolerance);
    EXPECT_NEAR(analysis.preshoot()->max, 0.0, 1e3 * tolerance);
    EXPECT_NEAR(analysis.stateLevels().noise, 0.0, tolerance);
    if (ramp > 0.0) {
      EXPECT_NEAR(analysis.riseTime()->value, 8e-6, 8e-6 * 1e-3);
      EXPECT_NEAR(analysis.fallTime()->value, 8e-6, 8e-6 * 1e-3);
    }
  }
}

// Periods that disagree by more than a fifth of their mean are measured with a warning.
TEST(NoiseSeparation, DisagreeingPeriodsCarryAWarning) {
  std::vector<pulse_test::Pulse> pulses;
  double rise = 100.0;
  for (const double period : {800.0, 1200.0, 800.0, 1200.0, 0.0}) {
    pulses.push_back({rise, rise + 300.0});
    rise += period;
  }
  const PulseAnalysis analysis = analyzed(pulse_test::pulseTrain(4600, pulses, 4.0));
  const std::string warning = "the periods disagree: from 800 µs to 1.20 ms";
  EXPECT_EQ(analysis.period()->warnings, std::vector<std::string>{warning});
  EXPECT_EQ(analysis.frequency()->warnings, std::vector<std::string>{warning});
  ASSERT_EQ(analysis.warnings().size(), 1u);
  EXPECT_EQ(analysis.warnings()[0], warning);
  // Periods within a fifth of each other carry none.
  const PulseAnalysis steady = analyzed(
      pulse_test::pulseTrain(4600, pulse_test::periodicPulses(100.0, 1000.0, 0.3, 4), 4.0));
  EXPECT_TRUE(steady.period()->warnings.empty());
  EXPECT_TRUE(steady.warnings().empty());
}

}  // namespace
