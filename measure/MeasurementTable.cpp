// The pulse, record and pair rows of the measurement registry as the table of
// measure/Transitions.h, their units spelled, and the measurements looked up by name.
#include <array>
#include <cstddef>
#include <exception>
#include <string>
#include <utility>
#include <variant>

#include "detail/MeasurementRows.h"
#include "detail/OccurrenceStatistics.h"
#include "measure/Transitions.h"

namespace scopedsp {

namespace {

using Unit = MeasurementUnit;

// The type of function held in compute decides, not the family, so a row joins the table through
// its accessor. It is constexpr because the array size below depends on it.
constexpr bool takenFromPulseAnalysis(const MeasurementEntry& entry) {
  return std::holds_alternative<PulseAccessor>(entry.compute) ||
         std::holds_alternative<PairFunction>(entry.compute);
}

// Must count with the same test that pulseRows filters by: that keeps i within the array and
// leaves no blank row at its end.
constexpr std::size_t pulseRowCount() {
  std::size_t count = 0;
  for (const MeasurementEntry& entry : detail::kMeasurementRows) {
    count += takenFromPulseAnalysis(entry) ? 1 : 0;
  }
  return count;
}

// The registry's PulseAnalysis rows, in its order.
constexpr std::array<MeasurementInfo, pulseRowCount()> pulseRows() {
  std::array<MeasurementInfo, pulseRowCount()> rows{};
  std::size_t i = 0;
  for (const MeasurementEntry& entry : detail::kMeasurementRows) {
    if (takenFromPulseAnalysis(entry)) {
      // The last field is true for rows that compare two records.
      rows[i++] = {entry.name, entry.unit, std::holds_alternative<PairFunction>(entry.compute)};
    }
  }
  return rows;
}

// Built at compile time with static storage, so the span from measurementTable stays valid and
// needs no set-up at run time.
constexpr std::array<MeasurementInfo, pulseRowCount()> kMeasurements = pulseRows();

// The row of name whose compute is an Alternative, or null.
template <class Alternative>
const Alternative* computeOf(std::string_view name) {
  for (const MeasurementEntry& entry : detail::kMeasurementRows) {
    if (entry.name == name) {
      // The first row with this name settles the search. Null means either that its compute is of
      // another kind or, below, that no row has the name; callers cannot tell these apart.
      return std::get_if<Alternative>(&entry.compute);
    }
  }
  return nullptr;
}

}  // namespace

std::span<const MeasurementInfo> measurementTable() noexcept {
  return kMeasurements;
}

namespace {

std::string spell(MeasurementUnit unit, std::string_view signalUnit) {
  switch (unit) {
    case Unit::signal:
      return std::string(signalUnit);
    case Unit::signalPerSecond:
      // "V" gives "V/s"; an empty unit gives "1/s" so that the symbol does not start with a slash.
      return signalUnit.empty() ? std::string("1/s") : std::string(signalUnit) + "/s";
    case Unit::seconds:
      return "s";
    case Unit::hertz:
      return "Hz";
    case Unit::percent:
      return "%";
    case Unit::degrees:
      return "deg";
    case Unit::decibel:
      return "dB";
    case Unit::decibelCarrier:
      return "dBc";
    case Unit::bits:
      return "bits";
    // Counts and ratios have no symbol, so an empty result is normal here and not a sign of
    // failure.
    case Unit::count:
    case Unit::ratio:
      return "";
  }
  return "";
}

}  // namespace

// An exception while the string is built also ends as an empty string, so no std::exception
// reaches the caller.
std::string unitSymbol(MeasurementUnit unit, std::string_view signalUnit) {
  try {
    return spell(unit, signalUnit);
  } catch (const std::exception&) {
    return {};
  }
}

Result<Statistics> PulseAnalysis::measure(std::string_view name) const {
  if (const PulseAccessor* accessor = computeOf<PulseAccessor>(name)) {
    // The row stores a pointer to a member function, which is called on this analysis.
    return (this->*(*accessor))();
  }
  return pulse::guarded<Statistics>([name] {
    // A pair name gets a reason of its own. Other names without a PulseAccessor, including those
    // of other kinds of row, are reported as unknown.
    if (computeOf<PairFunction>(name) != nullptr) {
      return Result<Statistics>::failure("delay and phase compare two records");
    }
    std::string reason = "unknown measurement \"";
    reason.append(name).append("\"");
    return Result<Statistics>::failure(std::move(reason));
  });
}

Result<Statistics> measureBetween(std::string_view name, const PulseAnalysis& first,
                                  const PulseAnalysis& second) {
  if (const PairFunction* between = computeOf<PairFunction>(name)) {
    // The order of the two analyses is passed on unchanged, so first and second keep their roles
    // in the function of the row.
    return (*between)(first, second);
  }
  // Covers unknown names and single-record measurements alike. The text is put together inside the
  // guard because appending can allocate and throw.
  return pulse::guarded<Statistics>([name] {
    std::string reason = "\"";
    reason.append(name).append("\" is not a measurement between two records");
    return Result<Statistics>::failure(std::move(reason));
  });
}

}  // namespace scopedsp
