// The signal-processing operations of SignalDsp for new C++ code: spans in and out, enum
// classes (windows as WindowShape, dsp/MeasurementWindows.h), searches that say "not found" with an
// empty optional. Header-only: every function checks its spans once, narrows their size to the
// array API's 32-bit count and calls the array operation, so it gives bit for bit what that call
// gives.
//
// Size rules, the same everywhere: a span holds at most kLargestCount elements, and the spans
// of one call are of the same size (an output may be larger than its input where said). When a
// call breaks them, nothing is read or written, and the function gives false (operations that
// write), NaN (values) or an empty optional (searches).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "dsp/MeasurementWindows.h"
#include "dsp/SignalDsp.h"

namespace scopedsp {

// The most elements a span may hold: the largest signed 32-bit count.
inline constexpr std::size_t kLargestCount = std::numeric_limits<std::int32_t>::max();

// The span's size as the array API's count, or nothing when it does not fit.
template <class T>
constexpr std::optional<std::int32_t> elementCount(std::span<T> values) {
  if (values.size() > kLargestCount) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(values.size());
}

// The common size of spans that must be equally long, or nothing.
template <class T, class... U>
constexpr std::optional<std::int32_t> commonCount(std::span<T> first, std::span<U>... others) {
  if (((others.size() != first.size()) || ...)) {
    return std::nullopt;
  }
  return elementCount(first);
}

// The selector of a window shape in the array API: the thirteen shapes cosine .. none are its
// windows, in its order; the shapes only MeasurementWindow builds (flat top, Kaiser, 7-term
// Blackman-Harris) have none.
constexpr std::optional<WindowKind> windowKind(WindowShape shape) {
  const auto selector = static_cast<std::int32_t>(shape);
  if (selector < COSIN || selector > NOWIN) {
    return std::nullopt;
  }
  return static_cast<WindowKind>(selector);
}

// The direction of fft: forward unscaled, inverse scaled by 1/n.
enum class Direction { forward, inverse };

// An open interval of levels: a value lies inside when lower < value < upper.
struct Interval {
  double lower;
  double upper;
};

namespace span_detail {

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// A found index, or nothing when the array search gave its count.
inline std::optional<std::size_t> found(std::int32_t index, std::int32_t count) {
  if (index >= count) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(index);
}

// Calls call(count) with the spans' common count when the size rules hold; says whether it did.
template <class Call, class... Spans>
bool forward(Call call, Spans... spans) {
  const std::optional<std::int32_t> n = commonCount(spans...);
  if (n) {
    call(*n);
  }
  return n.has_value();
}

}  // namespace span_detail

// ---- Elementwise operations (SignalDsp's kernels, same arithmetic). Each gives false, touching
// nothing, when the size rules are broken. An output may be the very span of an input.

// out[i] = value
inline bool fill(std::span<double> out, double value) {
  return span_detail::forward([&](std::int32_t n) { signalDsp.fillVector(out.data(), value, n); },
                              out);
}

// values[i] += s
inline bool addScalar(std::span<double> values, double s) {
  return span_detail::forward([&](std::int32_t n) { signalDsp.addScalar(values.data(), s, n); },
                              values);
}

// values[i] -= s
inline bool subtractScalar(std::span<double> values, double s) {
  return span_detail::forward(
      [&](std::int32_t n) { signalDsp.subtractScalar(values.data(), s, n); }, values);
}

// values[i] *= s
inline bool multiplyScalar(std::span<double> values, double s) {
  return span_detail::forward(
      [&](std::int32_t n) { signalDsp.multiplyScalar(values.data(), s, n); }, values);
}

// values[i] /= s
inline bool divideScalar(std::span<double> values, double s) {
  return span_detail::forward([&](std::int32_t n) { signalDsp.divideScalar(values.data(), s, n); },
                              values);
}

// a[i] *= b[i]
inline bool multiplyInPlace(std::span<double> a, std::span<const double> b) {
  return span_detail::forward(
      [&](std::int32_t n) { signalDsp.multiplyInPlace(a.data(), b.data(), n); }, a, b);
}

// a[i] += b[i]
inline bool addInPlace(std::span<double> a, std::span<const double> b) {
  return span_detail::forward([&](std::int32_t n) { signalDsp.addInPlace(a.data(), b.data(), n); },
                              a, b);
}

// a[i] -= b[i]
inline bool subtractInPlace(std::span<double> a, std::span<const double> b) {
  return span_detail::forward(
      [&](std::int32_t n) { signalDsp.subtractInPlace(a.data(), b.data(), n); }, a, b);
}

// out[i] = a[i] * b[i]
inline bool multiply(std::span<double> out, std::span<const double> a, std::span<const double> b) {
  return span_detail::forward(
      [&](std::int32_t n) { signalDsp.multiplyVectors(out.data(), a.data(), b.data(), n); }, out, a,
      b);
}

// out[i] = a[i] + b[i]
inline bool add(std::span<double> out, std::span<const double> a, std::span<const double> b) {
  return span_detail::forward(
      [&](std::int32_t n) { signalDsp.addVectors(out.data(), a.data(), b.data(), n); }, out, a, b);
}

// out[i] = a[i] - b[i]
inline bool subtract(std::span<double> out, std::span<const double> a, std::span<const double> b) {
  return span_detail::forward(
      [&](std::int32_t n) { signalDsp.subtractVectors(out.data(), a.data(), b.data(), n); }, out, a,
      b);
}

// out[i] = hypotenuse(a[i], b[i]): the magnitude of a + i b
inline bool magnitude(std::span<double> out, std::span<const double> a, std::span<const double> b) {
  return span_detail::forward(
      [&](std::int32_t n) { signalDsp.computeMagnitude(out.data(), a.data(), b.data(), n); }, out,
      a, b);
}

// out[i] = in[i] * in[i]
inline bool square(std::span<double> out, std::span<const double> in) {
  return span_detail::forward(
      [&](std::int32_t n) { signalDsp.squareVector(out.data(), in.data(), n); }, out, in);
}

// out[i] = sqrt(in[i]): NaN for in[i] < 0
inline bool squareRoot(std::span<double> out, std::span<const double> in) {
  return span_detail::forward(
      [&](std::int32_t n) { signalDsp.sqrtVector(out.data(), in.data(), n); }, out, in);
}

// out[i] = in[i], exactly
inline bool convert(std::span<double> out, std::span<const std::int16_t> in) {
  return span_detail::forward(
      [&](std::int32_t n) { signalDsp.fromInt16(out.data(), in.data(), n); }, out, in);
}

// out[i] = in[i], exactly
inline bool convert(std::span<double> out, std::span<const std::int32_t> in) {
  return span_detail::forward(
      [&](std::int32_t n) { signalDsp.fromInt32(out.data(), in.data(), n); }, out, in);
}

// Clears the sign bit (-0.0 becomes +0.0).
inline bool absInPlace(std::span<double> values) {
  return span_detail::forward([&](std::int32_t n) { signalDsp.absInPlace(values.data(), n); },
                              values);
}

// Natural logarithm: ln 0 = -inf, ln of a negative = NaN.
inline bool lnInPlace(std::span<double> values) {
  return span_detail::forward([&](std::int32_t n) { signalDsp.lnInPlace(values.data(), n); },
                              values);
}

// As lnInPlace, base 10.
inline bool log10InPlace(std::span<double> values) {
  return span_detail::forward([&](std::int32_t n) { signalDsp.log10InPlace(values.data(), n); },
                              values);
}

// values[i], for i < size - window, becomes the mean of values[i .. i + window - 1] as they were
// at the call; the last `window` values keep theirs. False for a window < 1 (nothing changes).
// A failed scratch allocation leaves the values unchanged and is not reported.
inline bool movingAverage(std::span<double> values, std::int32_t window) {
  const auto n = elementCount(values);
  if (!n || window < 1) {
    return false;
  }
  signalDsp.movingAverage(values.data(), window, *n);
  return true;
}

// ---- Windows.

// The weights of `window` for weights.size() points, written in one forward pass. False, writing
// nothing, for a shape the array API does not have.
inline bool buildWindow(std::span<double> weights, WindowShape window) {
  const std::optional<WindowKind> kind = windowKind(window);
  const auto n = elementCount(weights);
  if (!kind || !n) {
    return false;
  }
  (signalDsp.*windowBuilder(*kind))(weights.data(), *n);
  return true;
}

// Multiplies data in place by the weights of `window`. False, touching nothing, for a shape the
// array API does not have. A failed scratch allocation leaves the data untouched and is not
// reported.
inline bool applyWindow(std::span<double> data, WindowShape window) {
  const std::optional<WindowKind> kind = windowKind(window);
  const auto n = elementCount(data);
  if (!kind || !n) {
    return false;
  }
  signalDsp.applyWindow(data.data(), *kind, *n);
  return true;
}

// ---- FFT.

// In-place transform of n = real.size() points, n a power of two up to 2^30, both spans of the
// same size: forward unscaled (a cosine of amplitude A at bin k gives |X[k]| = A n / 2), inverse
// scaled by 1/n. False, touching nothing, for any other size.
inline bool fft(std::span<double> real, std::span<double> imag, Direction direction) {
  const auto n = commonCount(real, imag);
  if (!n || *n == 0 || (*n & (*n - 1)) != 0 || *n > (std::int32_t{1} << 30)) {
    return false;
  }
  const auto log2Size = static_cast<std::int32_t>(std::countr_zero(static_cast<std::uint32_t>(*n)));
  signalDsp.fft(real.data(), imag.data(), log2Size, direction == Direction::inverse ? 1 : 0);
  return true;
}

// ---- Spectrum.

// doFFT: pads `in` with zeros to the next power of two, removes the mean, applies `window`,
// transforms and writes in.size() magnitudes to out (out at least as long as in; it may be the
// input's own memory). Gives the fundamental as a fractional bin of the first half, 0.0 for an
// empty input, a failed scratch allocation or more than 2^30 samples, and NaN when out is
// shorter than in or the array API has no such window.
inline double spectrum(std::span<double> out, std::span<const double> in, WindowShape window) {
  const std::optional<WindowKind> kind = windowKind(window);
  const auto n = elementCount(in);
  if (!kind || !n || out.size() < in.size()) {
    return span_detail::kNoValue;
  }
  return signalDsp.doFFT(out.data(), in.data(), *kind, *n);
}

// out[i] = atan2(imag[i], real[i]) in degrees, -180 .. +180.
inline bool phaseAngles(std::span<double> out, std::span<const double> real,
                        std::span<const double> imag) {
  const auto n = commonCount(out, real, imag);
  if (n) {
    signalDsp.computePhase(out.data(), real.data(), imag.data(), *n);
  }
  return n.has_value();
}

// 20 log10(value / reference) in dB, each argument below 1e-12 counting as 1e-12.
inline double dbRatio(double reference, double value) {
  return signalDsp.computeDbRatio(reference, value);
}

// True when the upper 16 bits of x are 0xfff8 (the default NaN of x86 arithmetic).
inline bool isIndefiniteNaN(double x) {
  return signalDsp.isIndefiniteNaN(x) != 0;
}

// ---- Peaks.

// The position of the first strict maximum above -1.0 among values[0 .. size - 2], refined by
// parabolic interpolation; values.back() is read only as the right neighbour of a maximum at
// size - 2. 0.0 when that maximum is at index 0, when nothing exceeds -1.0 and for fewer than
// two values.
inline double findPeak(std::span<const double> values) {
  const auto n = elementCount(values);
  if (!n) {
    return span_detail::kNoValue;
  }
  return *n < 2 ? 0.0 : signalDsp.findPeak(values.data(), *n - 1);
}

// The first sample strictly within max * fraction of max (max and min taken with 0), else the
// first strictly within |min * fraction| of min; nothing when neither exists.
inline std::optional<std::size_t> findNearExtreme(std::span<const double> values, double fraction) {
  const auto n = elementCount(values);
  if (!n) {
    return std::nullopt;
  }
  return span_detail::found(signalDsp.findNearExtreme(values.data(), fraction, *n), *n);
}

// The later sample of the first steepest neighbouring pair; nothing when no pair differs.
inline std::optional<std::size_t> findLargestStep(std::span<const double> values) {
  const auto n = elementCount(values);
  if (!n) {
    return std::nullopt;
  }
  const std::int32_t index = signalDsp.findLargestStep(values.data(), *n);
  if (index == 0) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(index);
}

// ---- Statistics, sums in index order.

// sum / (size + 1e-50): 0.0 when empty
inline double mean(std::span<const double> data) {
  const auto n = elementCount(data);
  return n ? signalDsp.computeMean(data.data(), *n) : span_detail::kNoValue;
}

// sqrt(sum of squares / (size + 1e-50))
inline double rms(std::span<const double> data) {
  const auto n = elementCount(data);
  return n ? signalDsp.computeRms(data.data(), *n) : span_detail::kNoValue;
}

// Sum of squared deviations from the mean over size - 1: NaN for one sample.
inline double variance(std::span<const double> data) {
  const auto n = elementCount(data);
  return n ? signalDsp.computeVariance(data.data(), *n) : span_detail::kNoValue;
}

// sqrt(variance)
inline double standardDeviation(std::span<const double> data) {
  const auto n = elementCount(data);
  return n ? signalDsp.computeStdDev(data.data(), *n) : span_detail::kNoValue;
}

// Root-sum-square (not RMS) of the `width` samples from centre - width / 2 on; nothing when
// that band does not lie inside data or width < 1.
inline std::optional<double> bandLevel(std::span<const double> data, std::size_t centre,
                                       std::size_t width) {
  const auto n = elementCount(data);
  if (!n || width < 1 || centre < width / 2 || centre - width / 2 + width > data.size()) {
    return std::nullopt;
  }
  return signalDsp.computeBandLevel(data.data(), static_cast<std::int32_t>(centre),
                                    static_cast<std::int32_t>(width));
}

// ---- Level-crossing searches: the index of the first sample that passes, or nothing. Tests
// run in blocks of 16 and then singly; inside the leading blocks a sample equal to the level
// passes, among the last size mod 16 samples it does not. NaN never passes.

inline std::optional<std::size_t> findFirstAtOrAbove(std::span<const double> data, double level) {
  const auto n = elementCount(data);
  if (!n) {
    return std::nullopt;
  }
  return span_detail::found(signalDsp.findFirstAtOrAbove(data.data(), level, *n), *n);
}

inline std::optional<std::size_t> findFirstAtOrBelow(std::span<const double> data, double level) {
  const auto n = elementCount(data);
  if (!n) {
    return std::nullopt;
  }
  return span_detail::found(signalDsp.findFirstAtOrBelow(data.data(), level, *n), *n);
}

// The first sample on the other side of the level from data[0] (data[0] itself included).
inline std::optional<std::size_t> findFirstCrossing(std::span<const double> data, double level) {
  const auto n = elementCount(data);
  if (!n) {
    return std::nullopt;
  }
  return span_detail::found(signalDsp.findFirstCrossing(data.data(), level, *n), *n);
}

// The first sample strictly inside the interval.
inline std::optional<std::size_t> findFirstBetween(std::span<const double> data,
                                                   Interval interval) {
  const auto n = elementCount(data);
  if (!n) {
    return std::nullopt;
  }
  return span_detail::found(
      signalDsp.findFirstBetween(data.data(), interval.upper, interval.lower, *n), *n);
}

// The number of crossings of the level, as SignalDsp::countCrossings counts them; 0 when the
// size rules are broken.
inline std::size_t countCrossings(std::span<const double> data, double level) {
  const auto n = elementCount(data);
  return n ? static_cast<std::size_t>(signalDsp.countCrossings(data.data(), level, *n)) : 0;
}

}  // namespace scopedsp
