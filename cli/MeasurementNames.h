// The names of the measurements the tool reports, in the order it reports them, and the unit of
// each. The names are part of the JSON and CSV output: keep them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scopedsp::cli {

enum class UnitKind { channel, seconds, hertz, percent, decibel, bits, degrees, slewRate };

struct MeasurementName {
  std::string_view name;
  UnitKind unit;
  bool pairOnly;  // measured on the second and later channels against the first one
};

inline constexpr MeasurementName kMeasurementNames[] = {
    {"maximum", UnitKind::channel, false},
    {"minimum", UnitKind::channel, false},
    {"peak_to_peak", UnitKind::channel, false},
    {"mean", UnitKind::channel, false},
    {"rms", UnitKind::channel, false},
    {"ac_rms", UnitKind::channel, false},
    {"high", UnitKind::channel, false},
    {"low", UnitKind::channel, false},
    {"amplitude", UnitKind::channel, false},
    {"period", UnitKind::seconds, false},
    {"frequency", UnitKind::hertz, false},
    {"rise_time", UnitKind::seconds, false},
    {"fall_time", UnitKind::seconds, false},
    {"rise_slew_rate", UnitKind::slewRate, false},
    {"fall_slew_rate", UnitKind::slewRate, false},
    {"positive_width", UnitKind::seconds, false},
    {"negative_width", UnitKind::seconds, false},
    {"positive_duty", UnitKind::percent, false},
    {"negative_duty", UnitKind::percent, false},
    {"overshoot", UnitKind::percent, false},
    {"undershoot", UnitKind::percent, false},
    {"preshoot", UnitKind::percent, false},
    {"settling_time", UnitKind::seconds, false},
    {"cycle_mean", UnitKind::channel, false},
    {"cycle_rms", UnitKind::channel, false},
    {"fundamental_frequency", UnitKind::hertz, false},
    {"fundamental_amplitude", UnitKind::channel, false},
    {"thd", UnitKind::decibel, false},
    {"thd_percent", UnitKind::percent, false},
    {"snr", UnitKind::decibel, false},
    {"sinad", UnitKind::decibel, false},
    {"sfdr", UnitKind::decibel, false},
    {"enob", UnitKind::bits, false},
    {"delay", UnitKind::seconds, true},
    {"phase", UnitKind::degrees, true},
};

// The unit text of kind for a channel whose samples are in channelUnit: a channel without a unit
// gives "" for its values and "1/s" for its slew rates.
inline std::string unitText(UnitKind kind, std::string_view channelUnit) {
  const std::string base(channelUnit);
  switch (kind) {
    case UnitKind::channel:
      return base;
    case UnitKind::seconds:
      return "s";
    case UnitKind::hertz:
      return "Hz";
    case UnitKind::percent:
      return "%";
    case UnitKind::decibel:
      return "dB";
    case UnitKind::bits:
      return "bits";
    case UnitKind::degrees:
      return "deg";
    case UnitKind::slewRate:
      return base.empty() ? std::string("1/s") : base + "/s";
  }
  return base;
}

// The entry of name, or nothing when the tool has no measurement of that name.
inline std::optional<MeasurementName> findMeasurement(std::string_view name) {
  for (const MeasurementName& entry : kMeasurementNames) {
    if (entry.name == name) {
      return entry;
    }
  }
  return std::nullopt;
}

}  // namespace scopedsp::cli
