// State levels: the histogram of the samples, split into a lower and an upper half, and the
// level of each half (its mode or its mean), or the extremes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>

#include "detail/SampleHistogram.h"

namespace scopedsp::pulse {

namespace {

// The histogram pass; the per-bin sums only when the levels are the halves' means.
template <bool kWithSums>
double fillBins(std::span<const double> samples, double mean, SampleHistogram& histogram) {
  const double lowest = histogram.minimum;
  const double range = histogram.maximum - lowest;
  const double scale = static_cast<double>(kHistogramBins) / range;
  // Below a range of about 1e-306, 100 / range overflows and (x - lowest) * scale would be
  // infinite or NaN: such offsets are divided by the range instead, which keeps them in 0 ... 1.
  const bool finiteScale = std::isfinite(scale);
  // Four sub-histograms taken in turn, so that runs of samples in one bin (the flat parts of a
  // pulse) do not wait on each other's counter updates.
  constexpr std::size_t kLanes = 4;
  std::array<std::array<std::size_t, kHistogramBins>, kLanes> counts{};
  std::array<std::array<double, kHistogramBins>, kLanes> sums{};
  std::array<double, kLanes> squares{};
  const auto add = [&](std::size_t lane, double x) {
    const double position = finiteScale
                                ? (x - lowest) * scale
                                : (x - lowest) / range * static_cast<double>(kHistogramBins);
    auto bin = static_cast<std::size_t>(position);
    bin = bin < kHistogramBins ? bin : kHistogramBins - 1;
    ++counts[lane][bin];
    if constexpr (kWithSums) {
      sums[lane][bin] += x;
    }
    squares[lane] += (x - mean) * (x - mean);
  };
  const std::size_t blocks = samples.size() / kLanes * kLanes;
  for (std::size_t i = 0; i < blocks; i += kLanes) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      add(lane, samples[i + lane]);
    }
  }
  for (std::size_t i = blocks; i < samples.size(); ++i) {
    add(0, samples[i]);
  }
  for (std::size_t bin = 0; bin < kHistogramBins; ++bin) {
    histogram.counts[bin] = (counts[0][bin] + counts[1][bin]) + (counts[2][bin] + counts[3][bin]);
    histogram.sums[bin] = (sums[0][bin] + sums[1][bin]) + (sums[2][bin] + sums[3][bin]);
  }
  return (squares[0] + squares[1]) + (squares[2] + squares[3]);
}

}  // namespace

double fillHistogram(std::span<const double> samples, double mean, bool withSums,
                     SampleHistogram& histogram) {
  return withSums ? fillBins<true>(samples, mean, histogram)
                  : fillBins<false>(samples, mean, histogram);
}

namespace {

// The bins first .. end - 1 of a histogram: one half.
struct Half {
  std::size_t first;
  std::size_t end;
};

// The tallest bin of a half when it is a clear mode: strictly taller than every other bin of the
// half and holding at least twice the half's mean count per bin. end when there is none.
std::size_t clearMode(const SampleHistogram& histogram, Half half) {
  std::size_t tallest = half.first;
  std::size_t total = 0;
  bool unique = true;
  for (std::size_t bin = half.first; bin < half.end; ++bin) {
    const std::size_t count = histogram.counts[bin];
    total += count;
    if (count > histogram.counts[tallest]) {
      tallest = bin;
      unique = true;
    } else if (bin != tallest && count == histogram.counts[tallest]) {
      unique = false;
    }
  }
  const std::size_t width = half.end - half.first;
  const bool tallEnough = histogram.counts[tallest] * width >= 2 * total;
  return unique && tallEnough && total > 0 ? tallest : half.end;
}

double binCentre(const SampleHistogram& histogram, std::size_t bin) {
  const double width =
      (histogram.maximum - histogram.minimum) / static_cast<double>(kHistogramBins);
  return histogram.minimum + (static_cast<double>(bin) + 0.5) * width;
}

double halfMean(const SampleHistogram& histogram, Half half) {
  double sum = 0.0;
  std::size_t count = 0;
  for (std::size_t bin = half.first; bin < half.end; ++bin) {
    sum += histogram.sums[bin];
    count += histogram.counts[bin];
  }
  return sum / static_cast<double>(count);
}

// A level held inside the samples' range. A bin centre, minimum + (bin + 1/2) width, rounds
// past the maximum when the range is below about 10^4 subnormal steps (the width rounds to a
// whole step), and the mean of a half whose samples all equal an extreme may round past it; both
// are pulled back onto the extreme. A level that is not finite (an overflowing sum) stays as it
// is, for the analysis to refuse.
double insideRange(const SampleHistogram& histogram, double level) {
  return std::isfinite(level) ? std::clamp(level, histogram.minimum, histogram.maximum) : level;
}

StateLevels extremes(const SampleHistogram& histogram, std::string note) {
  StateLevels levels;
  levels.high = histogram.maximum;
  levels.low = histogram.minimum;
  levels.amplitude = levels.high - levels.low;
  levels.method = StateLevelMethod::minMax;
  levels.note = std::move(note);
  return levels;
}

}  // namespace

StateLevels stateLevelsFrom(const SampleHistogram& histogram, StateLevelMethod method) {
  if (!(histogram.minimum < histogram.maximum)) {
    return extremes(histogram, "constant record: high and low are its one value");
  }
  if (method == StateLevelMethod::minMax) {
    return extremes(histogram, "");
  }
  std::size_t lowestOccupied = 0;
  while (histogram.counts[lowestOccupied] == 0) {
    ++lowestOccupied;
  }
  std::size_t highestOccupied = kHistogramBins - 1;
  while (histogram.counts[highestOccupied] == 0) {
    --highestOccupied;
  }
  const std::size_t split = (lowestOccupied + highestOccupied + 1) / 2;
  const Half lower{lowestOccupied, split};
  const Half upper{split, highestOccupied + 1};

  StateLevels levels;
  levels.method = method;
  if (method == StateLevelMethod::histogramMean) {
    levels.low = halfMean(histogram, lower);
    levels.high = halfMean(histogram, upper);
  } else {
    const std::size_t lowMode = clearMode(histogram, lower);
    const std::size_t highMode = clearMode(histogram, upper);
    if (lowMode == lower.end || highMode == upper.end) {
      const char* half = lowMode == lower.end ? "lower" : "upper";
      StateLevels fallBack =
          extremes(histogram, std::string("no clear mode in the ") + half +
                                  " half: levels are the minimum and the maximum");
      fallBack.fellBackToMinMax = true;
      return fallBack;
    }
    levels.low = binCentre(histogram, lowMode);
    levels.high = binCentre(histogram, highMode);
  }
  levels.low = insideRange(histogram, levels.low);
  levels.high = insideRange(histogram, levels.high);
  levels.amplitude = levels.high - levels.low;
  return levels;
}

}  // namespace scopedsp::pulse
