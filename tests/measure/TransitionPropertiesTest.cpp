// Properties that hold for any record, checked on random records of random levels, lengths,
// noise and options: the transitions are those of the plain per-sample state machine that
// defines them, their instants lie in order inside them, and every measurement's occurrences
// and statistics are consistent with the transitions and with each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "measure/Transitions.h"

namespace {

using scopedsp::Polarity;
using scopedsp::PulseAnalysis;
using scopedsp::PulseOptions;
using scopedsp::Record;
using scopedsp::Transition;

// The definition, one sample at a time: from the low state (a sample at or below the lower
// threshold) a sample at or above the upper one ends a rising transition that started at the
// last sample at or below the lower one; the high state mirrors it. The thresholds are the
// proximal and the distal level, widened to mesial -+ 1.5 times the noise.
struct Span {
  Polarity polarity;
  // Both ends are inclusive indexes into the whole record, not offsets from a gate, so they
  // compare directly with a transition's startSample and endSample.
  std::size_t start;
  std::size_t end;
};

// Scans samples first to end - 1 and keeps only the current state and the last index seen in each
// state. Samples strictly between the thresholds change nothing. With thresholds 0.1 and 0.9, the
// samples 0, 0.5, 0.05, 0.5, 1 give one rising span from index 2 to 4: the return to 0.05 moves
// the start forward.
std::vector<Span> referenceTransitions(const std::vector<double>& x, std::size_t first,
                                       std::size_t end, double proximal, double distal) {
  std::vector<Span> spans;
  // Until a sample reaches a threshold there is no state to leave, so a record that begins partway
  // up a slope yields no span for that first arrival.
  enum class State { unknown, low, high } state = State::unknown;
  std::size_t lastLow = 0;
  std::size_t lastHigh = 0;
  for (std::size_t i = first; i < end; ++i) {
    if (x[i] <= proximal) {
      if (state == State::high) {
        spans.push_back({Polarity::falling, lastHigh, i});
      }
      state = State::low;
      // Refreshed by every low sample, not just the first, so a later rising span starts at the
      // end of the low run.
      lastLow = i;
    } else if (x[i] >= distal) {
      if (state == State::low) {
        spans.push_back({Polarity::rising, lastLow, i});
      }
      state = State::high;
      lastHigh = i;
    }
  }
  return spans;
}

// Runs of random length at random levels with noise, sometimes a slope between runs.
std::vector<double> randomRecord(std::mt19937_64& engine) {
  // At least one sample, which randomOptions relies on when it draws indexes up to n - 1.
  std::uniform_int_distribution<std::size_t> length(1, 4000);
  std::uniform_int_distribution<std::size_t> run(1, 300);
  std::uniform_real_distribution<double> level(-2.0, 3.0);
  std::uniform_real_distribution<double> noiseLevel(0.0, 0.2);
  std::uniform_int_distribution<int> slope(0, 3);
  const std::size_t count = length(engine);
  std::normal_distribution<double> noise(0.0, noiseLevel(engine));
  std::vector<double> x;
  double previous = level(engine);
  while (x.size() < count) {
    const double next = level(engine);
    // Gives 0, 5, 10 or 15 slope samples; with 0 the level jumps from one sample to the next.
    const int steps = slope(engine) * 5;
    for (int k = 1; k <= steps && x.size() < count; ++k) {
      // Dividing by steps + 1 leaves out both end levels: 5 steps sit at 1/6 to 5/6 of the way,
      // and the run below supplies the new level itself.
      x.push_back(previous + (next - previous) * k / (steps + 1) + noise(engine));
    }
    for (std::size_t k = run(engine); k > 0 && x.size() < count; --k) {
      x.push_back(next + noise(engine));
    }
    previous = next;
  }
  return x;
}

// Needs a non-empty record, since n - 1 would wrap around at zero.
PulseOptions randomOptions(std::mt19937_64& engine, const Record& record) {
  PulseOptions options;
  std::uniform_int_distribution<int> pick(0, 2);
  // The cast assumes that the values 0 to 2 are the enumerators of the method.
  options.stateLevels = static_cast<scopedsp::StateLevelMethod>(pick(engine));
  std::uniform_real_distribution<double> proximal(0.0, 40.0);
  std::uniform_real_distribution<double> distal(60.0, 100.0);
  std::uniform_real_distribution<double> mesial(41.0, 59.0);
  // The three ranges do not overlap, so proximal < mesial < distal holds for every draw. Braces
  // evaluate their elements left to right, which keeps the order of draws fixed.
  options.levels = {proximal(engine), mesial(engine), distal(engine)};
  options.periodPolarity = pick(engine) == 0 ? Polarity::falling : Polarity::rising;
  options.settlingBand = std::uniform_real_distribution<double>(0.5, 20.0)(engine);
  if (pick(engine) == 0) {
    const std::size_t n = record.samples.size();
    std::uniform_int_distribution<std::size_t> index(0, n - 1);
    std::size_t a = index(engine);
    std::size_t b = index(engine);
    if (a > b) {
      std::swap(a, b);
    }
    // The gate's end is exclusive, hence b + 1: equal draws still gate one sample, and b = n - 1
    // reaches the end of the record.
    options.gate = scopedsp::Gate::ofSamples(record, a, b + 1);
  }
  return options;
}

void expectConsistent(const scopedsp::Statistics& s) {
  ASSERT_EQ(s.count, s.occurrences.size());
  // Has to come before the dereferences below, as minmax_element returns the end iterator for an
  // empty range.
  ASSERT_GE(s.count, 1u);
  const auto [lowest, highest] = std::minmax_element(s.occurrences.begin(), s.occurrences.end());
  EXPECT_EQ(s.min, *lowest);
  EXPECT_EQ(s.max, *highest);
  // Rounding can carry the mean of equal values just past them: a plain sum of three 0.1 divided
  // by 3 comes out slightly above 0.1. The extremes are copies of occurrences and are compared
  // exactly.
  const double slack = 1e-12 * std::max(std::abs(s.min), std::abs(s.max));
  EXPECT_GE(s.mean, s.min - slack);
  EXPECT_LE(s.mean, s.max + slack);
  EXPECT_GE(s.stddev, 0.0);
  if (s.count == 1) {
    EXPECT_EQ(s.stddev, 0.0);
  }
}

TEST(TransitionProperties, RandomRecordsAndOptions) {
  // One engine feeds every trial, so an added, removed or reordered draw changes all the records
  // after it.
  std::mt19937_64 engine(2024);
  for (int trial = 0; trial < 300; ++trial) {
    const std::vector<double> x = randomRecord(engine);
    const double dt = std::uniform_real_distribution<double>(1e-9, 1e-3)(engine);
    const double t0 = std::uniform_real_distribution<double>(-1.0, 1.0)(engine);
    const Record record{x, dt, t0};
    const PulseOptions options = randomOptions(engine, record);
    const auto result = PulseAnalysis::analyze(record, options);
    ASSERT_TRUE(result.ok()) << trial << ": " << result.reason();
    const PulseAnalysis& a = *result;
    const auto& levels = a.stateLevels();
    const auto& refs = a.referenceValues();
    const std::size_t first = a.firstSample();
    const std::size_t end = a.endSample();
    // The extremes are taken over the gated samples only, the same ones the levels come from.
    const auto [lowest, highest] =
        std::minmax_element(x.begin() + static_cast<std::ptrdiff_t>(first),
                            x.begin() + static_cast<std::ptrdiff_t>(end));
    EXPECT_LE(*lowest, levels.low) << trial;
    EXPECT_LE(levels.low, levels.high) << trial;
    EXPECT_LE(levels.high, *highest) << trial;
    EXPECT_EQ(a.maximum()->value, *highest);
    EXPECT_EQ(a.minimum()->value, *lowest);

    const auto transitions = a.transitions();
    // Transitions are searched for only between states that stand apart from the noise.
    const bool separated = levels.amplitude >= 12.0 * levels.noise;
    // A zero amplitude gives no reason even though it has no transitions, which is why the
    // expected list below also tests the amplitude. With amplitude 1 and noise 0.1, 1 < 1.2, so a
    // reason is due.
    EXPECT_EQ(a.noTransitionReason().empty(), separated || levels.amplitude == 0.0) << trial;
    // With levels 0 and 1, proximal 0.4, mesial 0.45 and noise 0.08, the lower threshold drops to
    // 0.45 - 0.12 = 0.33, while a distal of 0.6 stays, being above 0.57.
    const double lower = std::min(refs.proximal, refs.mesial - 1.5 * levels.noise);
    const double upper = std::max(refs.distal, refs.mesial + 1.5 * levels.noise);
    const std::vector<Span> expected = levels.amplitude > 0.0 && a.noTransitionReason().empty()
                                           ? referenceTransitions(x, first, end, lower, upper)
                                           : std::vector<Span>{};
    // Stops the test on a mismatch, because the loop indexes both lists with j.
    ASSERT_EQ(transitions.size(), expected.size()) << trial;
    std::size_t rising = 0;
    for (std::size_t j = 0; j < transitions.size(); ++j) {
      const Transition& t = transitions[j];
      ASSERT_EQ(t.polarity, expected[j].polarity) << trial << " " << j;
      ASSERT_EQ(t.startSample, expected[j].start) << trial << " " << j;
      ASSERT_EQ(t.endSample, expected[j].end) << trial << " " << j;
      // Sample indexes count from the start of the record even under a gate, so t0 needs no shift.
      const double start = t0 + static_cast<double>(t.startSample) * dt;
      const double stop = t0 + static_cast<double>(t.endSample) * dt;
      const double slack = 1e-9 * dt;
      const bool up = t.polarity == Polarity::rising;
      rising += up ? 1 : 0;
      // A falling edge meets the distal level first and the proximal one last.
      const double firstCrossing = up ? t.proximalTime : t.distalTime;
      const double lastCrossing = up ? t.distalTime : t.proximalTime;
      EXPECT_GE(firstCrossing, start - slack) << trial;
      EXPECT_LE(firstCrossing, t.mesialTime + slack) << trial;
      EXPECT_LE(t.mesialTime, lastCrossing + slack) << trial;
      EXPECT_LE(lastCrossing, stop + slack) << trial;
    }
    const std::size_t falling = transitions.size() - rising;
    // A failed result counts as zero occurrences, so a measurement with nothing to report can be
    // compared with an expected count of 0.
    const auto countOf = [](const scopedsp::Result<scopedsp::Statistics>& r) {
      return r.ok() ? r->count : 0u;
    };
    EXPECT_EQ(countOf(a.riseTime()), rising);
    EXPECT_EQ(countOf(a.riseSlewRate()), rising);
    EXPECT_EQ(countOf(a.fallTime()), falling);
    // Without flat states the shape measurements are undefined.
    const std::size_t shapes = levels.fellBackToMinMax ? 0 : transitions.size();
    EXPECT_EQ(countOf(a.overshoot()), shapes);
    EXPECT_EQ(countOf(a.preshoot()), shapes);
    // Only an upper bound: a transition may go without a settling time.
    EXPECT_LE(countOf(a.settlingTime()), transitions.size());
    const std::size_t edges = options.periodPolarity == Polarity::rising ? rising : falling;
    // A cycle runs between neighbouring edges of the chosen polarity, so 3 edges make 2 cycles.
    // The test for edges > 1 also keeps the unsigned subtraction from wrapping at 0.
    const std::size_t cycles = edges > 1 ? edges - 1 : 0;
    EXPECT_EQ(countOf(a.period()), cycles) << trial;
    EXPECT_EQ(countOf(a.positiveDuty()), cycles);
    EXPECT_EQ(countOf(a.cycleRms()), cycles);

    for (const auto& info : scopedsp::measurementTable()) {
      const auto m =
          info.betweenTwoRecords ? scopedsp::measureBetween(info.name, a, a) : a.measure(info.name);
      if (!m.ok()) {
        EXPECT_FALSE(m.reason().empty()) << info.name;
        continue;
      }
      // A failed ASSERT inside the helper leaves only the helper; the checks below still run.
      expectConsistent(*m);
      for (const double v : m->occurrences) {
        ASSERT_TRUE(std::isfinite(v)) << info.name << " trial " << trial;
      }
      const std::string_view name = info.name;
      if (info.unit == scopedsp::MeasurementUnit::percent) {
        EXPECT_GE(m->min, 0.0) << name;
      }
      if (name == "positive_duty" || name == "negative_duty") {
        EXPECT_LE(m->max, 100.0) << name;
      }
      if (info.unit == scopedsp::MeasurementUnit::seconds && name != "delay") {
        EXPECT_GE(m->min, 0.0) << name;
      }
      if (name == "phase") {
        EXPECT_EQ(m->max, 0.0);  // a record against itself
        EXPECT_EQ(m->min, 0.0);
      }
    }
    // Without a cycle the duties have no value to dereference. Entry k of both lists belongs to
    // the same cycle, so the two shares add up to 100.
    if (cycles > 0) {
      const auto up = a.positiveDuty();
      const auto down = a.negativeDuty();
      for (std::size_t k = 0; k < up->count; ++k) {
        EXPECT_NEAR(up->occurrences[k] + down->occurrences[k], 100.0, 1e-9);
      }
    }
  }
}

}  // namespace
