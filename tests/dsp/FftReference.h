// The transform exactly as defined, loop by loop, kept apart from the library so the library's
// fast paths can be compared with it bit for bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>

#include "internal/MathConstants.h"

namespace fft_reference {

// Radix-2 transform of n = 2^m points, m >= 0, in place in separate real and imaginary arrays. The
// inverse is the forward transform between two conjugations: dividing imag by -size does the first
// together with the 1/n scaling, and the last loop does the second.
inline void transform(double* real, double* imag, std::int32_t m, std::int32_t inverse) {
  const std::int64_t n = std::int64_t{1} << m;
  const double size = static_cast<double>(n);
  if (inverse != 0) {
    for (std::int64_t k = 0; k < n; ++k) {
      real[k] = real[k] / size;
      imag[k] = imag[k] / (-size);
    }
  }
  std::int64_t j = 0;
  // j is i with its m bits reversed, advanced by a carry from the top bit down: for n = 8 it runs
  // 0, 4, 2, 6, 1, 5, 3. The last index maps to itself and must stay out, as its carry loop would
  // reach k = 0 and never end.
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
    const double theta = scopedsp::kPi / static_cast<double>(half);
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

}  // namespace fft_reference
