// The transition search with hysteresis and the interpolated crossings. Internal to the
// measurement library.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "measure/Transitions.h"

namespace scopedsp::pulse {

// Where a transition crosses its three reference levels, in samples from the record's start
// (k + fraction).
struct CrossingPositions {
  double proximal = 0.0;
  double mesial = 0.0;
  double distal = 0.0;
};

// The position where the samples k and k + 1 of `samples` cross `level`:
// k + (level - x_k) / (x_{k+1} - x_k), or k when the two are equal.
double crossingPosition(std::span<const double> samples, std::size_t k, double level);

// The thresholds of the search: a transition runs from a sample at or beyond one to a sample
// at or beyond the other. lower <= the proximal level and upper >= the distal level.
struct SearchBand {
  double lower = 0.0;
  double upper = 0.0;
};

// Appends every transition of `samples` (the record's samples from index `firstIndex` on) to
// `transitions` and its crossing positions to `positions`, in time order. Indices and positions
// count from the record's first sample; times are startTime + position * sampleInterval.
// levels.proximal < levels.distal; band: the search's thresholds.
void findTransitions(std::span<const double> samples, std::size_t firstIndex,
                     const ReferenceValues& levels, const SearchBand& band, double startTime,
                     double sampleInterval, std::vector<Transition>& transitions,
                     std::vector<CrossingPositions>& positions);

}  // namespace scopedsp::pulse
