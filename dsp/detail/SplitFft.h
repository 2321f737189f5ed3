// Internal to the FFT plans: the unscaled forward DFT of any length on split complex arrays, by
// mixed radix when every prime factor of the length is at most kLargestRadix, else by the chirp-z
// transform (a circular convolution of a 2,3,5-smooth length M >= 2n - 1, done by mixed radix).
//
// The inverse needs no code of its own: swapping the real and imaginary arrays of the input and of
// the output of the forward transform gives the unscaled inverse, sum_k X[k] e^{+2 pi i jk/n}.
#pragma once

#include <array>
#include <cstdint>

#include "detail/RadixPaths.h"
#include "dsp/PlanThreads.h"
#include "internal/ArrayMemory.h"

namespace scopedsp::radix_detail {

// The doubles from one split array of n points to the next in one block of scratch: room for
// the n points with the gaps between stages (spreadLength), and three cache lines more, which
// keep arrays of power-of-two lengths from starting at the same offset within a 4 KiB page,
// where their loads and stores would contend for the same cache sets.
inline constexpr std::int64_t kSplitGap = 24;
constexpr std::int64_t splitPitch(std::int64_t n) {
  return spreadLength(n) + kSplitGap;
}

// A mixed-radix transform of one length: its stages and their twiddle tables.
class MixedRadix {
public:
  // Sets up the transform of n points (n >= 1, no prime factor above kLargestRadix), its
  // twiddles computed on up to `threads` threads (the same bits for every count). False when
  // the tables cannot be allocated.
  bool init(std::int64_t n, StagesRunner runner, PlanThreads threads = {});
  std::int64_t size() const noexcept { return size_; }
  // The stages' ping-pong: data and work (spreadLength(n) points each, not overlapping); the
  // result (n plain points) is in whichever of the two the returned arrays are.
  Split run(Split data, Split work) const {
    return runner_(stages_.data(), count_, {nullptr, false, data}, data, work);
  }
  // The same for n interleaved complex values (real part first, or imaginary part first when
  // swapped), which are read and not written; data is then only a work array.
  Split run(const double* interleaved, bool swapped, Split data, Split work) const;

  // Whether every prime factor of n is at most kLargestRadix.
  static bool handles(std::int64_t n) noexcept;

private:
  std::int64_t size_ = 0;
  int count_ = 0;
  std::array<Stage, 64> stages_{};
  ScratchArray<double> tables_;
  StagesRunner runner_ = nullptr;
};

class SplitFft {
public:
  // Sets up the transform of n >= 1 points, its tables computed on up to `threads` threads (the
  // same bits for every count). False when its tables cannot be allocated.
  bool init(std::int64_t n, StagesRunner runner = fastestKernels().stages,
            PlanThreads threads = {});
  std::int64_t size() const noexcept { return size_; }
  // Doubles of scratch that forward needs (the arrays in it splitPitch apart).
  std::int64_t scratchDoubles() const noexcept;
  // X[k] = sum_j x[j] e^{-2 pi i jk/n} of the n points in data, whose arrays hold
  // spreadLength(n) points each (the transform works in them). The result is in the returned
  // arrays: data itself, or n points of each array inside scratch.
  Split forward(Split data, double* scratch) const;
  // The same for n interleaved complex values (real part first, or imaginary part first when
  // swapped: then the result is the swapped transform), read and not written; data holds
  // spreadLength(n) points of each array that the transform may use.
  Split forward(const double* interleaved, bool swapped, Split data, double* scratch) const;

private:
  // The chirp-z tables of n points over the convolution length m, the mixed-radix transform of
  // m points already set up: the chirp and the kernel's spectrum. False when they cannot be
  // allocated.
  bool initChirp(std::int64_t n, std::int64_t m);

  std::int64_t size_ = 0;
  bool chirp_ = false;
  MixedRadix direct_;  // length n, or the convolution length M for the chirp-z transform
  // Chirp-z only: w_j = e^{-pi i j^2 / n} for j < n (n values each), and the spectrum of the
  // conjugate chirp laid out circularly over M points, divided by M (M values each).
  ScratchArray<double> chirpRe_;
  ScratchArray<double> chirpIm_;
  ScratchArray<double> kernelRe_;
  ScratchArray<double> kernelIm_;
};

}  // namespace scopedsp::radix_detail
