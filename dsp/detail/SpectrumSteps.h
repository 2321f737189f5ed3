// The steps of the spectrum analyser that doFFT and SpectrumAnalyzerPlan share: the padded
// length, the record made ready for the transform in one pass, and the magnitudes with the
// fundamental. Together with fft they give, element for element, the operations doFFT always
// did (copy, mean over the padded length, mean removal, window, transform, magnitudes, peak),
// in the same order and with the same roundings.
#pragma once

#include <cstdint>

namespace scopedsp::detail {

// Above this count the padded length 2^m no longer fits a signed 32-bit count.
inline constexpr std::int32_t kLargestTransformCount = std::int32_t{1} << 30;

// The padded length n = 2^m: the smallest power of two not below count (1 for count 0 or 1).
// count must lie within 0 .. kLargestTransformCount.
struct TransformSize {
  std::int32_t m;
  std::int32_t n;
};
TransformSize transformSize(std::int32_t count);

// Writes real[j] = (x[j] - mean) * weights[j] and imag[j] = 0.0 for j = 0 .. n - 1, where x[j]
// is in[j] for j < count and 0.0 after it, and mean is the sum of all n x[j] in index order
// divided by (n + 1e-50), as computeMean gives it. A null weights array leaves the factor out
// (the record stays unwindowed). Needs 0 <= count <= n. Every input sample is read here, so
// the spectrum may later be written over the input.
void prepareTransform(double* real, double* imag, const double* in, std::int32_t count,
                      std::int32_t n, const double* weights);

// out[i] = hypotenuse(real[i], imag[i]) for i < count, then findPeak over out[0 .. count/2 - 1]
// (which may read out[count / 2] as a neighbour): the fundamental as a fractional bin.
double finishSpectrum(double* out, const double* real, const double* imag, std::int32_t count);

}  // namespace scopedsp::detail
