// The shared steps of the spectrum analyser (see detail/SpectrumSteps.h).
#include "detail/SpectrumSteps.h"

#include <cstdint>

#include "dsp/SignalDsp.h"

namespace scopedsp::detail {

namespace {

// Keeps the divisor of computeMean from being zero; lost in the rounding of any count >= 1.
constexpr double kEmptyGuard = 1e-50;

}  // namespace

TransformSize transformSize(std::int32_t count) {
  TransformSize size{0, 1};
  while (size.n < count) {
    ++size.m;
    size.n *= 2;
  }
  return size;
}

void prepareTransform(double* real, double* imag, const double* in, std::int32_t count,
                      std::int32_t n, const double* weights) {
  // The sum of the padded record in index order. The padding adds +0.0 n - count times; once is
  // the same: x + 0.0 is x for every x but -0.0, which it turns into +0.0, and adding +0.0 to
  // +0.0 (or to a NaN) changes nothing more.
  double sum = 0.0;
  for (std::int32_t j = 0; j < count; ++j) {
    sum = sum + in[j];
  }
  if (n > count) {
    sum = sum + 0.0;
  }
  const double mean = sum / (static_cast<double>(n) + kEmptyGuard);
  const double padding = 0.0 - mean;
  if (weights != nullptr) {
    for (std::int32_t j = 0; j < count; ++j) {
      real[j] = (in[j] - mean) * weights[j];
    }
    for (std::int32_t j = count; j < n; ++j) {
      real[j] = padding * weights[j];
    }
  } else {
    for (std::int32_t j = 0; j < count; ++j) {
      real[j] = in[j] - mean;
    }
    for (std::int32_t j = count; j < n; ++j) {
      real[j] = padding;
    }
  }
  for (std::int32_t j = 0; j < n; ++j) {
    imag[j] = 0.0;
  }
}

double finishSpectrum(double* out, const double* real, const double* imag, std::int32_t count) {
  signalDsp.computeMagnitude(out, real, imag, count);
  return signalDsp.findPeak(out, count / 2);
}

}  // namespace scopedsp::detail
