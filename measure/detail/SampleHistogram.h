// The 100-bin histogram of a record's samples and the state levels taken from it. Internal to the
// measurement library.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

#include "measure/Transitions.h"

namespace scopedsp::pulse {

inline constexpr std::size_t kHistogramBins = 100;

// Equal bins between the minimum and the maximum of the samples: sample x falls into bin
// floor((x - minimum) / (maximum - minimum) * 100), the maximum into the top bin. Each bin holds
// the number of its samples, their sum and their extremes (+inf and -inf for an empty bin). The
// sums are of the samples times sumScale, a power of two that keeps them finite (1 unless the
// samples are near the largest double): scaling by it is exact, so a mean taken from the sums
// and divided by it has the bits of the unscaled mean.
struct SampleHistogram {
  double minimum = 0.0;
  double maximum = 0.0;
  double sumScale = 1.0;
  std::array<std::size_t, kHistogramBins> counts{};
  std::array<double, kHistogramBins> sums{};
  std::array<double, kHistogramBins> lowest{};
  std::array<double, kHistogramBins> highest{};
};

// The bin of a sample, as the histogram pass computes it. Below a range of about 1e-306,
// 100 / range overflows and (x - lowest) * scale would be infinite or NaN: such offsets are
// divided by the range instead, which keeps them in 0 ... 1.
class BinOf {
public:
  explicit BinOf(const SampleHistogram& histogram)
      : lowest_(histogram.minimum),
        range_(histogram.maximum - histogram.minimum),
        scale_(static_cast<double>(kHistogramBins) / range_),
        finiteScale_(std::isfinite(scale_)) {}

  std::size_t operator()(double x) const {
    const double position = finiteScale_
                                ? (x - lowest_) * scale_
                                : (x - lowest_) / range_ * static_cast<double>(kHistogramBins);
    const auto bin = static_cast<std::size_t>(position);
    return bin < kHistogramBins ? bin : kHistogramBins - 1;
  }

private:
  double lowest_;
  double range_;
  double scale_;
  bool finiteScale_;
};

// The sumScale for count samples of at most magnitude: 1, or the power of two that brings the
// magnitude below 1 when count of them could overflow a sum.
inline double sumScaleFor(double magnitude, std::size_t count) {
  const double limit =
      std::numeric_limits<double>::max() / (2.0 * static_cast<double>(count) + 8.0);
  return magnitude > limit ? std::ldexp(1.0, -std::ilogb(magnitude) - 1) : 1.0;
}

// Fills the histogram of samples, whose extremes are histogram.minimum < histogram.maximum (a
// finite difference), with the per-bin counts and sums, and returns the sum of (x - mean)^2
// over the samples, taken in the same pass.
double fillHistogram(std::span<const double> samples, double mean, SampleHistogram& histogram);

// What the histogram says about the record's states. The histogram is split midway between its
// lowest and its highest occupied bin (bins below splitBin are the lower half). Each half's
// mode region is its tallest bin (the lowest one of equal counts) together with the contiguous
// bins on either side, inside the half, that hold at least half as many samples (the mode's
// full width at half maximum); a state's level is the mean of the samples in its region. The
// regions are candidates for flat states when in each half the tallest bin holds at least twice
// the half's mean count per bin and the region at least a fifth of the half's samples.
struct HistogramStates {
  bool candidate = false;
  std::size_t splitBin = 0;  // first bin of the upper half
  double lowMode = 0.0;      // mean of each mode region's samples
  double highMode = 0.0;
  double lowerMean = 0.0;  // mean of each half's samples
  double upperMean = 0.0;
};

// The halves and mode regions of a filled histogram; nothing is a candidate when minimum ==
// maximum (a constant record, histogram left empty).
HistogramStates histogramStates(const SampleHistogram& histogram);

// The state levels by `method`, flat telling whether the candidates are flat states (see
// estimateNoise). Both levels are the one value of a constant record; histogramMode without
// flat states falls back to the extremes and says so in the note.
StateLevels stateLevelsOf(const SampleHistogram& histogram, const HistogramStates& states,
                          bool flat, StateLevelMethod method);

}  // namespace scopedsp::pulse
