// Searches and reductions over a span of samples written so that the compiler can keep several
// samples in flight: blocks of eight tested together, and partial sums in four lanes. Internal
// to the measurement library.
#pragma once

#include <array>
#include <cmath>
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

// The same sums of f(sample) for each sample.
template <class Transform>
Sums sumsOf(std::span<const double> x, std::size_t from, std::size_t to, Transform f) {
  std::array<double, 4> sums{};
  std::array<double, 4> squares{};
  std::size_t i = from;
  for (; i + 4 <= to; i += 4) {
    for (std::size_t lane = 0; lane < 4; ++lane) {
      const double v = f(x[i + lane]);
      sums[lane] += v;
      squares[lane] += v * v;
    }
  }
  for (; i < to; ++i) {
    const double v = f(x[i]);
    sums[0] += v;
    squares[0] += v * v;
  }
  return Sums{(sums[0] + sums[1]) + (sums[2] + sums[3]),
              (squares[0] + squares[1]) + (squares[2] + squares[3])};
}

inline Sums sumsOf(std::span<const double> x, std::size_t from, std::size_t to) {
  return sumsOf(x, from, to, [](double v) { return v; });
}

// The mean and the rms of x - centre over from .. to - 1 (from < to), for finite samples whose
// plain sums overflow (squares from about 1e154 on, sums near the largest double): the
// differences are scaled by the power of two that brings `magnitude`, a bound on their size,
// below 1, summed in the order of sumsOf, and the results scaled back. A power of two scales
// exactly, so they are the plain ones' as if the sums had had room, up to the subnormal rounding
// of differences some 2^1000 times smaller than the largest, which a sum of them cannot see.
struct Moments {
  double mean;
  double rms;
};

inline Moments scaledMoments(std::span<const double> x, std::size_t from, std::size_t to,
                             double centre, double magnitude) {
  const int exponent = magnitude > 0.0 ? std::ilogb(magnitude) + 1 : 0;
  const Sums sums = sumsOf(
      x, from, to, [centre, exponent](double v) { return std::ldexp(v - centre, -exponent); });
  const auto count = static_cast<double>(to - from);
  return Moments{std::ldexp(sums.sum / count, exponent),
                 std::ldexp(std::sqrt(sums.squares / count), exponent)};
}

// The mean and the rms of the samples from .. to - 1 (from < to) from their plain sums: sum / n
// and sqrt(squares / n), or, for a sum that overflowed (finite samples), scaledMoments' with
// `magnitude` the largest |sample|.
inline Moments momentsOf(std::span<const double> x, std::size_t from, std::size_t to, Sums plain,
                         double magnitude) {
  const auto count = static_cast<double>(to - from);
  Moments moments{plain.sum / count, std::sqrt(plain.squares / count)};
  if (!std::isfinite(plain.sum) || !std::isfinite(plain.squares)) {
    const Moments scaled = scaledMoments(x, from, to, 0.0, magnitude);
    moments.mean = std::isfinite(plain.sum) ? moments.mean : scaled.mean;
    moments.rms = std::isfinite(plain.squares) ? moments.rms : scaled.rms;
  }
  return moments;
}

}  // namespace scopedsp::pulse
