/*
 * Collapses a capture's per-segment measurements into one summary per channel and measurement,
 * written over the channel's own list. summariseSegments walks the positions, taking their count
 * from the first segment, and across gathers the finite values at each one. Matching is by
 * position, not by name, so the segments must list the same channels and measurements in the same
 * order.
 */
#include "SegmentStatistics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace scopedsp::cli {

namespace {

Measurement across(const FileReport& report, std::size_t channel, std::size_t index) {
  const Measurement& first = report.segments.front().channels[channel].measurements[index];
  std::vector<double> values;
  for (const SegmentReport& segment : report.segments) {
    const Measurement& m = segment.channels[channel].measurements[index];
    if (m.value && std::isfinite(*m.value)) {
      values.push_back(*m.value);
    }
  }
  Measurement summary{first.name, first.unit, std::nullopt, 0, {}, {}, {}, {}, first.reason, {}};
  if (values.empty()) {
    summary.reason = "no segment has a value" + (first.reason.empty() ? "" : ": " + first.reason);
    return summary;
  }
  double sum = 0.0;
  for (const double v : values) {
    sum += v;
  }
  const double mean = sum / static_cast<double>(values.size());
  double squares = 0.0;
  for (const double v : values) {
    squares += (v - mean) * (v - mean);
  }
  summary.value = mean;
  summary.count = static_cast<std::int64_t>(values.size());
  summary.mean = mean;
  summary.min = *std::min_element(values.begin(), values.end());
  summary.max = *std::max_element(values.begin(), values.end());
  // Values 1, 2 and 3 have mean 2 and squares 2, giving sqrt(2 / 2) = 1; a single value would
  // divide by zero.
  summary.stddev =
      values.size() > 1 ? std::sqrt(squares / static_cast<double>(values.size() - 1)) : 0.0;
  // The first segment may lack a value where others have one, so its reason must not stay beside a
  // mean.
  summary.reason.clear();
  return summary;
}

}  // namespace

void summariseSegments(FileReport& report) {
  if (report.segments.empty()) {
    return;
  }
  for (std::size_t c = 0; c < report.channels.size(); ++c) {
    std::vector<Measurement> summaries;
    const std::size_t count = report.segments.front().channels[c].measurements.size();
    for (std::size_t i = 0; i < count; ++i) {
      summaries.push_back(across(report, c, i));
    }
    report.channels[c].measurements = std::move(summaries);
  }
}

}  // namespace scopedsp::cli
