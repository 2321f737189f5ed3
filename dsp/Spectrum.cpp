// The spectrum pipeline: the one-call analyser doFFT, the phase spectrum and the guarded
// decibel ratio.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "detail/SpectrumSteps.h"
#include "dsp/SignalDsp.h"
#include "internal/ArrayMemory.h"
#include "internal/BlockWalk.h"
#include "internal/MathConstants.h"

namespace {

// The smallest level computeDbRatio distinguishes; anything below counts as this.
constexpr double kDbFloor = 1e-12;

// Upper 16 bits of the default NaN that x86 arithmetic yields for an invalid operation.
constexpr std::uint64_t kIndefiniteNaNTop = 0xfff8;

}  // namespace

double SignalDsp::doFFT(double* out, const double* in, WindowKind kind, std::int32_t count) const {
  if (count < 0 || count > scopedsp::detail::kLargestTransformCount) {
    return 0.0;
  }
  const scopedsp::detail::TransformSize size = scopedsp::detail::transformSize(count);

  // Three scratch arrays, in this order: the real part, the imaginary part and the window's
  // weights. Without either part there is no spectrum; without the weights the record is
  // transformed unwindowed.
  const scopedsp::ScratchArray<double> real(size.n);
  if (!real) {
    return 0.0;
  }
  const scopedsp::ScratchArray<double> imag(size.n);
  if (!imag) {
    return 0.0;
  }
  {
    const WindowBuilder builder = windowBuilder(kind);
    scopedsp::ScratchArray<double> weights;
    if (builder != nullptr) {
      weights = scopedsp::ScratchArray<double>(size.n);
      if (weights) {
        (this->*builder)(weights.get(), size.n);
      }
    }
    scopedsp::detail::prepareTransform(real.get(), imag.get(), in, count, size.n, weights.get());
  }
  fft(real.get(), imag.get(), size.m, 0);
  return scopedsp::detail::finishSpectrum(out, real.get(), imag.get(), count);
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
