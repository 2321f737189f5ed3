// Internal to the any-length FFT: the stages of a mixed-radix transform on split complex arrays
// (real parts in one array, imaginary parts in another), and the implementations of those stages
// that the plans choose from at run time.
//
// A transform of n points is a list of stages. Stage i has a radix R (2, 3, 4, 5, 7, 8, 11 or
// 13), a span m and a stride s with R * m * s = n: it reads x[q + s (p + t m)] for t = 0 .. R-1,
// takes their R-point DFT b_0 .. b_{R-1} and writes y[q + s (R p + u)] = b_u * w^(p u), with
// w = e^{-2 pi i / (R m)}, for every p < m and q < s. The first stage has s = 1, each next one
// the stride of the last times its radix; after the last stage (m = 1) y holds the forward DFT
// in natural order (a self-sorting transform: no bit reversal).
//
// Every path gives the same values bit for bit: the paths differ only in how many (p, q) pairs
// they take at once (1, 2, 4 or 8 lanes), never in the operations on a pair or in the constants.
#pragma once

#include <cstdint>

namespace scopedsp::radix_detail {

// The largest radix a stage takes; a length with a larger prime factor goes through the chirp-z
// transform instead.
inline constexpr std::int64_t kLargestRadix = 13;

struct Split {
  double* re;
  double* im;
};

// Where point i of an array lies. The arrays between two stages of a power-of-two transform leave
// one cache line free after every 4 KiB (point i at i + (i >> 9) * 8): a stage reads R streams
// n/R points apart and writes R streams s points apart, and without the gaps every stream whose
// distance is a multiple of 4 KiB would land in the same cache sets, more streams than the cache
// has ways. The gaps fall on multiples of 512 points, so the lanes of a vector, which start at a
// multiple of their count in these transforms, never straddle one. The caller's arrays (the
// first stage's input, the last stage's output) are plain: shift kPlain.
inline constexpr int kChunkShift = 9;
inline constexpr std::int64_t kChunkGap = 8;
inline constexpr int kPlain = 62;
constexpr std::int64_t spread(std::int64_t i, int shift) {
  return i + (i >> shift) * kChunkGap;
}
// The points an array needs to hold n points with the gaps.
constexpr std::int64_t spreadLength(std::int64_t n) {
  return n + (n >> kChunkShift) * kChunkGap;
}

// The doubles from one row of a stage's twiddles to the next: the m twiddles of a row and a
// cache line more, so that the R - 1 rows a first stage reads side by side (and the real and
// imaginary parts, kTwiddleGap further apart) do not all start at the same offset within 4 KiB.
inline constexpr std::int64_t kTwiddleGap = 8;
constexpr std::int64_t twiddlePitch(std::int64_t m) {
  return m + kTwiddleGap;
}

struct Stage {
  std::int64_t radix;
  std::int64_t span;    // m
  std::int64_t stride;  // s
  // w^(p u) for u = 1 .. R-1 and p < m, at [(u - 1) twiddlePitch(m) + p]: R - 1 rows each.
  const double* twiddleRe;
  const double* twiddleIm;
  // cos(2 pi k / R) and sin(2 pi k / R) for k < R: the constants of the radices 7, 11 and 13
  // (null for the others, whose constants are written in the kernels).
  const double* rootCos;
  const double* rootSin;
  // How the stage's input and output lie (see spread): kPlain or kChunkShift.
  int readShift;
  int writeShift;
};

// Where the first stage reads its input: the split arrays, or (when interleaved is not null)
// interleaved complex values, real part first, or imaginary part first when swapped.
struct Source {
  const double* interleaved;
  bool swapped;
  Split split;
};

// Runs the stages on data, using work as the other half of each stage's ping-pong, and says which
// of the two holds the result (n plain points); data and work must not overlap and must each hold
// spreadLength(n) points. With
// interleaved input in `input`, the first stage reads it instead of data (count >= 1).
using StagesRunner = Split (*)(const Stage* stages, int count, Source input, Split data,
                               Split work);

// The passes of a path.
struct PathKernels {
  StagesRunner stages;
  // out.re[j] = in[2j], out.im[j] = in[2j + 1] for j < count.
  void (*split)(const double* in, std::int64_t count, Split out);
  // out[2j] = in.re[j] / divisor, out[2j + 1] = in.im[j] / divisor for j < count (no division
  // when divisor is 1).
  void (*join)(Split in, std::int64_t count, double divisor, double* out);
  // The last pass of the real forward transform of 2h samples: from the spectrum z of the h
  // points x[2j] + i x[2j+1] to the h + 1 bins, interleaved, with w^k = e^{-2 pi i k/(2h)} at
  // wr[k], wi[k] for k < h.
  void (*realForward)(Split z, const double* wr, const double* wi, std::int64_t h, double* out);
  // The first pass of the real inverse: from h + 1 interleaved bins to h times the spectrum of
  // those h points.
  void (*realInverse)(const double* in, const double* wr, const double* wi, std::int64_t h,
                      Split z);
};

// One pair or point at a time: the reference the other paths must equal.
extern const PathKernels kPlainKernels;
// Two lanes: baseline instructions, every processor.
extern const PathKernels kBaselineKernels;
#if SCOPEDSP_RADIX_X86_PATHS
// Four lanes, for processors with AVX2.
extern const PathKernels kAvx2Kernels;
// Eight lanes, for processors with AVX-512F.
extern const PathKernels kAvx512Kernels;
#endif

// Whether this processor runs the AVX2 path, and the AVX-512 one.
bool radixAvx2Supported();
bool radixAvx512Supported();

// The fastest path this processor runs.
const PathKernels& fastestKernels();

}  // namespace scopedsp::radix_detail
