// The passes after the bit reversal: R = 2 or 3 stages s .. s + R - 1 (radix 4 or 8, h =
// 2^(s-1)) run on the 2^R points x0 + k h of a span held in registers, W consecutive groups to a
// vector (they are contiguous in memory). Block passes read their twiddles from the table; wide
// passes make them with the cursors' recurrences (FftTwiddles.h).
#pragma once

#include <cstdint>

#include "FftBitReversal.h"
#include "FftTwiddles.h"
#include "FftVector.h"

namespace scopedsp::fft_detail {
namespace {

// Groups per twiddle chunk in the wide passes.
constexpr std::int64_t kChunk = 64;

// One pass: its stages from firstStage on (half h = 2^(firstStage - 1)), and whether it negates
// the stored imaginary parts (the inverse's post-step, on the transform's last pass).
struct Pass {
  std::int32_t firstStage;
  bool negateImag;

  std::int64_t half() const { return std::int64_t{1} << (firstStage - 1); }
};

// One radix-2^R step on W consecutive groups: points at + k h onwards, cursor j's twiddles in
// (wr[j], wi[j]).
template <int W, int R>
[[gnu::always_inline]] SCOPEDSP_FFT_TARGET inline void radixStep(SplitArrays data, std::int64_t at,
                                                                 std::int64_t h, const Vec<W>* wr,
                                                                 const Vec<W>* wi,
                                                                 bool negateImag) {
  constexpr int points = 1 << R;
  Vec<W> xr[points];
  Vec<W> xi[points];
#pragma GCC unroll 8
  for (int k = 0; k < points; ++k) {
    xr[k] = load<W>(data.re + at + k * h);
    xi[k] = load<W>(data.im + at + k * h);
  }
#pragma GCC unroll 3
  for (int r = 0; r < R; ++r) {
#pragma GCC unroll 8
    for (int k = 0; k < points; ++k) {
      if ((k & (1 << r)) == 0) {
        const int cursor = cursorIndex(r, k & ((1 << r) - 1));
        butterfly(xr[k], xi[k], xr[k + (1 << r)], xi[k + (1 << r)], wr[cursor], wi[cursor]);
      }
    }
  }
#pragma GCC unroll 8
  for (int k = 0; k < points; ++k) {
    if (negateImag) {
      xi[k].v = -xi[k].v;
    }
    store(data.re + at + k * h, xr[k]);
    store(data.im + at + k * h, xi[k]);
  }
}

// A pass over the spans in [begin, end) with twiddles from the table.
template <int W, int R>
SCOPEDSP_FFT_TARGET void tablePass(SplitArrays data, std::int64_t begin, std::int64_t end,
                                   Pass pass, TwiddleTable table) {
  const std::int64_t h = pass.half();
  const double* twRe[cursorCount(R)];
  const double* twIm[cursorCount(R)];
  for (int r = 0; r < R; ++r) {
    for (int c = 0; c < (1 << r); ++c) {
      twRe[cursorIndex(r, c)] = table.re + (h << r) + c * h;
      twIm[cursorIndex(r, c)] = table.im + (h << r) + c * h;
    }
  }
  for (std::int64_t k = begin; k < end; k += h << R) {
    for (std::int64_t x0 = 0; x0 < h; x0 += W) {
      Vec<W> wr[cursorCount(R)];
      Vec<W> wi[cursorCount(R)];
      for (int j = 0; j < cursorCount(R); ++j) {
        wr[j] = load<W>(twRe[j] + x0);
        wi[j] = load<W>(twIm[j] + x0);
      }
      radixStep<W, R>(data, k + x0, h, wr, wi, pass.negateImag);
    }
  }
}

// A pass over the whole array of n points for stages past the table (h >= 2^kBlockLog2), its
// cursors starting from `starts` (finished). The twiddles of kChunk groups are computed along
// the first span and kept in a chunk buffer for the other spans.
template <int W, int R>
SCOPEDSP_FFT_TARGET void widePass(SplitArrays data, std::int64_t n, Pass pass,
                                  const CursorStarts& starts) {
  constexpr int cursors = cursorCount(R);
  const std::int64_t h = pass.half();
  const std::int64_t span = h << R;
  const bool reused = span < n;
  TwiddleChains<W, R> chains;
  chains.start(starts);
  alignas(64) double bufferRe[cursors][kChunk];
  alignas(64) double bufferIm[cursors][kChunk];
  for (std::int64_t x0 = 0; x0 < h; x0 += kChunk) {
    for (std::int64_t g = 0; g < kChunk; g += W) {
      Vec<W> wr[cursors];
      Vec<W> wi[cursors];
      chains.next(wr, wi);
      if (reused) {
        for (int j = 0; j < cursors; ++j) {
          store(bufferRe[j] + g, wr[j]);
          store(bufferIm[j] + g, wi[j]);
        }
      }
      radixStep<W, R>(data, x0 + g, h, wr, wi, pass.negateImag);
    }
    for (std::int64_t k = span; k < n; k += span) {
      for (std::int64_t g = 0; g < kChunk; g += W) {
        Vec<W> wr[cursors];
        Vec<W> wi[cursors];
        for (int j = 0; j < cursors; ++j) {
          wr[j] = load<W>(bufferRe[j] + g);
          wi[j] = load<W>(bufferIm[j] + g);
        }
        radixStep<W, R>(data, k + x0 + g, h, wr, wi, pass.negateImag);
      }
    }
  }
}

// The passes for a stage count chosen at run time (2 or 3).
template <int W>
SCOPEDSP_FFT_TARGET void runTablePass(std::int32_t stages, SplitArrays data, std::int64_t begin,
                                      std::int64_t end, Pass pass, TwiddleTable table) {
  if (stages == 2) {
    tablePass<W, 2>(data, begin, end, pass, table);
  } else {
    tablePass<W, 3>(data, begin, end, pass, table);
  }
}

template <int W>
SCOPEDSP_FFT_TARGET void runWidePass(std::int32_t stages, SplitArrays data, std::int64_t n,
                                     Pass pass, const CursorStarts& starts) {
  if (stages == 2) {
    widePass<W, 2>(data, n, pass, starts);
  } else {
    widePass<W, 3>(data, n, pass, starts);
  }
}

}  // namespace
}  // namespace scopedsp::fft_detail
