// Calibrated spectra: the windowed transform's squared magnitudes scaled to amplitude, power and
// density, and peak refinement against the window's response (Welch averaging: Welch.cpp).
#include "dsp/Spectra.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "dsp/SignalDsp.h"

namespace scopedsp {

namespace {

constexpr int kMostRefinementSteps = 60;
constexpr double kSettledOffset = 1e-11;  // bins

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

std::complex<double>* SpectrumWorkspace::take(std::size_t count) noexcept {
  if (count > capacity_ || !memory_) {
    std::unique_ptr<std::complex<double>[]> grown(new (std::nothrow)
                                                      std::complex<double>[count > 0 ? count : 1]);
    if (!grown) {
      return nullptr;
    }
    memory_ = std::move(grown);
    capacity_ = count;
  }
  return memory_.get();
}

namespace {

// The line a + b (j - (n - 1) / 2) that Detrend takes off a record (a = b = 0 for none).
struct Trend {
  double mean = 0.0;
  double slope = 0.0;
};

Trend trendOf(std::span<const double> record, Detrend detrend) {
  Trend trend;
  if (detrend == Detrend::none) {
    return trend;
  }
  const auto n = static_cast<double>(record.size());
  double sum = 0.0;
  for (const double x : record) {
    sum += x;
  }
  trend.mean = sum / n;
  if (detrend == Detrend::linear && record.size() > 1) {
    const double centre = (n - 1.0) / 2.0;
    double moment = 0.0;
    double spread = 0.0;
    for (std::size_t j = 0; j < record.size(); ++j) {
      const double t = static_cast<double>(j) - centre;
      moment += t * record[j];
      spread += t * t;
    }
    trend.slope = moment / spread;
  }
  return trend;
}

}  // namespace

void SpectrumPlan::scaledPowers(std::span<const double> record, Detrend detrend, double scale,
                                double doubling, std::span<double> out,
                                std::complex<double>* scratch) const {
  // The scratch holds the bins, whose memory first holds the windowed record (the transform
  // reads its input in full before it writes), then the transform's own scratch.
  const std::size_t n = length();
  const std::size_t bins = binCount();
  double* const windowed = reinterpret_cast<double*>(scratch);
  const std::span<const double> w = window_.weights();
  const Trend trend = trendOf(record, detrend);
  if (detrend == Detrend::none) {
    for (std::size_t j = 0; j < n; ++j) {
      windowed[j] = record[j] * w[j];
    }
  } else if (detrend == Detrend::constant) {
    for (std::size_t j = 0; j < n; ++j) {
      windowed[j] = (record[j] - trend.mean) * w[j];
    }
  } else {
    const double centre = (static_cast<double>(n) - 1.0) / 2.0;
    for (std::size_t j = 0; j < n; ++j) {
      const double line = trend.mean + trend.slope * (static_cast<double>(j) - centre);
      windowed[j] = (record[j] - line) * w[j];
    }
  }
  const std::span<std::complex<double>> spectrum{scratch, bins};
  // The sizes are the plan's own, so the transform cannot refuse them.
  static_cast<void>(fft_.forward({windowed, n}, spectrum, {scratch + bins, fft_.scratchSize()}));
  // Scaled first and doubled after (exact: doubling is 1, 2 or 4), so that a zero bin stays zero
  // when doubling * scale would overflow. DC and (even n) Nyquist are not doubled.
  const double* const x = reinterpret_cast<const double*>(scratch);
  const std::size_t doubledEnd = n % 2 == 0 ? bins - 1 : bins;
  out[0] = (x[0] * x[0] + x[1] * x[1]) * scale;
  for (std::size_t k = 1; k < doubledEnd; ++k) {
    out[k] = ((x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1]) * scale) * doubling;
  }
  if (doubledEnd < bins) {
    const std::size_t k = bins - 1;
    out[k] = (x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1]) * scale;
  }
}

const char* SpectrumPlan::intervalFault(double sampleInterval) noexcept {
  const bool positiveFinite =
      sampleInterval > 0.0 && sampleInterval <= std::numeric_limits<double>::max();
  return positiveFinite ? nullptr : "the sample interval must be positive and finite";
}

const char* SpectrumPlan::sizeFault(std::span<const double> record,
                                    std::span<double> out) const noexcept {
  if (record.size() != length()) {
    return "the record's length differs from the plan's";
  }
  if (out.size() != binCount()) {
    return "the output must hold length / 2 + 1 bins";
  }
  return nullptr;
}

namespace {

constexpr const char* kNoScratch = "out of memory for the transform";

}  // namespace

Result<std::span<double>> SpectrumPlan::power(std::span<const double> record, std::span<double> out,
                                              SpectrumWorkspace& workspace) const {
  using R = Result<std::span<double>>;
  if (const char* fault = sizeFault(record, out)) {
    return R::failure(fault);
  }
  std::complex<double>* scratch = workspace.take(scratchSize());
  if (scratch == nullptr) {
    return R::failure(kNoScratch);
  }
  scaledPowers(record, Detrend::none, 1.0 / (window_.sum() * window_.sum()), 2.0, out, scratch);
  return out;
}

void SpectrumPlan::densityOf(std::span<const double> record, Detrend detrend, double sampleInterval,
                             std::span<double> out, std::complex<double>* scratch) const {
  const double scale = sampleInterval / window_.sumOfSquares();
  if (std::isfinite(scale)) {
    scaledPowers(record, detrend, scale, 2.0, out, scratch);
    return;
  }
  // A sum of squares below 1 at a sample interval near the largest double: scaled by the
  // interval and divided after, so that a zero bin stays zero.
  scaledPowers(record, detrend, sampleInterval, 2.0, out, scratch);
  for (double& bin : out) {
    bin /= window_.sumOfSquares();
  }
}

Result<std::span<double>> SpectrumPlan::density(std::span<const double> record,
                                                double sampleInterval, std::span<double> out,
                                                SpectrumWorkspace& workspace) const {
  using R = Result<std::span<double>>;
  if (const char* fault = intervalFault(sampleInterval)) {
    return R::failure(fault);
  }
  if (const char* fault = sizeFault(record, out)) {
    return R::failure(fault);
  }
  std::complex<double>* scratch = workspace.take(scratchSize());
  if (scratch == nullptr) {
    return R::failure(kNoScratch);
  }
  densityOf(record, Detrend::none, sampleInterval, out, scratch);
  return out;
}

void SpectrumPlan::amplitudeOf(std::span<const double> record, AmplitudeScale scale,
                               std::span<double> out, std::complex<double>* scratch) const {
  // The power bins as power() gives them; a doubled one holds A^2 / 2 for a peak amplitude A
  // (doubled once more in peak scale, 4 in all), DC and Nyquist hold A^2.
  const bool rms = scale == AmplitudeScale::rms || scale == AmplitudeScale::rmsDb;
  scaledPowers(record, Detrend::none, 1.0 / (window_.sum() * window_.sum()), rms ? 2.0 : 4.0, out,
               scratch);
  if (scale == AmplitudeScale::peakDb || scale == AmplitudeScale::rmsDb) {
    for (double& bin : out) {
      bin = 10.0 * std::log10(bin);
    }
    return;
  }
  // The array API's square-root kernel (the widest path the processor runs; the root is
  // correctly rounded on every path), in runs that fit its count.
  constexpr std::size_t kRun = std::size_t{1} << 30;
  for (std::size_t k = 0; k < out.size(); k += kRun) {
    const std::size_t count = std::min(kRun, out.size() - k);
    signalDsp.sqrtVector(out.data() + k, out.data() + k, static_cast<std::int32_t>(count));
  }
}

Result<std::span<double>> SpectrumPlan::amplitude(std::span<const double> record,
                                                  AmplitudeScale scale, std::span<double> out,
                                                  SpectrumWorkspace& workspace) const {
  using R = Result<std::span<double>>;
  if (const char* fault = sizeFault(record, out)) {
    return R::failure(fault);
  }
  std::complex<double>* scratch = workspace.take(scratchSize());
  if (scratch == nullptr) {
    return R::failure(kNoScratch);
  }
  amplitudeOf(record, scale, out, scratch);
  return out;
}

Result<std::span<double>> SpectrumPlan::power(std::span<const double> record,
                                              std::span<double> out) const {
  SpectrumWorkspace workspace;
  return power(record, out, workspace);
}

Result<std::span<double>> SpectrumPlan::density(std::span<const double> record,
                                                double sampleInterval,
                                                std::span<double> out) const {
  SpectrumWorkspace workspace;
  return density(record, sampleInterval, out, workspace);
}

Result<std::span<double>> SpectrumPlan::amplitude(std::span<const double> record,
                                                  AmplitudeScale scale,
                                                  std::span<double> out) const {
  SpectrumWorkspace workspace;
  return amplitude(record, scale, out, workspace);
}

Result<std::size_t> SpectrumPlan::peaks(std::span<const double> record, double sampleInterval,
                                        double threshold, std::span<SpectralPeak> out) const {
  SpectrumWorkspace workspace;
  return peaks(record, sampleInterval, threshold, out, workspace);
}

Result<std::size_t> SpectrumPlan::peaks(std::span<const double> record, double sampleInterval,
                                        double threshold, std::span<SpectralPeak> out,
                                        SpectrumWorkspace& workspace) const {
  using R = Result<std::size_t>;
  if (const char* fault = intervalFault(sampleInterval)) {
    return R::failure(fault);
  }
  // The amplitude spectrum lies in the workspace after the transform's scratch.
  if (record.size() != length()) {
    return R::failure("the record's length differs from the plan's");
  }
  std::complex<double>* scratch = workspace.take(scratchSize() + (binCount() + 1) / 2);
  if (scratch == nullptr) {
    return R::failure("out of memory for the spectrum");
  }
  const std::span<double> a{reinterpret_cast<double*>(scratch + scratchSize()), binCount()};
  amplitudeOf(record, AmplitudeScale::peak, a, scratch);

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

}  // namespace scopedsp
