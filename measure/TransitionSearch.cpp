// Transitions between the two states: a state machine over the samples whose proximal and
// distal levels give the hysteresis, run by block searches, and crossings interpolated between
// bracketing samples.
#include "detail/TransitionSearch.h"

#include "detail/SampleScan.h"

namespace scopedsp::pulse {

double crossingPosition(std::span<const double> samples, std::size_t k, double level) {
  const double before = samples[k];
  const double after = samples[k + 1];
  const double index = static_cast<double>(k);
  return after == before ? index : index + (level - before) / (after - before);
}

namespace {

// The first k in from .. to - 1 whose pair k, k + 1 brackets level in the direction of travel
// (x_k <= level <= x_{k+1} rising, x_k >= level >= x_{k+1} falling). One exists: x_from lies on
// one side of every level of the transition and x_to on the other.
std::size_t firstBracket(std::span<const double> samples, std::size_t from, std::size_t to,
                         double level, bool rising) {
  for (std::size_t k = from; k < to; ++k) {
    const double before = samples[k];
    const double after = samples[k + 1];
    if (rising ? (before <= level && level <= after) : (before >= level && level >= after)) {
      return k;
    }
  }
  return to - 1;
}

}  // namespace

void findTransitions(std::span<const double> samples, std::size_t firstIndex,
                     const ReferenceValues& levels, const SearchBand& band, double startTime,
                     double sampleInterval, std::vector<Transition>& transitions,
                     std::vector<CrossingPositions>& positions) {
  // With the proximal and the distal level as thresholds, the start sample lies beyond the
  // first level crossed and the end sample beyond the last, while every sample between lies
  // strictly between them: the first crossing is bracketed by the first pair, the last by the
  // last pair. A wider band is searched for the first bracketing pair of each level.
  const bool plainBand = band.lower == levels.proximal && band.upper == levels.distal;
  const auto record = [&](Polarity polarity, std::size_t from, std::size_t to) {
    const bool rising = polarity == Polarity::rising;
    CrossingPositions at;
    const double first = rising ? levels.proximal : levels.distal;
    const double last = rising ? levels.distal : levels.proximal;
    const double fromFirst = crossingPosition(
        samples, plainBand ? from : firstBracket(samples, from, to, first, rising), first);
    const double toLast = crossingPosition(
        samples, plainBand ? to - 1 : firstBracket(samples, from, to, last, rising), last);
    at.proximal = rising ? fromFirst : toLast;
    at.distal = rising ? toLast : fromFirst;
    at.mesial = crossingPosition(samples, firstBracket(samples, from, to, levels.mesial, rising),
                                 levels.mesial);
    const double offset = static_cast<double>(firstIndex);
    at.proximal += offset;
    at.mesial += offset;
    at.distal += offset;

    Transition transition;
    transition.polarity = polarity;
    transition.startSample = firstIndex + from;
    transition.endSample = firstIndex + to;
    transition.proximalTime = startTime + at.proximal * sampleInterval;
    transition.mesialTime = startTime + at.mesial * sampleInterval;
    transition.distalTime = startTime + at.distal * sampleInterval;
    transitions.push_back(transition);
    positions.push_back(at);
  };

  // The state machine over the samples, run by searches: from a sample at or below the lower
  // threshold (the low state) the next transition is rising and ends at the first sample at or
  // above the upper threshold; it starts at the last sample at or below the lower threshold
  // before that. The high state mirrors it.
  const std::size_t count = samples.size();
  const double proximal = band.lower;
  const double distal = band.upper;
  const auto isLow = [proximal](double x) { return x <= proximal; };
  const auto isHigh = [distal](double x) { return x >= distal; };
  std::size_t i = findForward(samples, 0, count, [&](double x) { return isLow(x) || isHigh(x); });
  if (i == count) {
    return;
  }
  bool low = isLow(samples[i]);
  while (true) {
    const std::size_t end =
        low ? findForward(samples, i, count, isHigh) : findForward(samples, i, count, isLow);
    if (end == count) {
      return;
    }
    const std::size_t start =
        low ? findBackward(samples, i, end, isLow) : findBackward(samples, i, end, isHigh);
    record(low ? Polarity::rising : Polarity::falling, start, end);
    low = !low;
    i = end;
  }
}

}  // namespace scopedsp::pulse
