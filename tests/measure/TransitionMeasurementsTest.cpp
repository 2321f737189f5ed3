// The measurements of one record on small fixtures whose answers are known: state levels by
// each method, the regions around transitions, widths, duties and cycle values, gating, and the
// table of names and units.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PulseRecords.h"
#include "measure/Transitions.h"

namespace {

using scopedsp::Gate;
using scopedsp::Polarity;
using scopedsp::PulseAnalysis;
using scopedsp::PulseOptions;
using scopedsp::Record;
using scopedsp::StateLevelMethod;
using scopedsp::Statistics;

PulseAnalysis analyzed(const std::vector<double>& samples, const PulseOptions& options = {},
                       double dt = 1.0, double t0 = 0.0) {
  auto analysis = PulseAnalysis::analyze(Record{samples, dt, t0}, options);
  EXPECT_TRUE(analysis.ok()) << analysis.reason();
  return std::move(analysis).value();
}

Statistics valueOf(const scopedsp::Result<Statistics>& result) {
  EXPECT_TRUE(result.ok()) << result.reason();
  return result.ok() ? result.value() : Statistics{};
}

std::vector<double> runs(const std::vector<std::pair<std::size_t, double>>& parts) {
  std::vector<double> samples;
  for (const auto& [count, value] : parts) {
    samples.insert(samples.end(), count, value);
  }
  return samples;
}

// Levels 0 and 1 with one spike to 5: the upper half (2.5 .. 5) holds the spike alone, so the
// modes are exactly 0 (the tallest bin of the lower half, 2000 zeros against 1999 ones) and the
// spike; the mean of each half moves a little, the extremes take the spike.
TEST(StateLevels, OneSpikeMovesTheExtremesOnly) {
  std::vector<double> samples = pulse_test::pulseTrain(4000, {{1000, 3000}}, 0.0);
  samples[2000] = 5.0;
  struct Case {
    StateLevelMethod method;
    double high;
    double low;
    double tolerance;
  };
  // The lower half holds both levels and its mean is the mean of 2000 zeros and 1999 ones.
  for (const Case& c : {Case{StateLevelMethod::histogramMode, 5.0, 0.0, 0.0},
                        Case{StateLevelMethod::histogramMean, 5.0, 1999.0 / 3999.0, 1e-12},
                        Case{StateLevelMethod::minMax, 5.0, 0.0, 0.0}}) {
    PulseOptions options;
    options.stateLevels = c.method;
    const PulseAnalysis analysis = analyzed(samples, options);
    EXPECT_NEAR(analysis.stateLevels().high, c.high, c.tolerance);
    EXPECT_NEAR(analysis.stateLevels().low, c.low, c.tolerance);
  }
}

TEST(StateLevels, ModesOfANoisyTwoLevelRecord) {
  // 0.2 and 1.4 with noise of 0.01 rms, a few spikes far out: each level is the mean of the
  // samples of its mode region (some 7,000 of them, symmetric about the level), so within a few
  // standard errors (0.01 / sqrt(7000) = 1.2e-4) of the truth; the noise is estimated from the
  // spread about the levels.
  std::vector<double> samples = pulse_test::pulseTrain(20000, {{5000, 15000}}, 0.0);
  for (double& x : samples) {
    x = 0.2 + 1.2 * x;
  }
  pulse_test::addNoise(samples, 0.01, 3);
  samples[100] = -0.5;
  samples[12000] = 2.0;
  const PulseAnalysis analysis = analyzed(samples);
  const auto& levels = analysis.stateLevels();
  const double bin = (2.0 - -0.5) / 100.0;
  EXPECT_EQ(levels.method, StateLevelMethod::histogramMode);
  EXPECT_FALSE(levels.fellBackToMinMax);
  EXPECT_TRUE(levels.note.empty());
  EXPECT_NEAR(levels.low, 0.2, 5e-4);
  EXPECT_NEAR(levels.high, 1.4, 5e-4);
  EXPECT_DOUBLE_EQ(levels.amplitude, levels.high - levels.low);
  EXPECT_TRUE(levels.flatStates);
  EXPECT_NEAR(levels.noise, 0.01, 5e-4);
  // The levels are not bin centres min + (k + 1/2) bin.
  const double k = (levels.low - -0.5) / bin - 0.5;
  EXPECT_GT(std::abs(k - std::round(k)), 1e-3);
  // The reference levels are percent of amplitude above low.
  const auto& refs = analysis.referenceValues();
  EXPECT_DOUBLE_EQ(refs.proximal, levels.low + 0.1 * levels.amplitude);
  EXPECT_DOUBLE_EQ(refs.mesial, levels.low + 0.5 * levels.amplitude);
  EXPECT_DOUBLE_EQ(refs.distal, levels.low + 0.9 * levels.amplitude);
}

// A triangle wave fills its bins evenly: no flat states, so the levels fall back to the
// extremes and say so, and the shape measurements are undefined.
TEST(StateLevels, TriangleFallsBackToMinMaxAndSaysSo) {
  std::vector<double> samples;
  for (int i = 0; i < 4000; ++i) {
    const int phase = i % 400;
    samples.push_back(phase < 200 ? phase : 400 - phase);
  }
  const PulseAnalysis analysis = analyzed(samples);
  const auto& levels = analysis.stateLevels();
  EXPECT_TRUE(levels.fellBackToMinMax);
  EXPECT_EQ(levels.method, StateLevelMethod::minMax);
  EXPECT_EQ(levels.high, 200.0);
  EXPECT_EQ(levels.low, 0.0);
  EXPECT_EQ(levels.note, "no flat states: the levels come from the extremes");
  EXPECT_FALSE(levels.flatStates);
  // Every slope is a transition: ten up, ten down; the period is measured.
  EXPECT_EQ(analysis.transitions().size(), 20u);
  EXPECT_DOUBLE_EQ(analysis.period()->value, 400.0);
  for (const char* name : {"overshoot", "undershoot", "preshoot", "settling_time"}) {
    EXPECT_EQ(analysis.measure(name).reason(), levels.note) << name;
  }
  ASSERT_EQ(analysis.warnings().size(), 1u);
  EXPECT_EQ(analysis.warnings()[0], levels.note);
  EXPECT_EQ(analysis.high()->warnings, std::vector<std::string>{levels.note});
}

// Aberrations around a pulse from 0 to 1 (and back) with known excursions:
//   before the rise: a dip to -0.1 (preshoot of the rise);
//   after the rise: 1.2 then 0.9 (overshoot, then undershoot back across high);
//   before the fall: a bump to 1.05;
//   after the fall: -0.15 then 0.05 (overshoot below low, then undershoot above it).
// Each excursion is measured against the analysis' own levels (centres of the modal bins).
TEST(Aberrations, EachComesFromItsRegionWithItsSign) {
  const std::vector<double> samples = runs({{200, 0.0},
                                            {1, -0.1},
                                            {20, 0.0},
                                            {1, 0.5},
                                            {1, 1.2},
                                            {1, 0.9},
                                            {200, 1.0},
                                            {1, 1.05},
                                            {20, 1.0},
                                            {1, 0.5},
                                            {1, -0.15},
                                            {1, 0.05},
                                            {200, 0.0}});
  const PulseAnalysis analysis = analyzed(samples);
  const auto& levels = analysis.stateLevels();
  ASSERT_EQ(analysis.transitions().size(), 2u);
  const double percent = 100.0 / levels.amplitude;
  const Statistics overshoot = valueOf(analysis.overshoot());
  const Statistics undershoot = valueOf(analysis.undershoot());
  const Statistics preshoot = valueOf(analysis.preshoot());
  ASSERT_EQ(overshoot.count, 2u);
  EXPECT_NEAR(overshoot.occurrences[0], (1.2 - levels.high) * percent, 1e-9);
  EXPECT_NEAR(overshoot.occurrences[1], (levels.low - -0.15) * percent, 1e-9);
  EXPECT_NEAR(undershoot.occurrences[0], (levels.high - 0.9) * percent, 1e-9);
  EXPECT_NEAR(undershoot.occurrences[1], (0.05 - levels.low) * percent, 1e-9);
  EXPECT_NEAR(preshoot.occurrences[0], (levels.low - -0.1) * percent, 1e-9);
  // The fall's pre-transition region starts where the rise ended, so it holds the rise's
  // overshoot as well as the bump: the larger excursion above high is the overshoot's.
  EXPECT_NEAR(preshoot.occurrences[1], (1.2 - levels.high) * percent, 1e-9);
  EXPECT_NEAR(overshoot.mean, (overshoot.occurrences[0] + overshoot.occurrences[1]) / 2, 1e-12);
}

// The departure into the next transition is no undershoot: trapezoid pulses (slow straight
// edges, wide flat tops) have none, whatever their edges.
TEST(Aberrations, CleanTrapezoidHasNoUndershoot) {
  const std::vector<double> samples =
      pulse_test::pulseTrain(3000, pulse_test::periodicPulses(200.0, 1000.0, 0.5, 3), 40.0);
  const PulseAnalysis analysis = analyzed(samples);
  const Statistics undershoot = valueOf(analysis.undershoot());
  EXPECT_EQ(undershoot.count, analysis.transitions().size());
  EXPECT_EQ(undershoot.max, 0.0);
}

// A two-level wave with whole-sample edges (1 for 300 of every 1000 samples, starting low):
// every mesial instant lies half a sample before the first sample of the new state, so widths,
// periods and duties are exact, and each cycle holds exactly 300 samples at 1.
TEST(Cycles, WidthsDutiesAndCycleValuesOfATwoLevelWave) {
  const std::vector<double> samples =
      pulse_test::pulseTrain(10000, pulse_test::periodicPulses(700.0, 1000.0, 0.3, 10), 0.0);
  const double dt = 2e-6;
  for (const Polarity polarity : {Polarity::rising, Polarity::falling}) {
    PulseOptions options;
    options.periodPolarity = polarity;
    const PulseAnalysis analysis = analyzed(samples, options, dt, -1e-3);
    const Statistics period = valueOf(analysis.period());
    // Rising edges at 700 + 1000 k (10 of them), falling at 1000 + 1000 k (9 inside).
    EXPECT_EQ(period.count, polarity == Polarity::rising ? 9u : 8u);
    EXPECT_NEAR(period.min, 1000 * dt, 1e-12);
    EXPECT_NEAR(period.max, 1000 * dt, 1e-12);
    EXPECT_NEAR(valueOf(analysis.frequency()).value, 1.0 / (1000 * dt), 1e-6);
    const Statistics positive = valueOf(analysis.positiveWidth());
    const Statistics negative = valueOf(analysis.negativeWidth());
    EXPECT_EQ(positive.count, 9u);  // the tenth pulse runs to the end of the record
    EXPECT_EQ(negative.count, 9u);
    EXPECT_NEAR(positive.mean, 300 * dt, 1e-12);
    EXPECT_NEAR(negative.mean, 700 * dt, 1e-12);
    const Statistics up = valueOf(analysis.positiveDuty());
    const Statistics down = valueOf(analysis.negativeDuty());
    ASSERT_EQ(up.count, period.count);
    for (std::size_t k = 0; k < up.count; ++k) {
      EXPECT_NEAR(up.occurrences[k], 30.0, 1e-9);
      EXPECT_NEAR(up.occurrences[k] + down.occurrences[k], 100.0, 1e-9);
    }
    const Statistics mean = valueOf(analysis.cycleMean());
    const Statistics rms = valueOf(analysis.cycleRms());
    ASSERT_EQ(mean.count, period.count);
    EXPECT_DOUBLE_EQ(mean.min, 0.3);
    EXPECT_DOUBLE_EQ(mean.max, 0.3);
    EXPECT_DOUBLE_EQ(rms.min, std::sqrt(0.3));
    EXPECT_DOUBLE_EQ(rms.max, std::sqrt(0.3));
  }
}

// Record-wide values against plain sums over the samples.
TEST(RecordWide, AgainstDirectSums) {
  std::vector<double> samples = pulse_test::sine(4099, 97.3, 0.4, 0.3);
  pulse_test::addNoise(samples, 0.1, 5);
  const PulseAnalysis analysis = analyzed(samples);
  double sum = 0.0;
  double squares = 0.0;
  double lowest = samples[0];
  double highest = samples[0];
  for (const double x : samples) {
    sum += x;
    squares += x * x;
    lowest = std::min(lowest, x);
    highest = std::max(highest, x);
  }
  const double n = static_cast<double>(samples.size());
  const double mean = sum / n;
  double deviations = 0.0;
  for (const double x : samples) {
    deviations += (x - mean) * (x - mean);
  }
  EXPECT_EQ(valueOf(analysis.maximum()).value, highest);
  EXPECT_EQ(valueOf(analysis.minimum()).value, lowest);
  EXPECT_EQ(valueOf(analysis.peakToPeak()).value, highest - lowest);
  EXPECT_NEAR(valueOf(analysis.mean()).value, mean, 1e-12);
  EXPECT_NEAR(valueOf(analysis.rms()).value, std::sqrt(squares / n), 1e-12);
  EXPECT_NEAR(valueOf(analysis.acRms()).value, std::sqrt(deviations / n), 1e-12);
  const Statistics one = valueOf(analysis.rms());
  EXPECT_EQ(one.count, 1u);
  EXPECT_EQ(one.occurrences.size(), 1u);
  EXPECT_EQ(one.stddev, 0.0);
}

// Statistics of a per-transition measurement are those of its occurrences.
TEST(Statistics, MeanMinMaxAndSampleStandardDeviationOfTheOccurrences) {
  std::vector<pulse_test::Pulse> pulses;
  const std::vector<double> widths{100.0, 130.0, 90.0, 160.0, 120.0};
  double rise = 100.0;
  for (const double width : widths) {
    pulses.push_back({rise, rise + width});
    rise += 400.0;
  }
  const std::vector<double> samples = pulse_test::pulseTrain(2200, pulses, 8.0);
  const Statistics positive = valueOf(analyzed(samples).positiveWidth());
  ASSERT_EQ(positive.count, widths.size());
  ASSERT_EQ(positive.occurrences.size(), widths.size());
  for (std::size_t k = 0; k < widths.size(); ++k) {
    EXPECT_NEAR(positive.occurrences[k], widths[k], 1e-9);
  }
  // mean 120, deviations -20 10 -30 40 0: sum of squares 3000, over 4.
  EXPECT_NEAR(positive.mean, 120.0, 1e-9);
  EXPECT_NEAR(positive.value, 120.0, 1e-9);
  EXPECT_NEAR(positive.min, 90.0, 1e-9);
  EXPECT_NEAR(positive.max, 160.0, 1e-9);
  EXPECT_NEAR(positive.stddev, std::sqrt(3000.0 / 4.0), 1e-9);
}

// Gating: a gate over samples first .. end - 1 gives what the same samples give as a record of
// their own that starts at their time, and only transitions wholly inside.
TEST(Gating, SameAsTheGatedSamplesAlone) {
  std::vector<double> samples =
      pulse_test::pulseTrain(8000, pulse_test::periodicPulses(300.0, 1000.0, 0.4, 8), 12.0);
  pulse_test::addNoise(samples, 0.02, 9);
  const double dt = 1e-6;
  const double t0 = 5e-3;
  const Record whole{samples, dt, t0};
  for (const auto& [first, end] : std::vector<std::pair<std::size_t, std::size_t>>{
           {0, 8000}, {1000, 5000}, {1290, 5710}, {2405, 2900}, {3000, 8000}}) {
    PulseOptions options;
    options.gate = Gate::ofSamples(whole, first, end);
    const PulseAnalysis gated = analyzed(samples, options, dt, t0);
    EXPECT_EQ(gated.firstSample(), first);
    EXPECT_EQ(gated.endSample(), end);
    EXPECT_EQ(gated.startTime(), t0);
    EXPECT_EQ(gated.sampleInterval(), dt);
    const std::vector<double> part(samples.begin() + static_cast<std::ptrdiff_t>(first),
                                   samples.begin() + static_cast<std::ptrdiff_t>(end));
    const PulseAnalysis alone = analyzed(part, {}, dt, t0 + static_cast<double>(first) * dt);
    ASSERT_EQ(gated.transitions().size(), alone.transitions().size()) << first;
    for (std::size_t j = 0; j < gated.transitions().size(); ++j) {
      const auto& a = gated.transitions()[j];
      const auto& b = alone.transitions()[j];
      EXPECT_EQ(a.startSample, b.startSample + first);
      EXPECT_EQ(a.endSample, b.endSample + first);
      EXPECT_GE(a.startSample, first);
      EXPECT_LT(a.endSample, end);
      EXPECT_NEAR(a.mesialTime, b.mesialTime, 1e-15);
    }
    for (const auto& info : scopedsp::measurementTable()) {
      if (info.betweenTwoRecords) {
        continue;
      }
      const auto x = gated.measure(info.name);
      const auto y = alone.measure(info.name);
      ASSERT_EQ(x.ok(), y.ok()) << info.name << " " << first;
      if (x.ok()) {
        EXPECT_EQ(x->count, y->count) << info.name;
        EXPECT_NEAR(x->value, y->value, 1e-9 * std::max(1.0, std::abs(y->value))) << info.name;
      } else {
        EXPECT_EQ(x.reason(), y.reason());
      }
    }
  }
}

// The contract's names, in order, each with its unit, and each reachable by name.
TEST(MeasurementTable, NamesUnitsAndLookup) {
  using scopedsp::MeasurementUnit;
  const std::vector<std::pair<std::string_view, MeasurementUnit>> expected{
      {"maximum", MeasurementUnit::signal},
      {"minimum", MeasurementUnit::signal},
      {"peak_to_peak", MeasurementUnit::signal},
      {"mean", MeasurementUnit::signal},
      {"rms", MeasurementUnit::signal},
      {"ac_rms", MeasurementUnit::signal},
      {"high", MeasurementUnit::signal},
      {"low", MeasurementUnit::signal},
      {"amplitude", MeasurementUnit::signal},
      {"period", MeasurementUnit::seconds},
      {"frequency", MeasurementUnit::hertz},
      {"rise_time", MeasurementUnit::seconds},
      {"fall_time", MeasurementUnit::seconds},
      {"rise_slew_rate", MeasurementUnit::signalPerSecond},
      {"fall_slew_rate", MeasurementUnit::signalPerSecond},
      {"positive_width", MeasurementUnit::seconds},
      {"negative_width", MeasurementUnit::seconds},
      {"positive_duty", MeasurementUnit::percent},
      {"negative_duty", MeasurementUnit::percent},
      {"overshoot", MeasurementUnit::percent},
      {"undershoot", MeasurementUnit::percent},
      {"preshoot", MeasurementUnit::percent},
      {"settling_time", MeasurementUnit::seconds},
      {"cycle_mean", MeasurementUnit::signal},
      {"cycle_rms", MeasurementUnit::signal},
      {"delay", MeasurementUnit::seconds},
      {"phase", MeasurementUnit::degrees},
  };
  const auto table = scopedsp::measurementTable();
  ASSERT_EQ(table.size(), expected.size());
  const std::vector<double> samples =
      pulse_test::pulseTrain(5000, pulse_test::periodicPulses(300.0, 1000.0, 0.4, 5), 30.0);
  const PulseAnalysis analysis = analyzed(samples);
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].name, expected[i].first);
    EXPECT_EQ(table[i].unit, expected[i].second) << table[i].name;
    EXPECT_EQ(table[i].betweenTwoRecords, table[i].name == "delay" || table[i].name == "phase");
    const auto result = table[i].betweenTwoRecords
                            ? scopedsp::measureBetween(table[i].name, analysis, analysis)
                            : analysis.measure(table[i].name);
    EXPECT_TRUE(result.ok()) << table[i].name << ": " << result.reason();
  }
  // The named lookup gives the accessor's result.
  EXPECT_EQ(analysis.measure("rise_time")->occurrences, analysis.riseTime()->occurrences);
  EXPECT_EQ(analysis.measure("negative_duty")->occurrences, analysis.negativeDuty()->occurrences);
}

TEST(MeasurementTable, UnitSymbols) {
  using scopedsp::MeasurementUnit;
  using scopedsp::unitSymbol;
  const std::vector<std::tuple<MeasurementUnit, std::string_view, std::string>> cases{
      {MeasurementUnit::signal, "V", "V"},
      {MeasurementUnit::signal, "", ""},
      {MeasurementUnit::signalPerSecond, "A", "A/s"},
      {MeasurementUnit::signalPerSecond, "", "1/s"},
      {MeasurementUnit::seconds, "V", "s"},
      {MeasurementUnit::hertz, "V", "Hz"},
      {MeasurementUnit::percent, "V", "%"},
      {MeasurementUnit::degrees, "V", "deg"},
      {MeasurementUnit::decibel, "V", "dB"},
      {MeasurementUnit::decibelCarrier, "V", "dBc"},
      {MeasurementUnit::bits, "V", "bits"},
      {MeasurementUnit::count, "V", ""},
      {MeasurementUnit::ratio, "", ""},
  };
  for (const auto& [unit, signal, symbol] : cases) {
    EXPECT_EQ(unitSymbol(unit, signal), symbol);
  }
}

}  // namespace
