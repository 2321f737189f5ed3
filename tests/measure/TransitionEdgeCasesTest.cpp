// What the pulse analysis gives at the edges: invalid records and options, empty and constant
// records, a single edge, non-finite samples, and a gate that excludes everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "PulseRecords.h"
#include "measure/Transitions.h"

namespace {

using scopedsp::Gate;
using scopedsp::PulseAnalysis;
using scopedsp::PulseOptions;
using scopedsp::Record;

// Every ordered comparison with a NaN is false, so a check that only looks for values out of range
// lets one through. The refusal cases put it in the interval, the levels, the gate and the samples
// in turn.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row holds the complete input of a single analyze call and the exact text it must be refused
// with. The label is printed only when an expectation fails.
struct RefusalCase {
  const char* what;
  std::vector<double> samples;
  double dt;
  double t0;
  PulseOptions options;
  std::string reason;
};

// The three values are percent of the amplitude and are stored unchecked, so that an invalid order
// or range reaches analyze and is refused there.
PulseOptions withLevels(double p, double m, double d) {
  PulseOptions options;
  options.levels = {p, m, d};
  return options;
}

PulseOptions withBand(double band) {
  PulseOptions options;
  options.settlingBand = band;
  return options;
}

// The bounds are times on the record's axis, not sample indices. The two coincide only where a
// test uses an interval of 1 and a start time of 0.
PulseOptions withGate(double start, double stop) {
  PulseOptions options;
  options.gate = Gate{start, stop};
  return options;
}

TEST(PulseAnalysisRefuses, InvalidRecordsAndOptionsWithTheirReason) {
  const std::vector<double> wave = pulse_test::pulseTrain(200, {{50.0, 120.0}}, 4.0);
  std::vector<double> withNaN = wave;
  withNaN[12] = kNaN;
  std::vector<double> withInf = wave;
  withInf[150] = -kInf;
  const std::vector<RefusalCase> cases{
      {"empty", {}, 1.0, 0.0, {}, "the record is empty"},
      {"zero interval", wave, 0.0, 0.0, {}, "the sample interval must be positive and finite"},
      {"negative interval", wave, -1.0, 0.0, {}, "the sample interval must be positive and finite"},
      {"NaN interval", wave, kNaN, 0.0, {}, "the sample interval must be positive and finite"},
      {"infinite start", wave, 1.0, kInf, {}, "the start time must be finite"},
      {"NaN sample", withNaN, 1.0, 0.0, {}, "sample 12 is not finite"},
      {"infinite sample", withInf, 1.0, 0.0, {}, "sample 150 is not finite"},
      {"levels out of order", wave, 1.0, 0.0, withLevels(50, 10, 90),
       "the reference levels must satisfy 0 <= proximal < mesial < distal <= 100"},
      {"level above 100", wave, 1.0, 0.0, withLevels(10, 50, 101),
       "the reference levels must satisfy 0 <= proximal < mesial < distal <= 100"},
      {"negative level", wave, 1.0, 0.0, withLevels(-1, 50, 90),
       "the reference levels must satisfy 0 <= proximal < mesial < distal <= 100"},
      {"equal levels", wave, 1.0, 0.0, withLevels(10, 10, 90),
       "the reference levels must satisfy 0 <= proximal < mesial < distal <= 100"},
      {"NaN level", wave, 1.0, 0.0, withLevels(10, kNaN, 90),
       "the reference levels must satisfy 0 <= proximal < mesial < distal <= 100"},
      {"zero band", wave, 1.0, 0.0, withBand(0.0),
       "the settling band must be above 0 and below 100 percent"},
      {"band of 100", wave, 1.0, 0.0, withBand(100.0),
       "the settling band must be above 0 and below 100 percent"},
      {"reversed gate", wave, 1.0, 0.0, withGate(100.0, 50.0),
       "the gate's start must be before its stop"},
      {"empty gate", wave, 1.0, 0.0, withGate(50.0, 50.0),
       "the gate's start must be before its stop"},
      {"NaN gate", wave, 1.0, 0.0, withGate(kNaN, 50.0), "the gate's bounds must be finite"},
      {"gate after the record", wave, 1.0, 0.0, withGate(200.0, 300.0),
       "no sample lies inside the gate"},
      {"gate before the record", wave, 1.0, 10.0, withGate(0.0, 10.0),
       "no sample lies inside the gate"},
      {"gate between two samples", wave, 1.0, 0.0, withGate(20.2, 20.9),
       "no sample lies inside the gate"},
      {"NaN sample inside the gate", withNaN, 1.0, 0.0, withGate(10.0, 20.0),
       "sample 12 is not finite"},
  };
  for (const RefusalCase& c : cases) {
    const auto analysis = PulseAnalysis::analyze(Record{c.samples, c.dt, c.t0}, c.options);
    ASSERT_FALSE(analysis.ok()) << c.what;
    EXPECT_EQ(analysis.reason(), c.reason) << c.what;
  }
}

// Finite samples whose span is a double but whose plain sums are not: the levels' sums are
// taken scaled by a power of two, so the mean of each half and each mode region is exact.
TEST(PulseAnalysisLevels, SumsBeyondTheDoublesAreTakenScaled) {
  std::vector<double> nearTheLimit(8, -1e308);
  nearTheLimit.insert(nearTheLimit.end(), 8, 0.0);
  for (const auto method :
       {scopedsp::StateLevelMethod::histogramMean, scopedsp::StateLevelMethod::histogramMode}) {
    PulseOptions options;
    options.stateLevels = method;
    const auto analysis = PulseAnalysis::analyze(Record{nearTheLimit, 1.0, 0.0}, options);
    ASSERT_TRUE(analysis.ok()) << analysis.reason();
    EXPECT_EQ(analysis->stateLevels().low, -1e308);
    EXPECT_EQ(analysis->stateLevels().high, 0.0);
  }
}

// States near the largest double whose samples spread over much of the range: the noise (a
// spread of some 1e307, whose square is no double) is still estimated.
TEST(PulseAnalysisLevels, NoiseOfStatesSpreadNearTheLargestDouble) {
  std::vector<double> samples;
  for (int i = 0; i < 300; ++i) {
    const double spread = 0.7e308 * (static_cast<double>(i % 70) / 70.0);
    samples.push_back(i % 10 < 3 ? -0.8e308 : -0.8e308 + spread);
    samples.push_back(i % 10 < 3 ? 0.8e308 : 0.8e308 - spread);
  }
  const auto analysis = PulseAnalysis::analyze(Record{samples, 1.0, 0.0});
  ASSERT_TRUE(analysis.ok()) << analysis.reason();
  EXPECT_TRUE(std::isfinite(analysis->stateLevels().noise));
  EXPECT_GT(analysis->stateLevels().noise, 0.0);
}

TEST(PulseAnalysisGate, ANonFiniteSampleOutsideTheGateDoesNotMatter) {
  std::vector<double> samples = pulse_test::pulseTrain(200, {{50.0, 120.0}}, 4.0);
  // Sample 190 is at time 190, past the gate's stop at 180, while both edges of the pulse, near 50
  // and 120, lie inside. That is why two transitions are expected.
  samples[190] = kNaN;
  const auto analysis = PulseAnalysis::analyze(Record{samples, 1.0, 0.0}, withGate(0.0, 180.0));
  ASSERT_TRUE(analysis.ok()) << analysis.reason();
  EXPECT_EQ(analysis->transitions().size(), 2u);
}

// A time gate keeps the samples whose time t0 + k dt lies in [start, stop).
TEST(PulseAnalysisGate, KeepsTheSamplesWhoseTimeIsInside) {
  // The gate is given in units of samples and turned into times in the loop. The expected range is
  // half-open too: first is the first index kept, end is one past the last.
  struct Case {
    double start;  // in samples from t0
    double stop;
    std::size_t first;
    std::size_t end;
  };
  const std::vector<double> samples = pulse_test::pulseTrain(100, {{30.0, 60.0}}, 4.0);
  // Neither the interval nor the start time is exact in binary, so gate bounds that fall on a
  // sample's time also test that rounding does not gain or lose that sample.
  const double dt = 1e-7;
  const double t0 = -3e-5;
  // Each bound rounds up to the next whole sample and is then clamped to 0 and 100. So 10.5 to
  // 20.5 keeps samples 11 to 20, 9.999 to 10.001 keeps sample 10 alone, and -5 becomes 0.
  for (const Case& c :
       {Case{10.0, 20.0, 10, 20}, Case{10.5, 20.5, 11, 21}, Case{9.999, 10.001, 10, 11},
        Case{-5.0, 3.0, 0, 3}, Case{95.0, 1e12, 95, 100}, Case{-1e12, 1e12, 0, 100}}) {
    const auto analysis = PulseAnalysis::analyze(Record{samples, dt, t0},
                                                 withGate(t0 + c.start * dt, t0 + c.stop * dt));
    ASSERT_TRUE(analysis.ok()) << c.start << ": " << analysis.reason();
    EXPECT_EQ(analysis->firstSample(), c.first) << c.start;
    EXPECT_EQ(analysis->endSample(), c.end) << c.start;
  }
}

// A constant record is analysed: its levels and record-wide values are its value, and every
// measurement that needs a transition says there is none.
TEST(ConstantRecord, LevelsAreItsValueAndTransitionMeasurementsSayWhyNot) {
  // Both -0.75 and its square 0.5625 are exact in binary, and so are sums of 500 of them, so the
  // results can be compared for equality. The negative sign tells the mean, -0.75, from the RMS,
  // 0.75.
  const std::vector<double> samples(500, -0.75);
  for (const auto method :
       {scopedsp::StateLevelMethod::histogramMode, scopedsp::StateLevelMethod::histogramMean,
        scopedsp::StateLevelMethod::minMax}) {
    PulseOptions options;
    options.stateLevels = method;
    const auto analysis = PulseAnalysis::analyze(Record{samples, 1e-3, 0.0}, options);
    ASSERT_TRUE(analysis.ok()) << analysis.reason();
    EXPECT_EQ(analysis->stateLevels().high, -0.75);
    EXPECT_EQ(analysis->stateLevels().low, -0.75);
    EXPECT_EQ(analysis->stateLevels().amplitude, 0.0);
    EXPECT_FALSE(analysis->stateLevels().note.empty());
    EXPECT_TRUE(analysis->transitions().empty());
    for (const char* name : {"maximum", "minimum", "mean", "high", "low", "cycle_mean"}) {
      const auto m = analysis->measure(name);
      // The name is a C string, so comparing it directly with a literal would compare pointers.
      // cycle_mean is in the signal's unit like the others in this list, but it needs whole cycles
      // and must therefore fail.
      if (std::string(name) == "cycle_mean") {
        ASSERT_FALSE(m.ok());
        EXPECT_EQ(m.reason(), "constant record: no transitions");
      } else {
        ASSERT_TRUE(m.ok()) << name;
        EXPECT_EQ(m->value, -0.75) << name;
      }
    }
    EXPECT_EQ(analysis->peakToPeak()->value, 0.0);
    EXPECT_EQ(analysis->acRms()->value, 0.0);
    EXPECT_EQ(analysis->rms()->value, 0.75);
    for (const auto& info : scopedsp::measurementTable()) {
      // Record-wide values and levels are in the signal's unit and do succeed on a constant
      // record, and measure() refuses delay and phase with a reason of their own. Neither group
      // fits the single message expected below.
      if (info.betweenTwoRecords || info.unit == scopedsp::MeasurementUnit::signal) {
        continue;
      }
      const auto m = analysis->measure(info.name);
      ASSERT_FALSE(m.ok()) << info.name;
      EXPECT_EQ(m.reason(), "constant record: no transitions") << info.name;
    }
  }
}

// A record whose whole range is below about 1e-306 (100 / range overflows) has its histogram and
// its transitions as the same record at unit scale: the same samples start and end each
// transition, whichever way the levels are found.
TEST(TinyRange, TransitionsAsAtUnitScale) {
  std::vector<double> unit;
  for (int period = 0; period < 4; ++period) {
    unit.insert(unit.end(), 20, 0.0);
    // Both steps lie strictly between the proximal and distal levels, so each rise spans four
    // samples: in the first period it starts at sample 19, the last zero, and ends at sample 22,
    // the first one. The fall into the next period takes a single step.
    unit.insert(unit.end(), {0.25, 0.75});
    unit.insert(unit.end(), 20, 1.0);
  }
  for (const auto method :
       {scopedsp::StateLevelMethod::histogramMode, scopedsp::StateLevelMethod::histogramMean,
        scopedsp::StateLevelMethod::minMax}) {
    PulseOptions options;
    options.stateLevels = method;
    const auto reference = PulseAnalysis::analyze(Record{unit, 1e-3, 0.0}, options);
    ASSERT_TRUE(reference.ok()) << reference.reason();
    // Four periods give four rises but only three falls, because the record ends high.
    ASSERT_EQ(reference->transitions().size(), 7u);
    // 100 / 1e-307 already overflows. The two smaller scales are subnormal, where doubles have
    // fewer significant bits, yet 1e-318 is still about 200000 times the smallest double, so 0.25
    // and 0.75 of it stay well apart from the reference levels.
    for (const double scale : {1e-307, 1e-310, 1e-318}) {
      std::vector<double> tiny = unit;
      for (double& x : tiny) {
        x *= scale;
      }
      const auto analysis = PulseAnalysis::analyze(Record{tiny, 1e-3, 0.0}, options);
      ASSERT_TRUE(analysis.ok()) << analysis.reason();
      const scopedsp::StateLevels& levels = analysis->stateLevels();
      EXPECT_GT(levels.amplitude, 0.0) << scale;
      // Levels computed from bin positions must not be rounded out of the record's own range,
      // which is 0 to scale.
      EXPECT_GE(levels.low, 0.0) << scale;
      EXPECT_LE(levels.high, scale) << scale;
      ASSERT_EQ(analysis->transitions().size(), reference->transitions().size()) << scale;
      for (std::size_t j = 0; j < reference->transitions().size(); ++j) {
        EXPECT_EQ(analysis->transitions()[j].polarity, reference->transitions()[j].polarity);
        EXPECT_EQ(analysis->transitions()[j].startSample, reference->transitions()[j].startSample)
            << scale << ", transition " << j;
        EXPECT_EQ(analysis->transitions()[j].endSample, reference->transitions()[j].endSample)
            << scale << ", transition " << j;
      }
      // Every transition has its overshoot, undershoot and preshoot, in percent of the tiny
      // amplitude: none is lost to a NaN.
      for (const char* name : {"overshoot", "undershoot", "preshoot"}) {
        const auto m = analysis->measure(name);
        ASSERT_TRUE(m.ok()) << name << " at " << scale << ": " << m.reason();
        EXPECT_EQ(m->count, reference->transitions().size()) << name << " at " << scale;
        for (const double v : m->occurrences) {
          // A percent factor formed as 100 / amplitude would be infinite here, and an excursion of
          // 0 times infinity is NaN. The comparison with 0 is false for a NaN, and isfinite
          // catches the infinity.
          EXPECT_TRUE(v >= 0.0 && std::isfinite(v)) << name << " at " << scale << ": " << v;
        }
      }
    }
  }
}

// Levels one unit in the last place apart, with reference levels 51/52/53 %: proximal and distal
// both round to the high level, so a high sample would be in both states. The record is
// analysed and has no transitions, whichever state its first sample is in.
TEST(TinyRange, ReferenceLevelsThatRoundTogetherGiveNoTransitions) {
  const double low = 1.0;
  // The next double after 1 leaves nothing representable between the two levels. 51, 52 and 53
  // percent of the gap all lie past its middle, so each reference value rounds up to high.
  const double high = std::nextafter(1.0, 2.0);
  PulseOptions options;
  // The extremes are the levels themselves with this method, which keeps them exactly one step
  // apart; centres of histogram bins would not be tied to the two values.
  options.stateLevels = scopedsp::StateLevelMethod::minMax;
  options.levels = {51.0, 52.0, 53.0};
  for (const bool highFirst : {true, false}) {
    std::vector<double> samples;
    for (int part = 0; part < 3; ++part) {
      // The expression yields high, low, high when highFirst is true and low, high, low when it is
      // false, ten samples each.
      samples.insert(samples.end(), 10, (part % 2 == 0) == highFirst ? high : low);
    }
    const auto analysis = PulseAnalysis::analyze(Record{samples, 1.0, 0.0}, options);
    ASSERT_TRUE(analysis.ok()) << analysis.reason();
    EXPECT_EQ(analysis->referenceValues().proximal, analysis->referenceValues().distal);
    EXPECT_EQ(analysis->stateLevels().amplitude, high - low);
    EXPECT_TRUE(analysis->transitions().empty()) << highFirst;
    const auto rise = analysis->riseTime();
    ASSERT_FALSE(rise.ok());
    // The amplitude is tiny but not zero, so this record must not get the reason of a constant
    // one.
    EXPECT_EQ(rise.reason(), "no rising transition found");
  }
}

// One rising edge: the transition measurements have one occurrence, the cycle measurements and
// the falling ones say what is missing.
TEST(SingleEdge, OneOccurrenceAndReasonsForTheRest) {
  const std::vector<double> samples = pulse_test::firstOrderStep(600, 100.0, 20.0, false);
  const auto analysis = PulseAnalysis::analyze(Record{samples, 1.0, 0.0});
  ASSERT_TRUE(analysis.ok()) << analysis.reason();
  ASSERT_EQ(analysis->transitions().size(), 1u);
  for (const char* name :
       {"rise_time", "rise_slew_rate", "overshoot", "undershoot", "preshoot", "settling_time"}) {
    const auto m = analysis->measure(name);
    ASSERT_TRUE(m.ok()) << name << ": " << m.reason();
    EXPECT_EQ(m->count, 1u) << name;
    // The sample standard deviation divides by the count less one, which would be 0 / 0 for a
    // single occurrence, so 0 is the agreed result.
    EXPECT_EQ(m->stddev, 0.0) << name;
    EXPECT_EQ(m->min, m->max) << name;
  }
  // The reasons follow what was searched for. A rise exists, so the positive width lacks only a
  // later fall, while the negative width lacks the fall it would start from. The cycle
  // measurements name rising transitions because the default options count periods between rises.
  const std::vector<std::pair<const char*, const char*>> missing{
      {"fall_time", "no falling transition found"},
      {"fall_slew_rate", "no falling transition found"},
      {"period", "fewer than two rising transitions"},
      {"frequency", "fewer than two rising transitions"},
      {"positive_duty", "fewer than two rising transitions"},
      {"negative_duty", "fewer than two rising transitions"},
      {"cycle_mean", "fewer than two rising transitions"},
      {"cycle_rms", "fewer than two rising transitions"},
      {"positive_width", "no rising transition followed by a falling one"},
      {"negative_width", "no falling transition followed by a rising one"},
  };
  for (const auto& [name, reason] : missing) {
    const auto m = analysis->measure(name);
    ASSERT_FALSE(m.ok()) << name;
    EXPECT_EQ(m.reason(), reason) << name;
  }
}

// Hysteresis: a swing that stays between the proximal and the distal level, however often it
// crosses the mesial one, is no transition; a transition starts at the last sample at or below
// the proximal level and ends at the first at or above the distal one.
TEST(TransitionSearch, HysteresisKeepsPartialSwingsOut) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, double>> runs;  // (samples, value) in order
    std::size_t start;                                 // of the one rising transition
    std::size_t end;
  };
  // The expected indices are sums of the run lengths. The bump comes back to 0, so the rise starts
  // after 100 + 5 + 100 samples, at 204. The dither ends at 100 + 5 = 105. The dip to 0.4 stays
  // above the proximal level, so the start remains 99, and 0.8 is below the distal level, so the
  // end is 100 + 3 + 2 + 3 = 108.
  const std::vector<Case> cases{
      {"bump to 60 %", {{100, 0.0}, {5, 0.6}, {100, 0.0}, {100, 1.0}}, 204, 205},
      {"dither around the mesial level",
       {{100, 0.0}, {1, 0.45}, {1, 0.55}, {1, 0.45}, {1, 0.55}, {1, 0.45}, {100, 1.0}},
       99,
       105},
      {"dip to 40 % on the way up",
       {{100, 0.0}, {3, 0.7}, {2, 0.4}, {3, 0.8}, {100, 1.0}},
       99,
       108},
  };
  for (const Case& c : cases) {
    std::vector<double> samples;
    for (const auto& [count, value] : c.runs) {
      samples.insert(samples.end(), count, value);
    }
    const auto analysis = PulseAnalysis::analyze(Record{samples, 1.0, 0.0});
    ASSERT_TRUE(analysis.ok()) << c.what;
    ASSERT_EQ(analysis->transitions().size(), 1u) << c.what;
    const auto& t = analysis->transitions()[0];
    EXPECT_EQ(t.polarity, scopedsp::Polarity::rising) << c.what;
    EXPECT_EQ(t.startSample, c.start) << c.what;
    EXPECT_EQ(t.endSample, c.end) << c.what;
    // In the bump case the signal jumps from 0 to 1 between two neighbouring samples, so a strict
    // order requires crossing times that are interpolated between samples.
    EXPECT_LT(t.proximalTime, t.mesialTime) << c.what;
    EXPECT_LT(t.mesialTime, t.distalTime) << c.what;
  }
}

// The first transition may start at the first sample, and a gate that starts after that
// sample drops the transition.
TEST(TransitionSearch, AGateDropsATransitionItCuts) {
  std::vector<double> samples(300, 0.0);
  // A single high sample before the zeros makes a fall from sample 0 to sample 1, the earliest
  // transition a record can have. The rise follows from 99 to 100.
  samples[0] = 1.0;
  std::fill(samples.begin() + 100, samples.end(), 1.0);
  const auto analysis = PulseAnalysis::analyze(Record{samples, 1.0, 0.0});
  ASSERT_TRUE(analysis.ok());
  ASSERT_EQ(analysis->transitions().size(), 2u);
  EXPECT_EQ(analysis->transitions()[0].polarity, scopedsp::Polarity::falling);
  EXPECT_EQ(analysis->transitions()[0].startSample, 0u);
  EXPECT_EQ(analysis->transitions()[0].endSample, 1u);

  // The gate removes only sample 0. What remains begins low, so the fall has no starting sample
  // and must not be reported, while the rise is unaffected.
  const auto gated = PulseAnalysis::analyze(Record{samples, 1.0, 0.0}, withGate(1.0, 300.0));
  ASSERT_TRUE(gated.ok());
  ASSERT_EQ(gated->transitions().size(), 1u);
  EXPECT_EQ(gated->transitions()[0].polarity, scopedsp::Polarity::rising);
}

TEST(MeasurementLookup, UnknownAndTwoRecordNamesSayWhy) {
  const std::vector<double> samples = pulse_test::pulseTrain(400, {{50, 150}, {250, 350}}, 4.0);
  const auto analysis = PulseAnalysis::analyze(Record{samples, 1.0, 0.0});
  ASSERT_TRUE(analysis.ok());
  // Names are matched exactly, so a space in place of the underscore makes the name unknown. The
  // reason quotes the name as given, which keeps even an empty one visible.
  EXPECT_EQ(analysis->measure("rise time").reason(), "unknown measurement \"rise time\"");
  EXPECT_EQ(analysis->measure("").reason(), "unknown measurement \"\"");
  // A name from the table that needs two records is told apart from an unknown one, and
  // measureBetween likewise refuses a name that needs only one. The same analysis serves as both
  // arguments there because the refusal depends on the name alone.
  EXPECT_EQ(analysis->measure("phase").reason(), "delay and phase compare two records");
  EXPECT_EQ(scopedsp::measureBetween("period", *analysis, *analysis).reason(),
            "\"period\" is not a measurement between two records");
}

}  // namespace
