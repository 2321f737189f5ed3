// Roots of unity for the FFT plans' tables, in long double.
#include "detail/UnitRoots.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "detail/RangeThreads.h"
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

bool RootProducts::init(std::int64_t n, std::int64_t count) {
  std::int64_t step = 1;
  while (step * step < count) {
    ++step;
  }
  const std::int64_t blocks = (count + step - 1) / step;
  ScratchArray<long double> fine(2 * step);
  ScratchArray<long double> coarse(2 * blocks);
  if (!fine || !coarse) {
    return false;
  }
  for (std::int64_t b = 0; b < step; ++b) {
    longRoot(b % n, n, fine[b], fine[step + b]);
  }
  for (std::int64_t a = 0; a < blocks; ++a) {
    longRoot(a * step % n, n, coarse[a], coarse[blocks + a]);
  }
  step_ = step;
  blocks_ = blocks;
  fine_ = static_cast<ScratchArray<long double>&&>(fine);
  coarse_ = static_cast<ScratchArray<long double>&&>(coarse);
  return true;
}

bool unitRoots(std::int64_t n, std::int64_t count, double* re, double* im, PlanThreads threads) {
  if (count <= 0) {
    return true;
  }
  RootProducts roots;
  if (!roots.init(n, count)) {
    return false;
  }
  const std::int64_t step = roots.step();
  const auto blocks = static_cast<std::size_t>((count + step - 1) / step);
  // Whole blocks to a range; a range of blocks should hold about kLeastPointsPerRange roots.
  const std::size_t leastBlocks = detail::kLeastPointsPerRange / static_cast<std::size_t>(step) + 1;
  detail::runInRanges(
      blocks, threads,
      [&](std::size_t first, std::size_t last) {
        for (auto a = static_cast<std::int64_t>(first); a < static_cast<std::int64_t>(last); ++a) {
          const std::int64_t start = a * step;
          const std::int64_t end = count - start < step ? count - start : step;
          long double ar = 0.0L;
          long double ai = 0.0L;
          roots.coarse(a, ar, ai);
          for (std::int64_t b = 0; b < end; ++b) {
            roots.root(ar, ai, b, re[start + b], im[start + b]);
          }
        }
      },
      leastBlocks);
  return true;
}

}  // namespace scopedsp::radix_detail
