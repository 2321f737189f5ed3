// Internal to the FFT plans: the roots of unity that their twiddle tables hold.
#pragma once

#include <cstdint>

#include "dsp/PlanThreads.h"
#include "internal/ArrayMemory.h"

namespace scopedsp::radix_detail {

// e^{-2 pi i k / n} for 0 <= k < n, computed in long double and rounded once to double.
void unitRoot(std::int64_t k, std::int64_t n, double& re, double& im);

// The roots e^{-2 pi i k / n} for 0 <= k < count (count <= n) as products: k = a K + b with K
// the least whole number whose square is at least count and b < K, and the root the long-double
// product of the coarse root e^{-2 pi i a K / n} and the fine root e^{-2 pi i b / n}, each
// computed directly in long double, rounded once to double. As accurate as a direct evaluation
// to within a few long-double roundings, for the price of about 2 sqrt(count) direct ones, and
// each root is the same whichever of them are taken and in which order.
class RootProducts {
public:
  // The tables for n and count (1 <= count <= n). False when their memory cannot be had.
  bool init(std::int64_t n, std::int64_t count);
  // K, the fine roots' count.
  std::int64_t step() const noexcept { return step_; }
  // The coarse root e^{-2 pi i a K / n} (a K < count), to be multiplied by fine roots.
  void coarse(std::int64_t a, long double& re, long double& im) const noexcept {
    re = coarse_[a];
    im = coarse_[blocks_ + a];
  }
  // The root at k = a K + b (b < K, k < count), given the coarse root at a K.
  void root(long double ar, long double ai, std::int64_t b, double& re, double& im) const noexcept {
    const long double br = fine_[b];
    const long double bi = fine_[step_ + b];
    re = static_cast<double>(ar * br - ai * bi);
    im = static_cast<double>(ar * bi + ai * br);
  }
  // The root at k = a K + b (b < K, k < count).
  void root(std::int64_t a, std::int64_t b, double& re, double& im) const noexcept {
    root(coarse_[a], coarse_[blocks_ + a], b, re, im);
  }

private:
  std::int64_t step_ = 0;
  std::int64_t blocks_ = 0;         // coarse roots: ceil(count / K)
  ScratchArray<long double> fine_;  // real parts, then imaginary parts
  ScratchArray<long double> coarse_;
};

// RootProducts' roots for k = 0 .. count - 1 (count <= n) into re[k], im[k], computed in ranges
// of whole blocks of K on up to `threads` threads: the same bits for every count of threads.
// False, with nothing written, when the small tables cannot be allocated.
bool unitRoots(std::int64_t n, std::int64_t count, double* re, double* im,
               PlanThreads threads = {});

}  // namespace scopedsp::radix_detail
