// MeasurementWindow, refinePeak, SpectrumPlan and WelchPlan on arbitrary records, lengths up to
// 2100, every window shape and symmetry, any Kaiser beta, sample interval, threshold, overlap
// and peak count, with any one allocation failing. Checked: a plan is made exactly when its
// arguments are valid, or says why not; a call with the wrong sizes or a bad sample interval
// fails and writes nothing, and so does one whose scratch cannot be had, otherwise it gives the
// bits of the call without failure; the window's figures are those of its weights (and its
// noise bandwidth is at least one bin, its response even and at most 1 for non-negative
// weights); for finite values of moderate size the power spectrum is that of a direct sum over
// the windowed record (short lengths), sums to the mean square under the rectangular window,
// and power, density and amplitude in every scale are the same spectrum scaled as their
// declarations say, never negative; peaks are the largest local maxima above the threshold,
// each refined within half a bin; Welch's density is the mean of its segments' densities.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "AllocationControl.h"
#include "FuzzInput.h"
#include "dsp/MeasurementWindows.h"
#include "dsp/Spectra.h"

namespace {

using allocation_control::liveAllocations;
using allocation_control::ScopedAllocationFailure;
using scopedsp::AmplitudeScale;
using scopedsp::MeasurementWindow;
using scopedsp::SpectrumPlan;
using scopedsp::WindowChoice;
using scopedsp::WindowShape;

constexpr std::int32_t kMaxLength = 2100;
constexpr std::size_t kMaxDirectLength = 64;
constexpr std::size_t kMaxPeaks = 12;
// Values up to this size keep the squares of a transform's bins far from overflow.
constexpr double kModerate = 1e100;
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kUnwritten = -12345.0;

bool positiveFinite(double x) {
  return x > 0.0 && std::isfinite(x);
}

bool moderate(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(),
                     [](double x) { return std::fabs(x) <= kModerate; });
}

bool untouched(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double x) { return x == kUnwritten; });
}

// Within `relative` of each other (equal infinities included).
bool close(double a, double b, double relative) {
  return a == b || std::fabs(a - b) <= relative * std::max(std::fabs(a), std::fabs(b)) + 1e-300;
}

bool doubled(std::size_t k, std::size_t n) {
  return k != 0 && !(n % 2 == 0 && k == n / 2);
}

// The window's figures against its own weights.
void checkWindow(const MeasurementWindow& window, std::size_t length, double offset) {
  FUZZ_CHECK(window.size() == length);
  const std::span<const double> w = window.weights();
  FUZZ_CHECK(w.size() == length);
  long double sum = 0.0L;
  long double squares = 0.0L;
  bool nonNegative = true;
  for (const double x : w) {
    FUZZ_CHECK(std::isfinite(x));
    sum += x;
    squares += static_cast<long double>(x) * x;
    nonNegative = nonNegative && x >= 0.0;
  }
  const double tolerance = 4.0 * kEpsilon * static_cast<double>(length);
  FUZZ_CHECK(close(window.sum(), static_cast<double>(sum), tolerance));
  FUZZ_CHECK(close(window.sumOfSquares(), static_cast<double>(squares), tolerance));
  FUZZ_CHECK(window.mainLobeHalfWidth() > 0.0 && std::isfinite(window.mainLobeHalfWidth()));
  if (!(window.sum() > 0.0)) {
    return;
  }
  // n sum(w^2) >= sum(w)^2 (Cauchy-Schwarz): no window passes less noise than one bin.
  FUZZ_CHECK(window.noiseBandwidth() >= 1.0 - tolerance);
  FUZZ_CHECK(close(window.response(0.0), 1.0, tolerance));
  const double at = window.response(offset);
  FUZZ_CHECK(at >= 0.0 && std::isfinite(at));
  // The phases 2 pi offset j / n carry an error that grows with the offset.
  const double atOffset = tolerance + 8.0 * kEpsilon * std::fabs(offset);
  FUZZ_CHECK(std::fabs(at - window.response(-offset)) <= atOffset);
  if (nonNegative) {
    FUZZ_CHECK(at <= 1.0 + atOffset);
  }
}

// refinePeak on the given amplitudes (any non-negative values) at every bin.
void checkRefinePeak(const MeasurementWindow& window, std::span<const double> amplitudes) {
  for (std::size_t k = 0; k < amplitudes.size(); ++k) {
    const scopedsp::RefinedTone tone = scopedsp::refinePeak(window, amplitudes, k);
    if (k == 0 || k + 1 == amplitudes.size()) {
      FUZZ_CHECK(tone.bin == static_cast<double>(k));
      FUZZ_CHECK(fuzz::sameValue(tone.amplitude, amplitudes[k]));
      continue;
    }
    FUZZ_CHECK(std::fabs(tone.bin - static_cast<double>(k)) <= 0.5);
  }
}

// The power spectrum of the windowed record by its definition, in long double.
std::vector<double> directPower(std::span<const double> record, const MeasurementWindow& window) {
  const std::size_t n = record.size();
  const std::size_t bins = n / 2 + 1;
  const std::span<const double> w = window.weights();
  constexpr long double kTwoPi = 6.283185307179586476925286766559L;
  std::vector<double> power(bins);
  for (std::size_t k = 0; k < bins; ++k) {
    std::complex<long double> sum = 0.0L;
    for (std::size_t j = 0; j < n; ++j) {
      const long double angle =
          -kTwoPi * static_cast<long double>((j * k) % n) / static_cast<long double>(n);
      sum += static_cast<long double>(record[j]) * w[j] *
             std::complex<long double>(std::cos(angle), std::sin(angle));
    }
    const long double s = window.sum();
    power[k] = static_cast<double>(std::norm(sum) * (doubled(k, n) ? 2.0L : 1.0L) / (s * s));
  }
  return power;
}

// One SpectrumPlan call into `out` (binCount() values unless `extra`), with `failure` armed:
// false when it failed, in which case `out` must be untouched.
template <class Call>
bool guardedCall(std::int32_t failure, std::vector<double>& out, Call call) {
  std::fill(out.begin(), out.end(), kUnwritten);
  const ScopedAllocationFailure scope(failure);
  const bool done = call(std::span<double>(out));
  FUZZ_CHECK(liveAllocations() == 0);
  if (!done) {
    FUZZ_CHECK(untouched(out));
  }
  return done;
}

struct Arguments {
  std::size_t length;
  WindowChoice choice;
  double sampleInterval;
  double threshold;
  double offset;
  std::size_t peakCount;
  std::size_t segmentLength;
  double overlap;
  scopedsp::Detrend detrend;
  std::int32_t failure;
};

bool windowArgumentsValid(const WindowChoice& choice, std::size_t length) {
  const bool betaValid = choice.shape != WindowShape::kaiser ||
                         (choice.kaiserBeta >= 0.0 && choice.kaiserBeta <= 500.0);
  return length > 0 && betaValid;
}

// Whether a plan can calibrate its spectra under this window: the window exists and its weights
// do not sum to zero.
bool planArgumentsValid(const WindowChoice& choice, std::size_t length) {
  if (!windowArgumentsValid(choice, length)) {
    return false;
  }
  const auto window = MeasurementWindow::create(choice, length);
  FUZZ_CHECK(window.ok());
  long double sum = 0.0L;
  bool nonZero = false;
  for (const double w : window->weights()) {
    sum += w;
    nonZero = nonZero || w != 0.0;
  }
  return sum > 0.0L && nonZero;
}

void checkSpectrumPlan(const Arguments& args, std::span<const double> record) {
  const auto made = SpectrumPlan::create(args.length, args.choice);
  if (!planArgumentsValid(args.choice, args.length)) {
    FUZZ_CHECK(!made.ok() && !made.reason().empty());
    return;
  }
  FUZZ_CHECK(made.ok());
  const SpectrumPlan& plan = *made;
  const std::size_t n = plan.length();
  const std::size_t bins = plan.binCount();
  FUZZ_CHECK(n == args.length && bins == n / 2 + 1);
  checkWindow(plan.window(), n, args.offset);

  // Wrong sizes and a bad sample interval write nothing.
  std::vector<double> wrong(bins + 1, kUnwritten);
  FUZZ_CHECK(!plan.power(record, wrong));
  FUZZ_CHECK(!plan.amplitude(record.first(n - 1), AmplitudeScale::peak,
                             std::span<double>(wrong).first(bins)));
  std::vector<scopedsp::SpectralPeak> peaks(kMaxPeaks);
  if (!positiveFinite(args.sampleInterval)) {
    FUZZ_CHECK(!plan.density(record, args.sampleInterval, std::span<double>(wrong).first(bins)));
    FUZZ_CHECK(!plan.peaks(record, args.sampleInterval, args.threshold, peaks));
  }
  FUZZ_CHECK(untouched(wrong));

  std::vector<double> power(bins, kUnwritten);
  FUZZ_CHECK(plan.power(record, power).ok());
  std::vector<double> out(bins);
  if (guardedCall(args.failure, out,
                  [&](std::span<double> o) { return plan.power(record, o).ok(); })) {
    FUZZ_CHECK(fuzz::sameValues(out.data(), power.data(), static_cast<std::int32_t>(bins)));
  }
  const double dt = positiveFinite(args.sampleInterval) ? args.sampleInterval : 1.0;
  std::vector<double> density(bins, kUnwritten);
  FUZZ_CHECK(plan.density(record, dt, density).ok());
  if (guardedCall(args.failure, out,
                  [&](std::span<double> o) { return plan.density(record, dt, o).ok(); })) {
    FUZZ_CHECK(fuzz::sameValues(out.data(), density.data(), static_cast<std::int32_t>(bins)));
  }
  const auto scale = static_cast<AmplitudeScale>(args.failure % 4);
  std::vector<double> amplitude(bins, kUnwritten);
  FUZZ_CHECK(plan.amplitude(record, scale, amplitude).ok());
  if (guardedCall(args.failure, out,
                  [&](std::span<double> o) { return plan.amplitude(record, scale, o).ok(); })) {
    FUZZ_CHECK(fuzz::sameValues(out.data(), amplitude.data(), static_cast<std::int32_t>(bins)));
  }
  for (std::size_t k = 0; k < bins; ++k) {
    FUZZ_CHECK(!(power[k] < 0.0) && !(density[k] < 0.0));
  }

  // Peaks, with and without a failing allocation.
  const std::span<scopedsp::SpectralPeak> wanted = std::span(peaks).first(args.peakCount);
  const auto found = plan.peaks(record, dt, args.threshold, wanted);
  FUZZ_CHECK(found.ok());
  {
    std::vector<scopedsp::SpectralPeak> again(args.peakCount);
    const ScopedAllocationFailure scope(args.failure);
    const auto second = plan.peaks(record, dt, args.threshold, again);
    FUZZ_CHECK(liveAllocations() == 0);
    FUZZ_CHECK(second.ok() ? *second == *found : !second.reason().empty());
  }

  if (!moderate(record)) {
    return;
  }
  const double tolerance = 64.0 * kEpsilon * (std::log2(4.0 * static_cast<double>(n)) + 1.0);
  double total = 0.0;
  double largest = 0.0;
  for (std::size_t k = 0; k < bins; ++k) {
    // The density may overflow for a sample interval near the largest double, never turn NaN.
    FUZZ_CHECK(std::isfinite(power[k]) && !std::isnan(density[k]));
    total += power[k];
    largest = std::max(largest, power[k]);
  }
  long double meanSquare = 0.0L;
  for (const double x : record) {
    meanSquare += static_cast<long double>(x) * x;
  }
  meanSquare /= static_cast<long double>(n);
  // The rounding of one bin is relative to the whole spectrum's power, not to the bin's own.
  const double absolute = tolerance * static_cast<double>(meanSquare) * static_cast<double>(n) *
                              plan.window().noiseBandwidth() +
                          1e-300;
  const bool rectangular =
      args.choice.shape == WindowShape::rectangular || args.choice.shape == WindowShape::none;
  if (rectangular) {
    // Parseval: the one-sided power bins add up to the mean square.
    FUZZ_CHECK(std::fabs(total - static_cast<double>(meanSquare)) <=
               tolerance * static_cast<double>(meanSquare) * static_cast<double>(n) + 1e-300);
  }
  if (n <= kMaxDirectLength) {
    const std::vector<double> direct = directPower(record, plan.window());
    for (std::size_t k = 0; k < bins; ++k) {
      FUZZ_CHECK(std::fabs(power[k] - direct[k]) <= absolute);
    }
  }
  // Density and amplitude are the power spectrum scaled.
  const scopedsp::MeasurementWindow& window = plan.window();
  // In long double: the factor itself may be subnormal in double for a tiny sample interval.
  const long double toDensity =
      static_cast<long double>(window.sum()) * window.sum() * dt / window.sumOfSquares();
  for (std::size_t k = 0; k < bins; ++k) {
    // Scaled by a sample interval near the smallest doubles, a density loses its precision in
    // the subnormals: the absolute floor covers it.
    const auto expected = static_cast<double>(power[k] * toDensity);
    const auto floor = static_cast<double>(absolute * toDensity);
    // (The library's own factor, interval / sum(w^2), is subnormal below a sample interval of
    // about 1e-308: the relation holds only up to that factor's lost digits, not checked.)
    const bool normalFactor = dt / window.sumOfSquares() >= std::numeric_limits<double>::min();
    if (normalFactor && std::isfinite(expected) && std::isfinite(density[k])) {
      FUZZ_CHECK(std::fabs(density[k] - expected) <=
                 8.0 * kEpsilon * (density[k] + floor) + 1e-300);
    }
    const bool rms = scale == AmplitudeScale::rms || scale == AmplitudeScale::rmsDb;
    const double squared = doubled(k, n) && !rms ? 2.0 * power[k] : power[k];
    if (scale == AmplitudeScale::peak || scale == AmplitudeScale::rms) {
      FUZZ_CHECK(amplitude[k] >= 0.0);
      FUZZ_CHECK(close(amplitude[k] * amplitude[k], squared, 8.0 * kEpsilon));
    } else if (squared > 0.0) {
      FUZZ_CHECK(close(std::pow(10.0, amplitude[k] / 10.0), squared, 1e-12));
    } else {
      FUZZ_CHECK(amplitude[k] == -INFINITY);
    }
  }

  // The peaks are the largest local maxima above the threshold of the peak amplitude spectrum.
  std::vector<double> peak(bins);
  FUZZ_CHECK(plan.amplitude(record, AmplitudeScale::peak, peak).ok());
  std::vector<double> maxima;
  for (std::size_t k = 1; k + 1 < bins; ++k) {
    if (peak[k] > args.threshold && peak[k] > peak[k - 1] && peak[k] >= peak[k + 1]) {
      maxima.push_back(peak[k]);
    }
  }
  std::sort(maxima.begin(), maxima.end(), std::greater<>());
  FUZZ_CHECK(*found == std::min(maxima.size(), args.peakCount));
  for (std::size_t i = 0; i < *found; ++i) {
    const scopedsp::SpectralPeak& p = wanted[i];
    // Refined by at most half a bin from a maximum in 1 .. bins - 2; exactly half way, the
    // maximum is the larger of the two bins around.
    FUZZ_CHECK(p.bin >= 0.5 && p.bin <= static_cast<double>(bins) - 1.5);
    const auto below = static_cast<std::size_t>(std::floor(p.bin));
    double at = 0.0;
    if (std::fabs(p.bin - static_cast<double>(below) - 0.5) < 1e-12) {
      at = std::max(peak[below], peak[below + 1]);
    } else {
      const auto k = static_cast<std::size_t>(std::lround(p.bin));
      FUZZ_CHECK(k >= 1 && k + 1 < bins);
      at = peak[k];
    }
    // Each reported bin is one of the maxima, and they come in falling order of bin amplitude.
    FUZZ_CHECK(at == maxima[i]);
    const double frequency = p.bin / (static_cast<double>(n) * dt);
    FUZZ_CHECK(!std::isfinite(frequency) || close(p.frequency, frequency, 4.0 * kEpsilon));
    FUZZ_CHECK(p.amplitude >= 0.0);
  }
  checkRefinePeak(window, peak);
}

void checkWelch(const Arguments& args, std::span<const double> record) {
  const auto made =
      scopedsp::WelchPlan::create(args.segmentLength, args.overlap, args.choice, {}, args.detrend);
  const bool overlapValid = args.overlap >= 0.0 && args.overlap <= 0.95;
  if (!overlapValid || !planArgumentsValid(args.choice, args.segmentLength)) {
    FUZZ_CHECK(!made.ok() && !made.reason().empty());
    return;
  }
  FUZZ_CHECK(made.ok());
  const scopedsp::WelchPlan& welch = *made;
  const std::size_t segment = welch.segmentLength();
  const std::size_t step = welch.step();
  FUZZ_CHECK(segment == args.segmentLength);
  FUZZ_CHECK(step >= 1 && step <= segment);
  const auto shared = static_cast<double>(segment - step);
  FUZZ_CHECK(step == 1 || std::fabs(shared - args.overlap * static_cast<double>(segment)) <= 0.5);
  // segmentCount: how many segments of `segment` samples, `step` apart, fit.
  std::size_t fitting = 0;
  while (fitting * step + segment <= record.size()) {
    ++fitting;
  }
  FUZZ_CHECK(welch.segmentCount(record.size()) == fitting);

  const std::size_t bins = welch.binCount();
  const double dt = positiveFinite(args.sampleInterval) ? args.sampleInterval : 1.0;
  std::vector<double> density(bins, kUnwritten);
  const auto result = welch.density(record, dt, density);
  if (fitting == 0) {
    FUZZ_CHECK(!result.ok() && !result.reason().empty());
    FUZZ_CHECK(untouched(density));
    return;
  }
  FUZZ_CHECK(result.ok());
  FUZZ_CHECK(welch.detrend() == args.detrend);
  // A workspace, reused, gives the same bits.
  scopedsp::SpectrumWorkspace workspace;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<double> again(bins, kUnwritten);
    FUZZ_CHECK(welch.density(record, dt, again, workspace).ok());
    FUZZ_CHECK(fuzz::sameValues(again.data(), density.data(), static_cast<std::int32_t>(bins)));
  }
  std::vector<double> out(bins);
  if (!positiveFinite(args.sampleInterval)) {
    FUZZ_CHECK(!guardedCall(0, out, [&](std::span<double> o) {
      return welch.density(record, args.sampleInterval, o).ok();
    }));
  }
  if (guardedCall(args.failure, out,
                  [&](std::span<double> o) { return welch.density(record, dt, o).ok(); })) {
    FUZZ_CHECK(fuzz::sameValues(out.data(), density.data(), static_cast<std::int32_t>(bins)));
  }
  if (!moderate(record) || args.detrend == scopedsp::Detrend::linear) {
    return;
  }
  // The mean of the segments' own densities, each segment less its mean (the sum in index order
  // over the count) when detrended.
  const auto plan = SpectrumPlan::create(segment, args.choice);
  FUZZ_CHECK(plan.ok());
  std::vector<long double> mean(bins, 0.0L);
  std::vector<double> one(bins);
  std::vector<double> part(segment);
  for (std::size_t s = 0; s < fitting; ++s) {
    double sum = 0.0;
    for (std::size_t j = 0; j < segment; ++j) {
      sum += record[s * step + j];
    }
    const double offset =
        args.detrend == scopedsp::Detrend::constant ? sum / static_cast<double>(segment) : 0.0;
    for (std::size_t j = 0; j < segment; ++j) {
      part[j] = record[s * step + j] - offset;
    }
    FUZZ_CHECK(plan->density(part, dt, one).ok());
    for (std::size_t k = 0; k < bins; ++k) {
      mean[k] += one[k];
    }
  }
  for (std::size_t k = 0; k < bins; ++k) {
    const double expected = static_cast<double>(mean[k] / static_cast<long double>(fitting));
    FUZZ_CHECK(density[k] >= 0.0);
    FUZZ_CHECK(std::isfinite(expected)
                   ? close(density[k], expected, 4.0 * kEpsilon * static_cast<double>(fitting))
                   : fuzz::sameValue(density[k], expected));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  allocation_control::reset();
  fuzz::Input in(data, size);
  Arguments args{};
  args.length =
      static_cast<std::size_t>(in.byte() < 200 ? in.integer(0, 80) : in.integer(0, kMaxLength));
  args.choice.shape = static_cast<WindowShape>(in.byte() % 16);
  args.choice.symmetry =
      in.byte() % 2 == 0 ? scopedsp::WindowSymmetry::periodic : scopedsp::WindowSymmetry::symmetric;
  args.choice.kaiserBeta = in.byte() < 128 ? in.integer(0, 40) * 0.5 : in.number();
  args.sampleInterval = in.number();
  args.threshold = in.number();
  args.offset = in.number();
  if (!(std::fabs(args.offset) <= 1e6)) {
    args.offset = 0.5;
  }
  args.peakCount = static_cast<std::size_t>(in.integer(0, kMaxPeaks));
  args.segmentLength = static_cast<std::size_t>(in.integer(0, 100));
  args.overlap = in.byte() < 160 ? in.integer(0, 20) * 0.05 : in.number();
  args.detrend = static_cast<scopedsp::Detrend>(in.byte() % 3);
  args.failure = in.integer(0, 4);
  const std::vector<double> record = in.numbers(static_cast<std::int32_t>(args.length));

  {
    const ScopedAllocationFailure scope(args.failure);
    {
      const auto window = MeasurementWindow::create(args.choice, args.length);
      FUZZ_CHECK(window.ok() || !window.reason().empty());
      FUZZ_CHECK(window.ok() || args.failure > 0 ||
                 !windowArgumentsValid(args.choice, args.length));
    }
    FUZZ_CHECK(liveAllocations() == 0);
  }
  if (args.length > 0) {
    checkSpectrumPlan(args, record);
  }
  checkWelch(args, record);
  return 0;
}
