// Searches and reductions over a span of samples written so that the compiler can keep several
// samples in flight: blocks of eight tested together, and partial sums in four lanes. Internal
// to the measurement library.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace scopedsp::pulse {

inline constexpr std::size_t kScanBlock = 8;

// The first index in from .. to - 1 whose sample passes test, or to when none does.
template <class Test>
std::size_t findForward(std::span<const double> x, std::size_t from, std::size_t to, Test test) {
  std::size_t i = from;
  for (; i + kScanBlock <= to; i += kScanBlock) {
    bool any = false;
    for (std::size_t k = 0; k < kScanBlock; ++k) {
      any |= test(x[i + k]);
    }
    if (any) {
      break;
    }
  }
  for (; i < to; ++i) {
    if (test(x[i])) {
      return i;
    }
  }
  return to;
}

// The last index in from .. to - 1 whose sample passes test, or `to` when none does.
template <class Test>
std::size_t findBackward(std::span<const double> x, std::size_t from, std::size_t to, Test test) {
  std::size_t end = to;
  for (; end >= from + kScanBlock; end -= kScanBlock) {
    bool any = false;
    for (std::size_t k = 1; k <= kScanBlock; ++k) {
      any |= test(x[end - k]);
    }
    if (any) {
      break;
    }
  }
  for (; end > from; --end) {
    if (test(x[end - 1])) {
      return end - 1;
    }
  }
  return to;
}

// The extremes of the samples from .. to - 1 (from < to).
struct Extremes {
  double lowest;
  double highest;
};

inline Extremes extremesOf(std::span<const double> x, std::size_t from, std::size_t to) {
  std::array<double, 4> lowest{x[from], x[from], x[from], x[from]};
  std::array<double, 4> highest = lowest;
  std::size_t i = from;
  for (; i + 4 <= to; i += 4) {
    for (std::size_t lane = 0; lane < 4; ++lane) {
      const double v = x[i + lane];
      lowest[lane] = v < lowest[lane] ? v : lowest[lane];
      highest[lane] = v > highest[lane] ? v : highest[lane];
    }
  }
  for (; i < to; ++i) {
    const double v = x[i];
    lowest[0] = v < lowest[0] ? v : lowest[0];
    highest[0] = v > highest[0] ? v : highest[0];
  }
  Extremes result{lowest[0], highest[0]};
  for (std::size_t lane = 1; lane < 4; ++lane) {
    result.lowest = lowest[lane] < result.lowest ? lowest[lane] : result.lowest;
    result.highest = highest[lane] > result.highest ? highest[lane] : result.highest;
  }
  return result;
}

// The sum and the sum of squares of the samples from .. to - 1, in four lanes added pairwise.
struct Sums {
  double sum;
  double squares;
};

inline Sums sumsOf(std::span<const double> x, std::size_t from, std::size_t to) {
  std::array<double, 4> sums{};
  std::array<double, 4> squares{};
  std::size_t i = from;
  for (; i + 4 <= to; i += 4) {
    for (std::size_t lane = 0; lane < 4; ++lane) {
      const double v = x[i + lane];
      sums[lane] += v;
      squares[lane] += v * v;
    }
  }
  for (; i < to; ++i) {
    sums[0] += x[i];
    squares[0] += x[i] * x[i];
  }
  return Sums{(sums[0] + sums[1]) + (sums[2] + sums[3]),
              (squares[0] + squares[1]) + (squares[2] + squares[3])};
}

}  // namespace scopedsp::pulse
