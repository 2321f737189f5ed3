// The measurement names and units of the contract, and the measurements looked up by name.
#include <array>
#include <exception>
#include <string>
#include <utility>

#include "detail/OccurrenceStatistics.h"
#include "measure/Transitions.h"

namespace scopedsp {

namespace {

using Unit = MeasurementUnit;

// Row order is part of the lookup: the first 25 rows pair by index with kAccessors, so "period" at
// index 9 is computed by the accessor at index 9. A new one-record measurement must go in ahead of
// "delay", with its accessor at the same index and both array sizes raised. The two rows flagged
// true compare two records and stay last, because they have no accessor.
constexpr std::array<MeasurementInfo, 27> kMeasurements{{
    {"maximum", Unit::signal, false},
    {"minimum", Unit::signal, false},
    {"peak_to_peak", Unit::signal, false},
    {"mean", Unit::signal, false},
    {"rms", Unit::signal, false},
    {"ac_rms", Unit::signal, false},
    {"high", Unit::signal, false},
    {"low", Unit::signal, false},
    {"amplitude", Unit::signal, false},
    {"period", Unit::seconds, false},
    {"frequency", Unit::hertz, false},
    {"rise_time", Unit::seconds, false},
    {"fall_time", Unit::seconds, false},
    {"rise_slew_rate", Unit::signalPerSecond, false},
    {"fall_slew_rate", Unit::signalPerSecond, false},
    {"positive_width", Unit::seconds, false},
    {"negative_width", Unit::seconds, false},
    {"positive_duty", Unit::percent, false},
    {"negative_duty", Unit::percent, false},
    {"overshoot", Unit::percent, false},
    {"undershoot", Unit::percent, false},
    {"preshoot", Unit::percent, false},
    {"settling_time", Unit::seconds, false},
    {"cycle_mean", Unit::signal, false},
    {"cycle_rms", Unit::signal, false},
    {"delay", Unit::seconds, true},
    {"phase", Unit::degrees, true},
}};

using Member = Result<Statistics> (PulseAnalysis::*)() const;

// The accessor of each one-record measurement, in the order of the table.
constexpr std::array<Member, 25> kAccessors{
    &PulseAnalysis::maximum,       &PulseAnalysis::minimum,       &PulseAnalysis::peakToPeak,
    &PulseAnalysis::mean,          &PulseAnalysis::rms,           &PulseAnalysis::acRms,
    &PulseAnalysis::high,          &PulseAnalysis::low,           &PulseAnalysis::amplitude,
    &PulseAnalysis::period,        &PulseAnalysis::frequency,     &PulseAnalysis::riseTime,
    &PulseAnalysis::fallTime,      &PulseAnalysis::riseSlewRate,  &PulseAnalysis::fallSlewRate,
    &PulseAnalysis::positiveWidth, &PulseAnalysis::negativeWidth, &PulseAnalysis::positiveDuty,
    &PulseAnalysis::negativeDuty,  &PulseAnalysis::overshoot,     &PulseAnalysis::undershoot,
    &PulseAnalysis::preshoot,      &PulseAnalysis::settlingTime,  &PulseAnalysis::cycleMean,
    &PulseAnalysis::cycleRms,
};

}  // namespace

// The span refers to an array with static storage, so it stays valid for as long as the program
// runs.
std::span<const MeasurementInfo> measurementTable() noexcept {
  return kMeasurements;
}

namespace {

// Building the strings may allocate and throw; unitSymbol, the caller, catches that.
std::string spell(MeasurementUnit unit, std::string_view signalUnit) {
  switch (unit) {
    case Unit::signal:
      return std::string(signalUnit);
    case Unit::signalPerSecond:
      // A slew rate still needs a unit when the signal has none: "V" gives "V/s", an empty unit
      // gives "1/s".
      return signalUnit.empty() ? std::string("1/s") : std::string(signalUnit) + "/s";
    case Unit::seconds:
      return "s";
    case Unit::hertz:
      return "Hz";
    case Unit::percent:
      return "%";
    case Unit::degrees:
      return "deg";
  }
  // Reached only by a value outside the enumerators handled above.
  return "";
}

}  // namespace

// An empty result is ambiguous: it means either a signal unit given as empty or a string that
// could not be built.
std::string unitSymbol(MeasurementUnit unit, std::string_view signalUnit) {
  try {
    return spell(unit, signalUnit);
  } catch (const std::exception&) {
    return {};
  }
}

// Names must match exactly, including case. The search stops at the size of kAccessors, not of the
// table, so the index is valid in both arrays.
Result<Statistics> PulseAnalysis::measure(std::string_view name) const {
  for (std::size_t i = 0; i < kAccessors.size(); ++i) {
    if (kMeasurements[i].name == name) {
      return (this->*kAccessors[i])();
    }
  }
  return pulse::guarded<Statistics>([name] {
    // These names are in the table but past the end of the search, so they get their own reason
    // instead of being called unknown.
    if (name == "delay" || name == "phase") {
      return Result<Statistics>::failure("delay and phase compare two records");
    }
    std::string reason = "unknown measurement \"";
    reason.append(name).append("\"");
    return Result<Statistics>::failure(std::move(reason));
  });
}

// The records are handed on in the order given. A one-record name such as "period" fails here,
// just as "delay" fails in PulseAnalysis::measure.
Result<Statistics> measureBetween(std::string_view name, const PulseAnalysis& first,
                                  const PulseAnalysis& second) {
  if (name == "delay") {
    return delay(first, second);
  }
  if (name == "phase") {
    return phase(first, second);
  }
  return pulse::guarded<Statistics>([name] {
    std::string reason = "\"";
    reason.append(name).append("\" is not a measurement between two records");
    return Result<Statistics>::failure(std::move(reason));
  });
}

}  // namespace scopedsp
