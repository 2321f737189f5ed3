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
  const std::int64_t coarseCount = (count + step - 1) / step;
  // Fine roots b < step, then coarse roots a step for a < coarseCount: real parts, imaginary parts.
  ScratchArray<long double> fine(2 * step);
  ScratchArray<long double> coarse(2 * coarseCount);
  if (!fine || !coarse) {
    return false;
  }
  for (std::int64_t b = 0; b < step; ++b) {
    longRoot(b % n, n, fine[b], fine[step + b]);
  }
  for (std::int64_t a = 0; a < coarseCount; ++a) {
    longRoot((a * step) % n, n, coarse[a], coarse[coarseCount + a]);
  }
  for (std::int64_t k = 0; k < count; ++k) {
    const std::int64_t a = k / step;
    const std::int64_t b = k - a * step;
    const long double ar = coarse[a];
    const long double ai = coarse[coarseCount + a];
    const long double br = fine[b];
    const long double bi = fine[step + b];
    re[k] = static_cast<double>(ar * br - ai * bi);
    im[k] = static_cast<double>(ar * bi + ai * br);
  }
  return true;
}

}  // namespace scopedsp::radix_detail
