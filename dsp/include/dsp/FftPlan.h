// Discrete Fourier transforms of any length n >= 1, complex and real-input, planned once and
// reused.
//
// A plan holds the factorisation of its length and the tables of the transform (twiddles
// computed one by one in long double, never by a recurrence). Lengths whose prime factors are
// all 2, 3, 5, 7, 11 or 13 run as a self-sorting mixed-radix transform; any other length goes
// through the chirp-z transform, a circular convolution of a 2,3,5-smooth length of at least
// 2n - 1, so every length costs O(n log n).
//
// Plans are move-only and read-only once made: forward and inverse are const and may run on one
// plan from several threads at once. A plan that has been moved from may only be assigned to or
// destroyed. Each call needs scratch memory. The overloads with a scratch
// span use the caller's (at least scratchSize() elements, none allocated, nothing kept); the
// others allocate it for the call (nothrow) and release it before returning, so they return false
// when it cannot be had. Nothing throws. The transforms are not bit-exact with SignalDsp::fft,
// which stays the reference transform of the array API.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

#include "dsp/PlanThreads.h"
#include "dsp/Result.h"

namespace scopedsp {

// The complex DFT of n points.
//   forward: X[k] = sum_{j<n} x[j] e^{-2 pi i jk/n}, unscaled (a constant c gives X[0] = n c);
//   inverse: x[j] = (1/n) sum_{k<n} X[k] e^{+2 pi i jk/n}, so inverse(forward(x)) = x.
class ComplexFftPlan {
public:
  // The plan for n points. Fails (with the reason) for n == 0, for an n too large to index, and
  // when its tables cannot be allocated. `threads` (default 1: the calling thread alone) lets
  // the tables be computed on that many threads, in contiguous ranges, each value by the same
  // expression: the plan gives bit for bit the same transforms for every count. A thread that
  // cannot be started leaves its range to the calling thread.
  static Result<ComplexFftPlan> create(std::size_t n, PlanThreads threads = {});

  ComplexFftPlan(ComplexFftPlan&&) noexcept;
  ComplexFftPlan& operator=(ComplexFftPlan&&) noexcept;
  ComplexFftPlan(const ComplexFftPlan&) = delete;
  ComplexFftPlan& operator=(const ComplexFftPlan&) = delete;
  ~ComplexFftPlan();

  // The length n.
  std::size_t size() const noexcept;
  // Complex elements of scratch that the overloads taking a scratch span need.
  std::size_t scratchSize() const noexcept;

  // in and out hold n elements each; they may be the same span (or overlap at all): the input is
  // read in full before the first output is written. False, with nothing written, when a span
  // has the wrong size (or scratch is shorter than scratchSize()), or when the overloads without
  // scratch cannot allocate it.
  bool forward(std::span<const std::complex<double>> in, std::span<std::complex<double>> out) const;
  bool inverse(std::span<const std::complex<double>> in, std::span<std::complex<double>> out) const;
  bool forward(std::span<const std::complex<double>> in, std::span<std::complex<double>> out,
               std::span<std::complex<double>> scratch) const;
  bool inverse(std::span<const std::complex<double>> in, std::span<std::complex<double>> out,
               std::span<std::complex<double>> scratch) const;

private:
  struct State;
  explicit ComplexFftPlan(std::unique_ptr<State> state) noexcept;
  bool run(std::span<const std::complex<double>> in, std::span<std::complex<double>> out,
           std::span<std::complex<double>> scratch, bool inverse) const;
  std::unique_ptr<State> state_;
};

// The DFT of n real samples, as its n/2 + 1 non-negative-frequency bins (integer division: the
// other bins are their conjugates, X[n-k] = conj(X[k])).
//   forward: X[k] = sum_{j<n} x[j] e^{-2 pi i jk/n} for k = 0 .. n/2, unscaled: a constant c
//            gives X[0] = n c; a cosine A cos(2 pi k j/n + phi) with 0 < k < n/2 gives
//            X[k] = (A n / 2) e^{i phi}; at k = n/2 (n even) A cos(pi j) gives X[n/2] = A n.
//            X[0] and, for even n, X[n/2] are real (imaginary part +0 or -0).
//   inverse: x[j] = (1/n) sum_{k<n} X[k] e^{+2 pi i jk/n} with the missing bins taken as the
//            conjugates of the given ones; the imaginary parts of X[0] and (even n) X[n/2] are
//            taken as zero. inverse(forward(x)) = x.
class RealFftPlan {
public:
  // The plan for n samples. Fails (with the reason) for n == 0, for an n too large to index, and
  // when its tables cannot be allocated. `threads` as for ComplexFftPlan::create: the same
  // transforms, bit for bit, for every count.
  static Result<RealFftPlan> create(std::size_t n, PlanThreads threads = {});

  RealFftPlan(RealFftPlan&&) noexcept;
  RealFftPlan& operator=(RealFftPlan&&) noexcept;
  RealFftPlan(const RealFftPlan&) = delete;
  RealFftPlan& operator=(const RealFftPlan&) = delete;
  ~RealFftPlan();

  // The length n (samples).
  std::size_t size() const noexcept;
  // The number of bins, n/2 + 1.
  std::size_t bins() const noexcept;
  // Complex elements of scratch that the overloads taking a scratch span need.
  std::size_t scratchSize() const noexcept;

  // Samples span n elements, spectra n/2 + 1. The input is read in full before the first output
  // is written, so the two may share memory. False, with nothing written, when a span has the
  // wrong size (or scratch is shorter than scratchSize()), or when the overloads without scratch
  // cannot allocate it.
  bool forward(std::span<const double> in, std::span<std::complex<double>> out) const;
  bool inverse(std::span<const std::complex<double>> in, std::span<double> out) const;
  bool forward(std::span<const double> in, std::span<std::complex<double>> out,
               std::span<std::complex<double>> scratch) const;
  bool inverse(std::span<const std::complex<double>> in, std::span<double> out,
               std::span<std::complex<double>> scratch) const;

private:
  struct State;
  explicit RealFftPlan(std::unique_ptr<State> state) noexcept;
  std::unique_ptr<State> state_;
};

}  // namespace scopedsp
