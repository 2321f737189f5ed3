/*
 * Thins a record to what a plot of a given width can show. The samples are split into at most one
 * run per column, and each run keeps its lowest and highest finite sample in time order, so narrow
 * spikes survive. The output array must hold envelopeCapacity points.
 */
#include "plot/Envelope.h"

#include <cmath>

namespace scopedsp::plot {

std::int64_t envelopeCapacity(std::int64_t count, std::int32_t columns) {
  if (count < 1 || columns < 1) {
    return 0;
  }
  return count <= columns ? count : 2 * static_cast<std::int64_t>(columns);
}

std::int64_t decimateEnvelope(const double* values, std::int64_t count, std::int32_t columns,
                              EnvelopePoint* out) {
  if (count < 1 || columns < 1) {
    return 0;
  }
  const std::int64_t runs = count < columns ? count : columns;
  std::int64_t written = 0;
  bool joined = false;
  for (std::int64_t run = 0; run < runs; ++run) {
    // Runs join without gaps or overlap: 10 samples in 4 runs start at 0, 2, 5 and 7.
    const std::int64_t first = run * count / runs;
    const std::int64_t last = (run + 1) * count / runs;
    std::int64_t lowest = -1;
    std::int64_t highest = -1;
    for (std::int64_t i = first; i < last; ++i) {
      if (!std::isfinite(values[i])) {
        continue;
      }
      if (lowest < 0 || values[i] < values[lowest]) {
        lowest = i;
      }
      if (highest < 0 || values[i] > values[highest]) {
        highest = i;
      }
    }
    if (lowest < 0) {
      // A run without finite samples breaks the line, so the next point starts a segment.
      joined = false;
      continue;
    }
    const std::int64_t earlier = lowest < highest ? lowest : highest;
    const std::int64_t later = lowest < highest ? highest : lowest;
    out[written++] = {earlier, values[earlier], !joined};
    if (later != earlier) {
      out[written++] = {later, values[later], false};
    }
    joined = true;
  }
  return written;
}

// Needs count >= 1, as points[0] is read unconditionally.
ValueRange envelopeRange(const EnvelopePoint* points, std::int64_t count) {
  ValueRange range{points[0].value, points[0].value};
  for (std::int64_t i = 1; i < count; ++i) {
    range.lowest = std::fmin(range.lowest, points[i].value);
    range.highest = std::fmax(range.highest, points[i].value);
  }
  return range;
}

}  // namespace scopedsp::plot
