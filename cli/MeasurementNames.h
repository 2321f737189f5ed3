// The measurements the tool reports, as the registry (measure/MeasurementRegistry.h) lists
// them: their names (part of the JSON and CSV output: keep them), their order and their units.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "measure/MeasurementRegistry.h"

namespace scopedsp::cli {

using MeasurementName = MeasurementEntry;

// Every row the tool may report, in report order (the registry's rows).
inline const std::span<const MeasurementEntry> kMeasurementNames = measurements();

// The unit text of a figure of a channel whose samples are in channelUnit: a channel without a
// unit gives "" for its values and "1/s" for its slew rates (unitSymbol, measure/Transitions.h).
inline std::string unitText(MeasurementUnit unit, std::string_view channelUnit) {
  return unitSymbol(unit, channelUnit);
}

// Why --only cannot report name, or nothing when it can: a row of the registry, hN for N from 2
// to harmonics (the --harmonics setting), n_period_error_N for any N from 1. The text names the
// measurement and, for an unknown one, lists the known names ("unknown measurement 'x'; known:
// maximum, minimum, ...").
inline std::optional<std::string> refusedMeasurement(std::string_view name, int harmonics) {
  const MeasurementEntry* entry = findMeasurement(name);
  if (entry == nullptr) {
    return "unknown measurement '" + std::string(name) + "'; known: " + measurementNameList();
  }
  if (entry->family == Family::converter && entry->isPattern() &&
      patternNumber(*entry, name) > static_cast<std::size_t>(harmonics)) {
    const std::string measured = harmonics >= 2
                                     ? "harmonics 2 to " + std::to_string(harmonics) + " are"
                                     : std::string("no harmonic is");
    return std::string(name) + " lies beyond --harmonics " + std::to_string(harmonics) + " (" +
           measured + " measured)";
  }
  return std::nullopt;
}

}  // namespace scopedsp::cli
