// Calibrated spectra: the windowed transform's squared magnitudes scaled to amplitude, power and
// density, Welch averaging over segments, and peak refinement against the window's response.
#include "dsp/Spectra.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "internal/ArrayMemory.h"

namespace scopedsp {

namespace {

constexpr int kMostRefinementSteps = 60;
constexpr double kSettledOffset = 1e-11;  // bins

bool positiveFinite(double x) {
  return x > 0.0 && x <= std::numeric_limits<double>::max();
}

// True for the bins that hold both the positive and the negative frequency's share.
bool isDoubled(std::size_t k, std::size_t length) {
  return k != 0 && !(length % 2 == 0 && k == length / 2);
}

std::int64_t asCount(std::size_t n) {
  return static_cast<std::int64_t>(n);
}

// The offset d in 0 ... 0.5 bin at which the window's response ratio response(1 - d) /
// response(d), which rises from response(1) at d = 0 to 1 at d = 0.5, equals `ratio`: the root
// of g(d) = response(1 - d) - ratio * response(d), by false position with the Illinois step
// (the end that stays has its value halved), which settles in a few evaluations. Gives the
// offset and the response there, each response taken once: response(0) is 1 by definition.
struct OffsetResponse {
  double offset;
  double response;
};

OffsetResponse offsetForRatio(const MeasurementWindow& window, double ratio) {
  double responseAtD = 1.0;
  const auto g = [&](double d) {
    responseAtD = window.response(d);
    return window.response(1.0 - d) - ratio * responseAtD;
  };
  double low = 0.0;
  double high = 0.5;
  double gLow = window.response(1.0) - ratio;
  if (!(gLow < 0.0)) {
    return {low, 1.0};
  }
  const double responseAtHalf = window.response(0.5);
  double gHigh = responseAtHalf - ratio * responseAtHalf;
  if (!(gHigh > 0.0)) {
    return {high, responseAtHalf};
  }
  double d = low;
  int kept = 0;  // which end stayed in the last step: -1 low, +1 high
  for (int i = 0; i < kMostRefinementSteps; ++i) {
    const double next = (low * gHigh - high * gLow) / (gHigh - gLow);
    const double gNext = g(next);
    const bool settled = std::fabs(next - d) < kSettledOffset;
    d = next;
    if (settled || gNext == 0.0) {
      break;
    }
    if (gNext > 0.0) {
      high = next;
      gHigh = gNext;
      gLow = kept == -1 ? gLow / 2.0 : gLow;
      kept = -1;
    } else {
      low = next;
      gLow = gNext;
      gHigh = kept == 1 ? gHigh / 2.0 : gHigh;
      kept = 1;
    }
  }
  return {d, responseAtD};
}

}  // namespace

RefinedTone refinePeak(const MeasurementWindow& window, std::span<const double> amplitudes,
                       std::size_t k) {
  if (k == 0 || k + 1 >= amplitudes.size() || !(amplitudes[k] > 0.0)) {
    return {static_cast<double>(k), k < amplitudes.size() ? amplitudes[k] : 0.0};
  }
  const double side = amplitudes[k + 1] >= amplitudes[k - 1] ? 1.0 : -1.0;
  const double neighbour = side > 0.0 ? amplitudes[k + 1] : amplitudes[k - 1];
  const OffsetResponse found = offsetForRatio(window, neighbour / amplitudes[k]);
  return {static_cast<double>(k) + side * found.offset, amplitudes[k] / found.response};
}

Result<SpectrumPlan> SpectrumPlan::create(std::size_t length, const WindowChoice& choice,
                                          PlanThreads threads) {
  Result<MeasurementWindow> window = MeasurementWindow::create(choice, length, threads);
  if (!window) {
    return Result<SpectrumPlan>::failure(window.reason());
  }
  // Every scale divides by the sum of the weights or of their squares (a symmetric Hann or
  // cosine window of 2 points is all zeros).
  if (!(window->sum() > 0.0 && window->sumOfSquares() > 0.0)) {
    return Result<SpectrumPlan>::failure("the window's weights sum to zero at this length");
  }
  Result<RealFftPlan> fft = RealFftPlan::create(length, threads);
  if (!fft) {
    return Result<SpectrumPlan>::failure(fft.reason());
  }
  return SpectrumPlan(std::move(*window), std::move(*fft));
}

bool SpectrumPlan::squaredMagnitudes(std::span<const double> record, std::span<double> out) const {
  // One block for the call: the bins, whose memory first holds the windowed record (the
  // transform reads its input in full before it writes), then the transform's own scratch.
  const std::size_t n = length();
  const std::size_t bins = binCount();
  const std::unique_ptr<std::complex<double>[]> memory(
      new (std::nothrow) std::complex<double>[bins + fft_.scratchSize()]);
  if (!memory) {
    return false;
  }
  double* const windowed = reinterpret_cast<double*>(memory.get());
  const std::span<const double> w = window_.weights();
  for (std::size_t j = 0; j < n; ++j) {
    windowed[j] = record[j] * w[j];
  }
  const std::span<std::complex<double>> spectrum{memory.get(), bins};
  if (!fft_.forward({windowed, n}, spectrum, {memory.get() + bins, fft_.scratchSize()})) {
    return false;
  }
  for (std::size_t k = 0; k < bins; ++k) {
    out[k] = std::norm(spectrum[k]);
  }
  return true;
}

Result<std::span<double>> SpectrumPlan::scaled(std::span<const double> record,
                                               std::span<double> out, double scale) const {
  using R = Result<std::span<double>>;
  if (record.size() != length()) {
    return R::failure("the record's length differs from the plan's");
  }
  if (out.size() != binCount()) {
    return R::failure("the output must hold length / 2 + 1 bins");
  }
  if (!squaredMagnitudes(record, out)) {
    return R::failure("out of memory for the transform");
  }
  for (std::size_t k = 0; k < out.size(); ++k) {
    // Scaled first and doubled after (exact), so that a zero bin stays zero when 2 * scale
    // would overflow.
    out[k] *= scale;
    if (isDoubled(k, length())) {
      out[k] *= 2.0;
    }
  }
  return out;
}

Result<std::span<double>> SpectrumPlan::power(std::span<const double> record,
                                              std::span<double> out) const {
  return scaled(record, out, 1.0 / (window_.sum() * window_.sum()));
}

Result<std::span<double>> SpectrumPlan::density(std::span<const double> record,
                                                double sampleInterval,
                                                std::span<double> out) const {
  if (!positiveFinite(sampleInterval)) {
    return Result<std::span<double>>::failure("the sample interval must be positive and finite");
  }
  const double scale = sampleInterval / window_.sumOfSquares();
  if (std::isfinite(scale)) {
    return scaled(record, out, scale);
  }
  // A sum of squares below 1 at a sample interval near the largest double: scaled by the
  // interval and divided after, so that a zero bin stays zero.
  Result<std::span<double>> density = scaled(record, out, sampleInterval);
  if (density) {
    for (double& bin : out) {
      bin /= window_.sumOfSquares();
    }
  }
  return density;
}

Result<std::span<double>> SpectrumPlan::amplitude(std::span<const double> record,
                                                  AmplitudeScale scale,
                                                  std::span<double> out) const {
  Result<std::span<double>> powers = power(record, out);
  if (!powers) {
    return powers;
  }
  const bool rms = scale == AmplitudeScale::rms || scale == AmplitudeScale::rmsDb;
  const bool db = scale == AmplitudeScale::peakDb || scale == AmplitudeScale::rmsDb;
  for (std::size_t k = 0; k < out.size(); ++k) {
    // A doubled power bin holds A^2 / 2 for a peak amplitude A; DC and Nyquist hold A^2.
    const double squared = isDoubled(k, length()) && !rms ? 2.0 * out[k] : out[k];
    out[k] = db ? 10.0 * std::log10(squared) : std::sqrt(squared);
  }
  return out;
}

Result<std::size_t> SpectrumPlan::peaks(std::span<const double> record, double sampleInterval,
                                        double threshold, std::span<SpectralPeak> out) const {
  using R = Result<std::size_t>;
  if (!positiveFinite(sampleInterval)) {
    return R::failure("the sample interval must be positive and finite");
  }
  ScratchArray<double> spectrum(asCount(binCount()));
  if (!spectrum) {
    return R::failure("out of memory for the spectrum");
  }
  const std::span<double> a{spectrum.get(), binCount()};
  Result<std::span<double>> amplitudes = amplitude(record, AmplitudeScale::peak, a);
  if (!amplitudes) {
    return R::failure(amplitudes.reason());
  }

  // The largest local maxima, kept in out in falling order of their bin amplitude.
  std::size_t found = 0;
  for (std::size_t k = 1; k + 1 < a.size(); ++k) {
    if (!(a[k] > threshold && a[k] > a[k - 1] && a[k] >= a[k + 1])) {
      continue;
    }
    std::size_t place = found < out.size() ? found : out.size();
    while (place > 0 && out[place - 1].amplitude < a[k]) {
      if (place < out.size()) {
        out[place] = out[place - 1];
      }
      --place;
    }
    if (place < out.size()) {
      out[place] = {static_cast<double>(k), 0.0, a[k]};
      found = found < out.size() ? found + 1 : found;
    }
  }

  for (std::size_t i = 0; i < found; ++i) {
    const RefinedTone refined = refinePeak(window_, a, static_cast<std::size_t>(out[i].bin));
    out[i] = {refined.bin, binFrequency(refined.bin, sampleInterval), refined.amplitude};
  }
  return found;
}

Result<WelchPlan> WelchPlan::create(std::size_t segmentLength, double overlap,
                                    const WindowChoice& choice, PlanThreads threads) {
  using R = Result<WelchPlan>;
  if (!(overlap >= 0.0 && overlap <= 0.95)) {
    return R::failure("the overlap must lie in 0 ... 0.95");
  }
  Result<SpectrumPlan> segment = SpectrumPlan::create(segmentLength, choice, threads);
  if (!segment) {
    return R::failure(segment.reason());
  }
  const auto shared =
      static_cast<std::size_t>(std::llround(overlap * static_cast<double>(segmentLength)));
  const std::size_t step = segmentLength - shared > 0 ? segmentLength - shared : 1;
  return WelchPlan(std::move(*segment), step);
}

std::size_t WelchPlan::segmentCount(std::size_t recordLength) const noexcept {
  return recordLength < segmentLength() ? 0 : 1 + (recordLength - segmentLength()) / step_;
}

Result<std::span<double>> WelchPlan::density(std::span<const double> record, double sampleInterval,
                                             std::span<double> out) const {
  using R = Result<std::span<double>>;
  const std::size_t segments = segmentCount(record.size());
  if (segments == 0) {
    return R::failure("the record is shorter than one segment");
  }
  if (out.size() != binCount()) {
    return R::failure("the output must hold segmentLength / 2 + 1 bins");
  }
  if (!positiveFinite(sampleInterval)) {
    return R::failure("the sample interval must be positive and finite");
  }
  // The sums build up in scratch, so that a segment failing part-way leaves out untouched.
  ScratchArray<double> one(asCount(binCount()));
  ScratchArray<double> sums(asCount(binCount()));
  if (!one || !sums) {
    return R::failure("out of memory for a segment's density");
  }
  for (std::size_t k = 0; k < out.size(); ++k) {
    sums[asCount(k)] = 0.0;
  }
  for (std::size_t s = 0; s < segments; ++s) {
    Result<std::span<double>> d = segment_.density(record.subspan(s * step_, segmentLength()),
                                                   sampleInterval, {one.get(), binCount()});
    if (!d) {
      return d;
    }
    for (std::size_t k = 0; k < out.size(); ++k) {
      sums[asCount(k)] += one[asCount(k)];
    }
  }
  for (std::size_t k = 0; k < out.size(); ++k) {
    out[k] = sums[asCount(k)] / static_cast<double>(segments);
  }
  return out;
}

}  // namespace scopedsp
