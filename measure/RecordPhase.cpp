// Phase and delay between two analysed records, from their rising mesial instants.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "detail/OccurrenceStatistics.h"
#include "measure/Transitions.h"

namespace scopedsp {

namespace {

std::vector<double> risingMesialInstants(const PulseAnalysis& analysis) {
  std::vector<double> instants;
  for (const Transition& transition : analysis.transitions()) {
    if (transition.polarity == Polarity::rising) {
      instants.push_back(transition.mesialTime);
    }
  }
  return instants;
}

// The instant of `instants` (ascending, not empty) nearest to `time`; the earlier one on a tie.
double nearest(const std::vector<double>& instants, double time) {
  const auto after = std::lower_bound(instants.begin(), instants.end(), time);
  if (after == instants.begin()) {
    return *after;
  }
  if (after == instants.end()) {
    return instants.back();
  }
  const double before = *(after - 1);
  return time - before <= *after - time ? before : *after;
}

// Degrees wrapped to (-180, 180]. The remainder is exact, so no rounding can leave the range
// (a quotient rounded onto a whole number of turns could).
double wrapDegrees(double degrees) {
  const double wrapped = std::remainder(degrees, 360.0);
  return wrapped == -180.0 ? 180.0 : wrapped;
}

// Phase occurrences in degrees, or the failure; `period` receives the first's mean rising
// period in seconds.
Result<Statistics> phaseWithPeriod(const PulseAnalysis& first, const PulseAnalysis& second,
                                   double& period) {
  if (!first.noTransitionReason().empty()) {
    return Result<Statistics>::failure("the first record: " + first.noTransitionReason());
  }
  if (!second.noTransitionReason().empty()) {
    return Result<Statistics>::failure(second.noTransitionReason());
  }
  const std::vector<double> reference = risingMesialInstants(first);
  const std::vector<double> other = risingMesialInstants(second);
  if (reference.size() < 2) {
    return Result<Statistics>::failure("fewer than two rising transitions in the first record");
  }
  if (other.empty()) {
    return Result<Statistics>::failure("no rising transition in the second record");
  }
  // The mean of the consecutive periods.
  period = (reference.back() - reference.front()) / static_cast<double>(reference.size() - 1);
  std::vector<double> degrees;
  degrees.reserve(reference.size());
  for (const double instant : reference) {
    degrees.push_back(wrapDegrees(360.0 * (nearest(other, instant) - instant) / period));
  }
  return pulse::statisticsOf(std::move(degrees), "no rising transition");
}

}  // namespace

Result<Statistics> phase(const PulseAnalysis& first, const PulseAnalysis& second) {
  return pulse::guarded<Statistics>([&] {
    double period = 0.0;
    return phaseWithPeriod(first, second, period);
  });
}

Result<Statistics> delay(const PulseAnalysis& first, const PulseAnalysis& second) {
  return pulse::guarded<Statistics>([&]() -> Result<Statistics> {
    double period = 0.0;
    Result<Statistics> degrees = phaseWithPeriod(first, second, period);
    if (!degrees) {
      return degrees;
    }
    std::vector<double> seconds;
    seconds.reserve(degrees->count);
    for (const double value : degrees->occurrences) {
      seconds.push_back(value / 360.0 * period);
    }
    return pulse::statisticsOf(std::move(seconds), "no rising transition");
  });
}

}  // namespace scopedsp
