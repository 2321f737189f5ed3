// Vector primitives of the FFT paths: W doubles to a register (2, 4 or 8), loaded, stored,
// broadcast, combined by one radix-2 butterfly and transposed as W x W tiles.
//
// Part of the kernels that each FFT path compiles for its own instruction set: the including
// source defines SCOPEDSP_FFT_TARGET first (a target attribute, or nothing for the baseline).
// Everything here has internal linkage, so no path's copy can stand in for another's at link
// time.
#pragma once

#ifndef SCOPEDSP_FFT_TARGET
#error "define SCOPEDSP_FFT_TARGET (a target attribute or nothing) before including FFT kernels"
#endif

#include <cstdint>
#include <utility>

namespace scopedsp::fft_detail {
namespace {

template <int W>
struct Vec {
  typedef double Raw __attribute__((vector_size(W * sizeof(double))));
  Raw v;
};

template <int W>
SCOPEDSP_FFT_TARGET inline Vec<W> load(const double* p) {
  Vec<W> x;
  __builtin_memcpy(&x.v, p, sizeof x.v);
  return x;
}

template <int W>
SCOPEDSP_FFT_TARGET inline void store(double* p, Vec<W> x) {
  __builtin_memcpy(p, &x.v, sizeof x.v);
}

template <int W>
SCOPEDSP_FFT_TARGET inline Vec<W> broadcast(double value) {
  Vec<W> x;
  for (int lane = 0; lane < W; ++lane) {
    x.v[lane] = value;
  }
  return x;
}

// One radix-2 butterfly on each lane: (a, b) <- (a + w b, a - w b), in the defined order.
template <int W>
SCOPEDSP_FFT_TARGET inline void butterfly(Vec<W>& ar, Vec<W>& ai, Vec<W>& br, Vec<W>& bi, Vec<W> wr,
                                          Vec<W> wi) {
  const typename Vec<W>::Raw tr = br.v * wr.v - bi.v * wi.v;
  const typename Vec<W>::Raw ti = br.v * wi.v + bi.v * wr.v;
  br.v = ar.v - tr;
  bi.v = ai.v - ti;
  ar.v = ar.v + tr;
  ai.v = ai.v + ti;
}

// ---- Transposes of W x W tiles held as W vectors (vector k = row k), in log2(W) rounds. Round
// `blockSize` exchanges the off-diagonal blocks of that size between rows k and k + blockSize.

template <int W, int BlockSize>
constexpr int keepLowIndex(int lane) {
  return (lane & BlockSize) == 0 ? lane : W + lane - BlockSize;
}

template <int W, int BlockSize>
constexpr int keepHighIndex(int lane) {
  return (lane & BlockSize) == 0 ? lane + BlockSize : W + lane;
}

template <int W, int BlockSize, int... Lane>
SCOPEDSP_FFT_TARGET inline void transposeRound(Vec<W>* rows, std::integer_sequence<int, Lane...>) {
  for (int k = 0; k < W; ++k) {
    if ((k & BlockSize) == 0) {
      const typename Vec<W>::Raw low = rows[k].v;
      const typename Vec<W>::Raw high = rows[k + BlockSize].v;
      rows[k].v = __builtin_shufflevector(low, high, keepLowIndex<W, BlockSize>(Lane)...);
      rows[k + BlockSize].v =
          __builtin_shufflevector(low, high, keepHighIndex<W, BlockSize>(Lane)...);
    }
  }
}

template <int W>
SCOPEDSP_FFT_TARGET inline void transpose(Vec<W>* rows) {
  using Lanes = std::make_integer_sequence<int, W>;
  transposeRound<W, 1>(rows, Lanes{});
  if constexpr (W >= 4) {
    transposeRound<W, 2>(rows, Lanes{});
  }
  if constexpr (W >= 8) {
    transposeRound<W, 4>(rows, Lanes{});
  }
}

}  // namespace
}  // namespace scopedsp::fft_detail
