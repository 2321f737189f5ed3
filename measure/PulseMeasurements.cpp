// The measurements of one analysed record: record-wide values, per transition and per cycle,
// each with its occurrences and statistics.
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "detail/OccurrenceStatistics.h"
#include "measure/Transitions.h"

namespace scopedsp {

namespace {

using pulse::guarded;
using pulse::singleValue;
using pulse::statisticsOf;

// Why a record has no transitions at all, or nothing when it may have some.
const char* noTransitionsAtAll(const PulseAnalysis& analysis) {
  // The negated test also catches a NaN amplitude, which a plain amplitude <= 0.0 would let
  // through to the later checks.
  if (!(analysis.stateLevels().amplitude > 0.0)) {
    return "constant record: no transitions";
  }
  if (!analysis.noTransitionReason().empty()) {
    // This hands out the characters without copying them, so the callers pass the pointer straight
    // on while the analysis is alive.
    return analysis.noTransitionReason().c_str();
  }
  return nullptr;
}

const char* noTransition(const PulseAnalysis& analysis, Polarity polarity) {
  // A reason that holds for the whole record outranks the one about a single polarity, which would
  // hide the real cause.
  if (const char* reason = noTransitionsAtAll(analysis)) {
    return reason;
  }
  return polarity == Polarity::rising ? "no rising transition found"
                                      : "no falling transition found";
}

// One value per transition of `polarity`, given by value(transition).
template <class Value>
Result<Statistics> perTransition(const PulseAnalysis& analysis, Polarity polarity, Value value) {
  return guarded<Statistics>([&] {
    std::vector<double> occurrences;
    for (const Transition& transition : analysis.transitions()) {
      if (transition.polarity == polarity) {
        occurrences.push_back(value(transition));
      }
    }
    // The reason is worked out even when occurrences were found; it matters only for an empty
    // list.
    return statisticsOf(std::move(occurrences), noTransition(analysis, polarity));
  });
}

double duration(const Transition& transition) {
  // Both polarities share the same two reference levels but cross them in opposite order, so the
  // sign of the difference depends on the edge. Distal 2.0 and proximal 2.5 give 0.5, as does the
  // reverse.
  return std::abs(transition.distalTime - transition.proximalTime);
}

// The values of a per-transition array, for every transition (skipping NaN entries), failing
// with `reason` when none is left.
Result<Statistics> everyTransition(const PulseAnalysis& analysis, const std::vector<double>& values,
                                   const char* reasonWhenNone) {
  return guarded<Statistics>([&] {
    std::vector<double> occurrences;
    for (const double value : values) {
      // Dropping NaN entries means the occurrences can be fewer than the transitions, so an
      // occurrence's index need not be its transition's index.
      if (!std::isnan(value)) {
        occurrences.push_back(value);
      }
    }
    // Three reasons in falling priority: the record-wide one, then an empty transition list, and
    // last the caller's, which applies when transitions exist but none has a value.
    const char* reason = noTransitionsAtAll(analysis);
    if (reason == nullptr) {
      reason = analysis.transitions().empty() ? "no transition found" : reasonWhenNone;
    }
    return statisticsOf(std::move(occurrences), reason);
  });
}

// One cycle: consecutive mesial instants of the period polarity with the mesial instant of the
// transition between them.
struct Cycle {
  // With a rising period polarity, start to middle is the high part and middle to end the low
  // part; with a falling one they swap. The duty methods depend on this.
  double start;
  double middle;
  double end;
};

std::vector<Cycle> cyclesOf(const PulseAnalysis& analysis) {
  std::vector<Cycle> cycles;
  const std::span<const Transition> transitions = analysis.transitions();
  const Polarity polarity = analysis.options().periodPolarity;
  // Written as j + 2 < size because size() - 2 would wrap for fewer than two transitions. Only the
  // first polarity is tested, so this relies on polarities alternating. Rising, falling, rising,
  // falling, rising gives two rising cycles, at j = 0 and j = 2, which share the middle rising
  // instant.
  for (std::size_t j = 0; j + 2 < transitions.size(); ++j) {
    if (transitions[j].polarity == polarity) {
      cycles.push_back(Cycle{transitions[j].mesialTime, transitions[j + 1].mesialTime,
                             transitions[j + 2].mesialTime});
    }
  }
  return cycles;
}

const char* noCycle(const PulseAnalysis& analysis) {
  if (const char* reason = noTransitionsAtAll(analysis)) {
    return reason;
  }
  return analysis.options().periodPolarity == Polarity::rising
             ? "fewer than two rising transitions"
             : "fewer than two falling transitions";
}

// One value per cycle, given by value(cycle).
template <class Value>
Result<Statistics> perCycle(const PulseAnalysis& analysis, Value value) {
  return guarded<Statistics>([&] {
    std::vector<double> occurrences;
    for (const Cycle& cycle : cyclesOf(analysis)) {
      occurrences.push_back(value(cycle));
    }
    return statisticsOf(std::move(occurrences), noCycle(analysis));
  });
}

// One value per pair of consecutive transitions, the first of polarity `from`.
template <class Value>
Result<Statistics> perPulse(const PulseAnalysis& analysis, Polarity from, const char* reason,
                            Value value) {
  return guarded<Statistics>([&] {
    std::vector<double> occurrences;
    const std::span<const Transition> transitions = analysis.transitions();
    // The last transition has no successor and opens no pulse: rising, falling, rising yields one
    // positive width, not two.
    for (std::size_t j = 0; j + 1 < transitions.size(); ++j) {
      if (transitions[j].polarity == from) {
        occurrences.push_back(value(transitions[j], transitions[j + 1]));
      }
    }
    const char* none = noTransitionsAtAll(analysis);
    return statisticsOf(std::move(occurrences), none != nullptr ? none : reason);
  });
}

Result<Statistics> one(double value) {
  return guarded<Statistics>([value] { return singleValue(value); });
}

// The statistics with the warnings added.
Result<Statistics> withWarnings(Result<Statistics> statistics,
                                std::span<const std::string> warnings) {
  // A failed result has no statistics to attach warnings to, so it passes through with its own
  // reason.
  if (!statistics || warnings.empty()) {
    return statistics;
  }
  return guarded<Statistics>([&statistics, warnings] {
    statistics->warnings.insert(statistics->warnings.end(), warnings.begin(), warnings.end());
    // The explicit move is needed because the lambda holds the parameter by reference; a plain
    // return would copy it.
    return std::move(statistics);
  });
}

// The levels' warning: they fell back to the extremes.
std::span<const std::string> levelWarnings(const PulseAnalysis& analysis) {
  if (!analysis.stateLevels().fellBackToMinMax) {
    return {};
  }
  // A one-element view of the note held in the analysis, not a copy, so it must not outlive the
  // analysis.
  return std::span<const std::string>(&analysis.stateLevels().note, 1);
}

}  // namespace

// The record-wide values do not consult the transitions, so a constant record does not stop them.
Result<Statistics> PulseAnalysis::maximum() const {
  return one(maximum_);
}
Result<Statistics> PulseAnalysis::minimum() const {
  return one(minimum_);
}
Result<Statistics> PulseAnalysis::peakToPeak() const {
  return one(maximum_ - minimum_);
}
Result<Statistics> PulseAnalysis::mean() const {
  return one(mean_);
}
Result<Statistics> PulseAnalysis::rms() const {
  return one(rms_);
}
Result<Statistics> PulseAnalysis::acRms() const {
  return one(acRms_);
}
Result<Statistics> PulseAnalysis::high() const {
  return withWarnings(one(levels_.high), levelWarnings(*this));
}
Result<Statistics> PulseAnalysis::low() const {
  return withWarnings(one(levels_.low), levelWarnings(*this));
}
Result<Statistics> PulseAnalysis::amplitude() const {
  return withWarnings(one(levels_.amplitude), levelWarnings(*this));
}

Result<Statistics> PulseAnalysis::riseTime() const {
  return perTransition(*this, Polarity::rising, duration);
}

Result<Statistics> PulseAnalysis::fallTime() const {
  return perTransition(*this, Polarity::falling, duration);
}

Result<Statistics> PulseAnalysis::riseSlewRate() const {
  const double span = references_.distal - references_.proximal;
  // Levels 4.0 apart crossed in 2 µs give 2e6 per second.
  return perTransition(*this, Polarity::rising,
                       [span](const Transition& t) { return span / duration(t); });
}

Result<Statistics> PulseAnalysis::fallSlewRate() const {
  const double span = references_.distal - references_.proximal;
  // Since duration() is never negative, the result takes the sign of the span, just as for rising
  // edges.
  return perTransition(*this, Polarity::falling,
                       [span](const Transition& t) { return span / duration(t); });
}

namespace {

// The shape measurements need flat states to measure against.
Result<Statistics> shapeOf(const PulseAnalysis& analysis, const std::vector<double>& values,
                           const char* reasonWhenNone) {
  // A constant record is left to everyTransition, so that its own reason is reported instead of
  // the note about the levels. Otherwise the fallback refuses the measurement even if values are
  // present.
  if (analysis.stateLevels().fellBackToMinMax && noTransitionsAtAll(analysis) == nullptr) {
    return guarded<Statistics>(
        [&analysis] { return Result<Statistics>::failure(analysis.stateLevels().note); });
  }
  return everyTransition(analysis, values, reasonWhenNone);
}

}  // namespace

Result<Statistics> PulseAnalysis::overshoot() const {
  return shapeOf(*this, overshoot_, "no transition found");
}

Result<Statistics> PulseAnalysis::undershoot() const {
  return shapeOf(*this, undershoot_, "no transition found");
}

Result<Statistics> PulseAnalysis::preshoot() const {
  return shapeOf(*this, preshoot_, "no transition found");
}

Result<Statistics> PulseAnalysis::settlingTime() const {
  // This text appears when transitions exist but each settling entry is NaN.
  return shapeOf(*this, settling_, "no transition settles within the band");
}

Result<Statistics> PulseAnalysis::period() const {
  return withWarnings(perCycle(*this, [](const Cycle& cycle) { return cycle.end - cycle.start; }),
                      periodWarnings_);
}

Result<Statistics> PulseAnalysis::frequency() const {
  Result<Statistics> periods = period();
  // The failure is returned unchanged, so frequency and period give the same reason.
  if (!periods) {
    return periods;
  }
  return guarded<Statistics>([&periods] {
    std::vector<double> frequencies;
    frequencies.reserve(periods->count);
    for (const double value : periods->occurrences) {
      frequencies.push_back(1.0 / value);
    }
    Result<Statistics> statistics = statisticsOf(std::move(frequencies), "no period");
    // The headline value is the reciprocal of the mean period, not the mean of the frequencies.
    // Periods of 1 ms and 3 ms give 500 Hz, whereas 1000 Hz and 333.3 Hz average 666.7 Hz.
    statistics->value = 1.0 / periods->mean;
    // The new statistics know nothing of the period's warnings, so they are carried over here.
    statistics->warnings = periods->warnings;
    return statistics;
  });
}

Result<Statistics> PulseAnalysis::positiveWidth() const {
  // Widths pair neighbouring transitions directly, so the period polarity has no influence and one
  // pulse is enough.
  return perPulse(*this, Polarity::rising, "no rising transition followed by a falling one",
                  [](const Transition& rise, const Transition& fall) {
                    return fall.mesialTime - rise.mesialTime;
                  });
}

Result<Statistics> PulseAnalysis::negativeWidth() const {
  return perPulse(*this, Polarity::falling, "no falling transition followed by a rising one",
                  [](const Transition& fall, const Transition& rise) {
                    return rise.mesialTime - fall.mesialTime;
                  });
}

Result<Statistics> PulseAnalysis::positiveDuty() const {
  const bool highFirst = options_.periodPolarity == Polarity::rising;
  return perCycle(*this, [highFirst](const Cycle& cycle) {
    // With falling periods, a cycle of 0, 3 and 10 is high from 3 to 10, giving 70 percent.
    const double high = highFirst ? cycle.middle - cycle.start : cycle.end - cycle.middle;
    return 100.0 * high / (cycle.end - cycle.start);
  });
}

Result<Statistics> PulseAnalysis::negativeDuty() const {
  const bool lowFirst = options_.periodPolarity == Polarity::falling;
  return perCycle(*this, [lowFirst](const Cycle& cycle) {
    // The complement of the high part: the same cycle of 0, 3 and 10 gives 30 percent here, so
    // both duties add up to 100 apart from rounding.
    const double low = lowFirst ? cycle.middle - cycle.start : cycle.end - cycle.middle;
    return 100.0 * low / (cycle.end - cycle.start);
  });
}

Result<Statistics> PulseAnalysis::cycleMean() const {
  // The stored values are passed without a move because later calls need them again.
  return guarded<Statistics>([this] { return statisticsOf(cycleMean_, noCycle(*this)); });
}

Result<Statistics> PulseAnalysis::cycleRms() const {
  // Using noCycle here keeps the reason the same as for period and duty when there is no cycle.
  return guarded<Statistics>([this] { return statisticsOf(cycleRms_, noCycle(*this)); });
}

}  // namespace scopedsp
