// Roots of unity for the FFT plans' tables, in long double.
#include "detail/UnitRoots.h"

#include <cmath>
#include <cstdint>

#include "internal/ArrayMemory.h"

namespace scopedsp::radix_detail {
namespace {

constexpr long double kTwoPiLong = 6.283185307179586476925286766559005768L;

// e^{-2 pi i k / n} in long double, the angle kept within [-pi, pi] by taking the nearer of k
// and k - n.
void longRoot(std::int64_t k, std::int64_t n, long double& re, long double& im) {
  const std::int64_t nearest = 2 * k > n ? k - n : k;
  const long double angle =
      kTwoPiLong * static_cast<long double>(nearest) / static_cast<long double>(n);
  re = std::cos(angle);
  im = -std::sin(angle);
}

}  // namespace

void unitRoot(std::int64_t k, std::int64_t n, double& re, double& im) {
  long double r = 0.0L;
  long double i = 0.0L;
  longRoot(k, n, r, i);
  re = static_cast<double>(r);
  im = static_cast<double>(i);
}

bool unitRoots(std::int64_t n, std::int64_t count, double* re, double* im) {
  if (count <= 0) {
    return true;
  }
  std::int64_t step = 1;
  while (step * step < count) {
    ++step;
  }
  // Fine roots b < step: real parts, then imaginary parts.
  ScratchArray<long double> fine(2 * step);
  if (!fine) {
    return false;
  }
  for (std::int64_t b = 0; b < step; ++b) {
    longRoot(b % n, n, fine[b], fine[step + b]);
  }
  for (std::int64_t start = 0; start < count; start += step) {
    long double ar = 0.0L;
    long double ai = 0.0L;
    longRoot(start % n, n, ar, ai);
    const std::int64_t end = count - start < step ? count - start : step;
    for (std::int64_t b = 0; b < end; ++b) {
      const long double br = fine[b];
      const long double bi = fine[step + b];
      re[start + b] = static_cast<double>(ar * br - ai * bi);
      im[start + b] = static_cast<double>(ar * bi + ai * br);
    }
  }
  return true;
}

}  // namespace scopedsp::radix_detail
