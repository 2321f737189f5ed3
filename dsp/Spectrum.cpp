// The spectrum pipeline: the one-call analyser doFFT, the phase spectrum and the guarded
// decibel ratio.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "dsp/SignalDsp.h"
#include "internal/ArrayMemory.h"
#include "internal/BlockWalk.h"
#include "internal/MathConstants.h"

namespace {

// Above this count the padded length 2^m no longer fits a signed 32-bit count.
constexpr std::int32_t kLargestTransformCount = std::int32_t{1} << 30;

// The smallest level computeDbRatio distinguishes; anything below counts as this.
constexpr double kDbFloor = 1e-12;

// Upper 16 bits of the default NaN that x86 arithmetic yields for an invalid operation.
constexpr std::uint64_t kIndefiniteNaNTop = 0xfff8;

}  // namespace

double SignalDsp::doFFT(double* out, const double* in, WindowKind kind, std::int32_t count) const {
  if (count < 0 || count > kLargestTransformCount) {
    return 0.0;
  }
  // Padded length n = 2^m: the smallest power of two not below count (1 for count 0 or 1).
  std::int32_t m = 0;
  std::int32_t n = 1;
  while (n < count) {
    ++m;
    n *= 2;
  }

  double* real = scopedsp::allocateArray<double>(n);
  if (real == nullptr) {
    return 0.0;
  }
  double* imag = scopedsp::allocateArray<double>(n);
  if (imag == nullptr) {
    scopedsp::releaseArray(real);
    return 0.0;
  }
  fillVector(real, 0.0, n);
  fillVector(imag, 0.0, n);
  std::copy_n(in, count, real);

  // The mean is taken over all n points, the zero padding included, and removed from all of
  // them, so the padding becomes -mean before the window spans the full n.
  const double mean = computeMean(real, n);
  subtractScalar(real, mean, n);
  applyWindow(real, kind, n);
  fft(real, imag, m, 0);
  computeMagnitude(out, real, imag, count);

  scopedsp::releaseArray(imag);
  scopedsp::releaseArray(real);
  return findPeak(out, count / 2);
}

void SignalDsp::computePhase(double* out, const double* real, const double* imag,
                             std::int32_t count) const {
  const double degreesPerRadian = 360.0 / (2.0 * scopedsp::kPi);
  scopedsp::forEachElement(
      count, [=](std::int32_t i) { out[i] = std::atan2(imag[i], real[i]) * degreesPerRadian; });
}

double SignalDsp::computeDbRatio(double reference, double value) const {
  // Negatives and zeros fall below the floor too; a NaN passes every comparison unchanged.
  if (reference < kDbFloor) {
    reference = kDbFloor;
  }
  if (value < kDbFloor) {
    value = kDbFloor;
  }
  if (isIndefiniteNaN(value) != 0) {
    value = kDbFloor;
  }
  return 20.0 * std::log10(value / reference);
}

std::int32_t SignalDsp::isIndefiniteNaN(double x) const {
  return (std::bit_cast<std::uint64_t>(x) >> 48) == kIndefiniteNaNTop ? 1 : 0;
}
