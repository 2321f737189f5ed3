// Radix-2 decimation-in-time FFT, in place on split real / imaginary arrays.
//
// The rounding of every result is fixed by the order of operations: the inverse scales the input
// before the butterflies, the input is permuted into bit-reversed order, and each stage builds
// its twiddles by a complex recurrence from one cosine and one sine, advanced from group to
// group. plainTransform below is that definition loop by loop; the vector paths
// (detail/FftTransform.h) reproduce it bit for bit, and fft picks the widest one the processor
// runs.
#include <cmath>
#include <cstdint>
#include <utility>

#include "detail/FftPaths.h"
#include "dsp/SignalDsp.h"
#include "internal/MathConstants.h"

namespace scopedsp::fft_detail {

void plainTransform(double* real, double* imag, std::int32_t m, std::int32_t inverse) {
  const std::int64_t n = std::int64_t{1} << m;
  const double size = static_cast<double>(n);

  if (inverse != 0) {
    // Conjugates and scales the input; the conjugate is undone after the butterflies.
    for (std::int64_t k = 0; k < n; ++k) {
      real[k] = real[k] / size;
      imag[k] = imag[k] / (-size);
    }
  }

  // Bit reversal by the counter method: j runs through the bit-reverses of i.
  std::int64_t j = 0;
  for (std::int64_t i = 0; i < n - 1; ++i) {
    if (i < j) {
      std::swap(real[i], real[j]);
      std::swap(imag[i], imag[j]);
    }
    std::int64_t k = n / 2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }

  for (std::int32_t s = 1; s <= m; ++s) {
    const std::int64_t span = std::int64_t{1} << s;
    const std::int64_t half = span / 2;
    const double theta = kPi / static_cast<double>(half);
    const double sr = std::cos(theta);
    const double si = -std::sin(theta);
    double wr = 1.0;
    double wi = 0.0;
    for (std::int64_t g = 0; g < half; ++g) {
      for (std::int64_t i = g; i < n; i += span) {
        const std::int64_t p = i + half;
        const double tr = real[p] * wr - imag[p] * wi;
        const double ti = real[p] * wi + imag[p] * wr;
        real[p] = real[i] - tr;
        imag[p] = imag[i] - ti;
        real[i] = real[i] + tr;
        imag[i] = imag[i] + ti;
      }
      const double t = wr;
      wr = t * sr - wi * si;
      wi = t * si + wi * sr;
    }
  }

  if (inverse != 0) {
    for (std::int64_t k = 0; k < n; ++k) {
      imag[k] = -imag[k];
    }
  }
}

bool avx2Supported() {
#if SCOPEDSP_FFT_X86_PATHS
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool avx512Supported() {
#if SCOPEDSP_FFT_X86_PATHS
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
#else
  return false;
#endif
}

}  // namespace scopedsp::fft_detail

void SignalDsp::fft(double* real, double* imag, std::int32_t m, std::int32_t inverse) const {
  using namespace scopedsp::fft_detail;
  if (m < 0 || m > kLargestLog2Size) {
    return;
  }
  // The vector paths keep values in registers between reads and writes, which is exact only for
  // two separate arrays; overlapping ones get the plain loop.
  const std::uintptr_t bytes = (std::uintptr_t{1} << m) * sizeof(double);
  const auto realAt = reinterpret_cast<std::uintptr_t>(real);
  const auto imagAt = reinterpret_cast<std::uintptr_t>(imag);
  if (realAt < imagAt + bytes && imagAt < realAt + bytes) {
    plainTransform(real, imag, m, inverse);
    return;
  }
#if SCOPEDSP_FFT_X86_PATHS
  if (avx512Supported()) {
    avx512Transform(real, imag, m, inverse);
    return;
  }
  if (avx2Supported()) {
    avx2Transform(real, imag, m, inverse);
    return;
  }
#endif
  baselineTransform(real, imag, m, inverse);
}
