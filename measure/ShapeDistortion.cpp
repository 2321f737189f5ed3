// Pulse-shape and distortion measurements: overshoot and preshoot from a histogram of the
// samples, and the harmonic distortion of a periodic record from its GAUSS-windowed spectrum.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "dsp/SignalDsp.h"
#include "internal/ArrayMemory.h"
#include "measure/WaveMeasure.h"

namespace {

// The histogram spans the range in 1000 steps; bin 1000 holds the maximum itself.
constexpr std::int32_t kTopBin = 1000;
constexpr std::int32_t kMiddleBin = 500;
constexpr std::size_t kBinCount = kTopBin + 1;
using Histogram = std::array<std::int32_t, kBinCount>;
// Highest harmonic whose band level counts towards the distortion.
constexpr std::int32_t kHighestHarmonic = 8;

// Bin of a finite sample: trunc(scale * x + offset). Rounding can carry a value a little past
// either end of the range when the record's offset is large against its range; such a value is
// counted in the end bin, so no counter outside the histogram is ever touched.
std::int32_t histogramBin(double x, double scale, double offset) {
  const double position = scale * x + offset;
  if (!(position < kTopBin)) {
    return kTopBin;
  }
  return position > 0.0 ? static_cast<std::int32_t>(position) : 0;
}

// The most frequent bin of first .. last; the lowest wins among equal counts, and bin 0 stands
// when every bin of the span is empty.
std::int32_t mostFrequentBin(const Histogram& hist, std::int32_t first, std::int32_t last) {
  std::int32_t chosen = 0;
  std::int32_t best = 0;
  for (std::int32_t bin = first; bin <= last; ++bin) {
    if (hist[bin] > best) {
      best = hist[bin];
      chosen = bin;
    }
  }
  return chosen;
}

// Rounds a non-negative bin position to a whole bin the library's way: + 0.49, then truncation.
std::int32_t roundBin(double position) {
  return static_cast<std::int32_t>(position + 0.49);
}

}  // namespace

double WaveMeasure::MeasureOvershoot(const double* data, std::int32_t count, std::int32_t) const {
  const double maximum = Maximum(data, count);
  const double minimum = Minimum(data, count);
  const double range = maximum - minimum;
  if (range == 0.0) {
    return 0.0;
  }
  const double scale = kTopBin / range;
  // No finite range (a NaN or infinite extreme, or one too narrow to scale): nothing to bin.
  if (!std::isfinite(range) || !std::isfinite(scale)) {
    return 0.0;
  }
  const double offset = kTopBin - scale * maximum;

  Histogram hist{};
  for (std::int32_t i = 0; i < count; ++i) {
    if (std::isfinite(data[i])) {
      ++hist[histogramBin(data[i], scale, offset)];
    }
  }

  const std::int32_t baseBin = mostFrequentBin(hist, 0, kMiddleBin - 1);
  const std::int32_t topBin = mostFrequentBin(hist, kMiddleBin, kTopBin);
  // Each level is the lower edge of its bin.
  const double top = (topBin - offset) / scale;
  const double base = (baseBin - offset) / scale;
  const double amplitude = top - base;
  return (maximum - top) / amplitude * 100.0;
}

double WaveMeasure::MeasurePreshoot(const double* data, std::int32_t count,
                                    std::int32_t ignored) const {
  const scopedsp::ScratchArray<double> inverted(count);
  if (!inverted) {
    return 0.0;
  }
  std::copy_n(data, count, inverted.get());
  Negate(inverted.get(), count);
  return MeasureOvershoot(inverted.get(), count, ignored);
}

double WaveMeasure::MeasureReserved(std::int32_t, std::int32_t, std::int32_t) const {
  return 0.0;
}

double WaveMeasure::MeasureHarmonicDistortion(const double* data, double, double,
                                              std::int32_t count) const {
  const scopedsp::ScratchArray<double> scratch(count);
  if (!scratch) {
    return 0.0;
  }
  double* const spectrum = scratch.get();
  const double fundamental = signalDsp.doFFT(spectrum, data, GAUSS, count);

  // The eighth harmonic's bin, multiplied by 8 once more, must not exceed count; the product is
  // formed in double, where it is exact, so a large bin cannot wrap past the test. This also
  // keeps every bin below in range of an int and every band inside the spectrum. A NaN
  // fundamental fails the first test.
  double distortion = 0.0;
  const double eighthHarmonicBin = std::trunc(kHighestHarmonic * fundamental + 0.49);
  if (fundamental >= 1e-50 && kHighestHarmonic * eighthHarmonicBin <= count) {
    const std::int32_t width = roundBin(fundamental);
    if (width != 0) {
      const double level = signalDsp.computeBandLevel(spectrum, width, width);
      double harmonics = signalDsp.computeBandLevel(spectrum, roundBin(2 * fundamental), width);
      for (std::int32_t k = 3; k <= kHighestHarmonic; ++k) {
        harmonics += signalDsp.computeBandLevel(spectrum, roundBin(k * fundamental), width);
      }
      distortion = harmonics / level * 100.0;
    }
  }
  return distortion;
}
