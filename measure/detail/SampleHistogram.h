// The 100-bin histogram of a record's samples and the state levels taken from it. Internal to the
// measurement library.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "measure/Transitions.h"

namespace scopedsp::pulse {

inline constexpr std::size_t kHistogramBins = 100;

// Equal bins between the minimum and the maximum of the samples: sample x falls into bin
// floor((x - minimum) / (maximum - minimum) * 100), the maximum into the top bin. Each bin holds
// the number of its samples and their sum (when asked for).
struct SampleHistogram {
  double minimum = 0.0;
  double maximum = 0.0;
  std::array<std::size_t, kHistogramBins> counts{};
  std::array<double, kHistogramBins> sums{};
};

// Fills the histogram of samples, whose extremes are histogram.minimum < histogram.maximum (a
// finite difference), with the per-bin sums when withSums (they stay 0 otherwise), and returns
// the sum of (x - mean)^2 over the samples, taken in the same pass.
double fillHistogram(std::span<const double> samples, double mean, bool withSums,
                     SampleHistogram& histogram);

// The state levels by `method` from a filled histogram. When minimum == maximum (a constant
// record, histogram left empty) both levels are that value.
StateLevels stateLevelsFrom(const SampleHistogram& histogram, StateLevelMethod method);

}  // namespace scopedsp::pulse
