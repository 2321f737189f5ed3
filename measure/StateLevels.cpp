// State levels: the histogram of the samples, split into a lower and an upper half, and the
// level of each half (its mode or its mean), or the extremes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>

#include "detail/SampleHistogram.h"

namespace scopedsp::pulse {

namespace {

// The histogram pass. Four sub-histograms taken in turn, so that runs of samples in one bin (the
// flat parts of a pulse) do not wait on each other's counter updates.
double fillBins(std::span<const double> samples, double mean, SampleHistogram& histogram) {
  const BinOf binOf(histogram);
  const double scale = histogram.sumScale;
  constexpr std::size_t kLanes = 4;
  std::array<std::array<std::size_t, kHistogramBins>, kLanes> counts{};
  std::array<std::array<double, kHistogramBins>, kLanes> sums{};
  std::array<std::array<double, kHistogramBins>, kLanes> lowest;
  std::array<std::array<double, kHistogramBins>, kLanes> highest;
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    lowest[lane].fill(std::numeric_limits<double>::infinity());
    highest[lane].fill(-std::numeric_limits<double>::infinity());
  }
  std::array<double, kLanes> squares{};
  const auto add = [&](std::size_t lane, double x) {
    const std::size_t bin = binOf(x);
    ++counts[lane][bin];
    sums[lane][bin] += x * scale;
    lowest[lane][bin] = x < lowest[lane][bin] ? x : lowest[lane][bin];
    highest[lane][bin] = x > highest[lane][bin] ? x : highest[lane][bin];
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
    histogram.lowest[bin] = std::min(std::min(lowest[0][bin], lowest[1][bin]),
                                     std::min(lowest[2][bin], lowest[3][bin]));
    histogram.highest[bin] = std::max(std::max(highest[0][bin], highest[1][bin]),
                                      std::max(highest[2][bin], highest[3][bin]));
  }
  return (squares[0] + squares[1]) + (squares[2] + squares[3]);
}

}  // namespace

double fillHistogram(std::span<const double> samples, double mean, SampleHistogram& histogram) {
  return fillBins(samples, mean, histogram);
}

namespace {

// The bins first .. end - 1 of a histogram: one half.
struct Half {
  std::size_t first;
  std::size_t end;
};

// A half's mode region (see HistogramStates) and whether it is a flat state.
struct ModeRegion {
  std::size_t first = 0;
  std::size_t end = 0;
  bool flat = false;
  double level = 0.0;  // mean of the region's samples
};

// A fifth of the half's samples in its mode region, and a tallest bin that holds twice the
// half's mean count per bin, make a flat state. A square wave puts nearly all of them there,
// Gaussian noise of a tenth of its amplitude three quarters; a sine's extreme bin holds about an
// eighth of its half; a triangle's bins are all alike.
constexpr std::size_t kFlatShareDivisor = 5;

ModeRegion modeRegion(const SampleHistogram& histogram, Half half) {
  std::size_t tallest = half.first;
  std::size_t total = 0;
  for (std::size_t bin = half.first; bin < half.end; ++bin) {
    total += histogram.counts[bin];
    if (histogram.counts[bin] > histogram.counts[tallest]) {
      tallest = bin;
    }
  }
  const std::size_t peak = histogram.counts[tallest];
  const auto tallEnough = [&](std::size_t bin) { return 2 * histogram.counts[bin] >= peak; };
  ModeRegion region;
  region.first = tallest;
  while (region.first > half.first && tallEnough(region.first - 1)) {
    --region.first;
  }
  region.end = tallest + 1;
  while (region.end < half.end && tallEnough(region.end)) {
    ++region.end;
  }
  double sum = 0.0;
  std::size_t count = 0;
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -lowest;
  for (std::size_t bin = region.first; bin < region.end; ++bin) {
    sum += histogram.sums[bin];
    count += histogram.counts[bin];
    lowest = std::min(lowest, histogram.lowest[bin]);
    highest = std::max(highest, histogram.highest[bin]);
  }
  const std::size_t width = half.end - half.first;
  region.flat = total > 0 && count * kFlatShareDivisor >= total && peak * width >= 2 * total;
  // The mean of the region's samples lies among them; rounding must not move it out of their
  // range (samples all of one value give that value); a sum that overflows stays for the
  // analysis to refuse.
  const double mean = count > 0 ? sum / static_cast<double>(count) / histogram.sumScale : 0.0;
  region.level = std::isfinite(mean) && count > 0 ? std::clamp(mean, lowest, highest) : mean;
  return region;
}

double halfMean(const SampleHistogram& histogram, Half half) {
  double sum = 0.0;
  std::size_t count = 0;
  for (std::size_t bin = half.first; bin < half.end; ++bin) {
    sum += histogram.sums[bin];
    count += histogram.counts[bin];
  }
  return sum / static_cast<double>(count) / histogram.sumScale;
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

HistogramStates histogramStates(const SampleHistogram& histogram) {
  HistogramStates states;
  if (!(histogram.minimum < histogram.maximum)) {
    return states;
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
  const ModeRegion lowMode = modeRegion(histogram, lower);
  const ModeRegion highMode = modeRegion(histogram, upper);
  states.splitBin = split;
  states.candidate = lowMode.flat && highMode.flat && lowMode.level < highMode.level;
  states.lowMode = lowMode.level;
  states.highMode = highMode.level;
  states.lowerMean = halfMean(histogram, lower);
  states.upperMean = halfMean(histogram, upper);
  return states;
}

StateLevels stateLevelsOf(const SampleHistogram& histogram, const HistogramStates& states,
                          bool flat, StateLevelMethod method) {
  if (!(histogram.minimum < histogram.maximum)) {
    return extremes(histogram, "constant record: high and low are its one value");
  }
  StateLevels levels;
  levels.method = method;
  if (method == StateLevelMethod::minMax) {
    levels = extremes(histogram, "");
  } else if (method == StateLevelMethod::histogramMean) {
    levels.low = states.lowerMean;
    levels.high = states.upperMean;
  } else if (!flat) {
    levels = extremes(histogram, "no flat states: the levels come from the extremes");
    levels.fellBackToMinMax = true;
  } else {
    levels.low = states.lowMode;
    levels.high = states.highMode;
  }
  levels.low = insideRange(histogram, levels.low);
  levels.high = insideRange(histogram, levels.high);
  levels.amplitude = levels.high - levels.low;
  levels.flatStates = flat;
  return levels;
}

}  // namespace scopedsp::pulse
