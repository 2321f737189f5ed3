// A measurement's figures as every output shows them: the JSON document, the JSON lines, the
// CSV rows and the Python module's rows all give these, so that they agree value for value.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "Report.h"

namespace scopedsp::cli {

struct ReportedFigures {
  std::optional<double> value;  // empty when there is none or it is not finite
  std::int64_t count = 0;       // 0 without a value
  std::optional<double> mean;   // empty without a value, or when not finite
  std::optional<double> min;
  std::optional<double> max;
  std::optional<double> stddev;
  std::optional<std::string> reason;  // why there is no value; empty when there is one
};

inline ReportedFigures reportedFigures(const Measurement& m) {
  const auto finite = [](const std::optional<double>& x) {
    return x && std::isfinite(*x) ? x : std::nullopt;
  };
  ReportedFigures figures;
  if (!finite(m.value)) {
    figures.reason = !m.value ? m.reason : std::string("the value is not finite");
    return figures;
  }
  figures.value = m.value;
  figures.count = m.count;
  figures.mean = finite(m.mean);
  figures.min = finite(m.min);
  figures.max = finite(m.max);
  figures.stddev = finite(m.stddev);
  return figures;
}

}  // namespace scopedsp::cli
