// The stages of the mixed-radix transform on W lanes: where each stage's streams lie, the pairs
// of a stage along q (stride s >= W) or along p (the first stage, which may read interleaved
// input), and the run of every stage of a plan.
//
// A stage with stride s >= W takes W consecutive q at once (their points are contiguous); the
// first stage (s = 1) takes W consecutive p at once instead (contiguous in the input, scattered
// R apart in the output); any other stage with s < W, and the remainders, go one pair at a time.
//
// Part of the kernels that RadixKernels.h gathers (one copy per instruction set).
#pragma once

#include <cstdint>

#include "detail/RadixButterflies.h"
#include "detail/RadixLanes.h"
#include "detail/RadixPaths.h"

namespace scopedsp::radix_detail {
namespace {

// Where the streams of a stage with stride s > 1 lie. In a power-of-two transform every offset
// splits as spread(a + b) = spread(a) + spread(b) when b is a multiple of a power of two above
// a (a multiple of 512 above 512), so the input of pair (p, q) is at
// spread(q) + spread(s p) + spread(t s m) and its output at spread(q) + spread(s R p) +
// spread(s u): the last parts are worked out once per stage, the middle ones once per p. In the
// other transforms spread is the identity.
template <int R>
struct StageStreams {
  std::int64_t in[R];   // spread(t s m) for t < R, in the layout of the stage's input
  std::int64_t out[R];  // spread(s u) for u < R, in that of its output
};

template <int R>
SCOPEDSP_RADIX_TARGET inline StageStreams<R> stageStreams(const Stage& stage) {
  StageStreams<R> streams{};
  for (int t = 0; t < R; ++t) {
    streams.in[t] = spread(t * stage.stride * stage.span, stage.readShift);
    streams.out[t] = spread(t * stage.stride, stage.writeShift);
  }
  return streams;
}

// Pairs (p, q0 .. q0+W-1) for one p, with the twiddles of p shared by the lanes; x and y point
// at the pair's input and output for q = 0 (spread(s p) and spread(s R p) on).
template <int R, int W, bool Rotate>
SCOPEDSP_RADIX_TARGET __attribute__((always_inline)) inline void pairsAlongQ(
    const Stage& stage, const StageStreams<R>& streams, Split x, Split y, std::int64_t p,
    std::int64_t q0) {
  using V = typename Lanes<W>::V;
  const std::int64_t m = stage.span;
  const std::int64_t qIn = spread(q0, stage.readShift);
  const std::int64_t qOut = spread(q0, stage.writeShift);
  Cx<V> a[R];
  Cx<V> b[R];
  for (int t = 0; t < R; ++t) {
    const std::int64_t at = qIn + streams.in[t];
    a[t] = {load<V>(x.re + at), load<V>(x.im + at)};
  }
  dft<R>(a, b, stage);
  store(y.re + qOut, b[0].re);
  store(y.im + qOut, b[0].im);
  for (int u = 1; u < R; ++u) {
    const std::int64_t at = qOut + streams.out[u];
    if constexpr (Rotate) {
      const std::int64_t w = (u - 1) * twiddlePitch(m) + p;
      const Cx<V> r = rotate(b[u], stage.twiddleRe[w], stage.twiddleIm[w]);
      store(y.re + at, r.re);
      store(y.im + at, r.im);
    } else {
      store(y.re + at, b[u].re);
      store(y.im + at, b[u].im);
    }
  }
}

// Rows become lanes: v[i][l] <- v[l][i] for a W x W tile (W = 2 or 4).
template <int W>
SCOPEDSP_RADIX_TARGET SCOPEDSP_RADIX_INLINE void transpose(typename Lanes<W>::V* v) {
  if constexpr (W == 2) {
    const typename Lanes<W>::V a = v[0];
    v[0] = __builtin_shufflevector(a, v[1], 0, 2);
    v[1] = __builtin_shufflevector(a, v[1], 1, 3);
  } else {
    const typename Lanes<W>::V t0 = __builtin_shufflevector(v[0], v[1], 0, 4, 2, 6);
    const typename Lanes<W>::V t1 = __builtin_shufflevector(v[0], v[1], 1, 5, 3, 7);
    const typename Lanes<W>::V t2 = __builtin_shufflevector(v[2], v[3], 0, 4, 2, 6);
    const typename Lanes<W>::V t3 = __builtin_shufflevector(v[2], v[3], 1, 5, 3, 7);
    v[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    v[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    v[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    v[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
  }
}

// Pairs (p0 .. p0+W-1, 0) of a stage with stride 1, each lane with its own twiddles.
template <int R, int W>
SCOPEDSP_RADIX_TARGET __attribute__((always_inline)) inline void pairsAlongP(const Stage& stage,
                                                                             Source x, Split y,
                                                                             std::int64_t p0) {
  using V = typename Lanes<W>::V;
  const std::int64_t m = stage.span;
  Cx<V> a[R];
  Cx<V> b[R];
  for (int t = 0; t < R; ++t) {
    const std::int64_t at = p0 + t * m;
    if (x.interleaved == nullptr) {
      a[t] = {load<V>(x.split.re + at), load<V>(x.split.im + at)};
    } else if (!x.swapped) {
      loadInterleaved<W>(x.interleaved + 2 * at, a[t].re, a[t].im);
    } else {
      loadInterleaved<W>(x.interleaved + 2 * at, a[t].im, a[t].re);
    }
  }
  dft<R>(a, b, stage);
  Cx<V> r[R];
  r[0] = b[0];
  for (int u = 1; u < R; ++u) {
    const std::int64_t w = (u - 1) * twiddlePitch(m) + p0;
    r[u] = rotate(b[u], load<V>(stage.twiddleRe + w), load<V>(stage.twiddleIm + w));
  }
  if constexpr (W > 1 && W <= 4 && R % W == 0) {
    // Each W x W block of rows u0 .. u0+W-1 and lanes, transposed, is W runs of W outputs.
    for (int u0 = 0; u0 < R; u0 += W) {
      typename Lanes<W>::V re[W];
      typename Lanes<W>::V im[W];
      for (int i = 0; i < W; ++i) {
        re[i] = r[u0 + i].re;
        im[i] = r[u0 + i].im;
      }
      transpose<W>(re);
      transpose<W>(im);
      for (int lane = 0; lane < W; ++lane) {
        const std::int64_t at = spread(R * (p0 + lane) + u0, stage.writeShift);
        store(y.re + at, re[lane]);
        store(y.im + at, im[lane]);
      }
    }
  } else if constexpr (W > 1) {
    // (Also the eight-lane path's radix 8, which has no 8 x 8 transpose.)
    // The R W outputs y[R p0 + j] = r[j % R][j / R] are contiguous: gathered W at a time into
    // vectors (the indices are constants, so these are shuffles) and stored whole.
    for (int j0 = 0; j0 < R * W; j0 += W) {
      typename Lanes<W>::V re;
      typename Lanes<W>::V im;
      for (int i = 0; i < W; ++i) {
        re[i] = r[(j0 + i) % R].re[(j0 + i) / R];
        im[i] = r[(j0 + i) % R].im[(j0 + i) / R];
      }
      const std::int64_t at = spread(R * p0 + j0, stage.writeShift);
      store(y.re + at, re);
      store(y.im + at, im);
    }
  } else {
    for (int u = 0; u < R; ++u) {
      const std::int64_t at = spread(R * p0 + u, stage.writeShift);
      y.re[at] = r[u].re;
      y.im[at] = r[u].im;
    }
  }
}

// A first stage (stride 1), W pairs along p at a time.
template <int R, int W>
SCOPEDSP_RADIX_TARGET inline void runFirstStage(const Stage& stage, Source x, Split y) {
  const std::int64_t m = stage.span;
  if (m < W) {
    for (std::int64_t p = 0; p < m; ++p) {
      pairsAlongP<R, 1>(stage, x, y, p);
    }
    return;
  }
  std::int64_t p = 0;
  for (; p + W <= m; p += W) {
    pairsAlongP<R, W>(stage, x, y, p);
  }
  if (p < m) {
    pairsAlongP<R, W>(stage, x, y, m - W);
  }
}

// The pairs of one p of a stage with stride s >= L, L along q at a time.
template <int R, int L, bool Rotate>
SCOPEDSP_RADIX_TARGET inline void runSpan(const Stage& stage, const StageStreams<R>& streams,
                                          Split x, Split y, std::int64_t p) {
  const std::int64_t s = stage.stride;
  const std::int64_t in = spread(s * p, stage.readShift);
  const std::int64_t out = spread(s * R * p, stage.writeShift);
  const Split from = {x.re + in, x.im + in};
  const Split to = {y.re + out, y.im + out};
  std::int64_t q = 0;
  for (; q + L <= s; q += L) {
    pairsAlongQ<R, L, Rotate>(stage, streams, from, to, p, q);
  }
  if (q < s) {
    pairsAlongQ<R, L, Rotate>(stage, streams, from, to, p, s - L);
  }
}

// A stage with stride s >= L. The twiddles of p = 0 are all exactly 1: that span skips the
// multiplications (which could only change the sign of a zero), and so does the whole last stage.
template <int R, int L>
SCOPEDSP_RADIX_TARGET inline void runStageLanes(const Stage& stage, Split x, Split y) {
  const StageStreams<R> streams = stageStreams<R>(stage);
  runSpan<R, L, false>(stage, streams, x, y, 0);
  for (std::int64_t p = 1; p < stage.span; ++p) {
    runSpan<R, L, true>(stage, streams, x, y, p);
  }
}

// The pairs of a stage, W at a time where they are contiguous. A run whose length is not a
// multiple of W ends with one group that overlaps the one before it: the overlapping pairs are
// computed twice, the same way, and written twice with the same values (x and y are distinct).
template <int R, int W>
SCOPEDSP_RADIX_TARGET void runStage(const Stage& stage, Source source, Split y) {
  const std::int64_t s = stage.stride;
  const Split x = source.split;
  if (s == 1) {
    // A first stage of radix 4 or 8 on the eight-lane path goes four lanes at a time: its
    // outputs, R apart in each lane, then become whole vectors by 4 x 4 transposes, which have no
    // cheap eight-lane form.
    if constexpr (W > 4 && R % 4 == 0) {
      runFirstStage<R, 4>(stage, source, y);
    } else {
      runFirstStage<R, W>(stage, source, y);
    }
    return;
  }
  if (s < W) {
    // Strides 2 and 3 of the four- and eight-lane paths go two lanes at a time, strides 4 to 7
    // of the eight-lane path four at a time.
    if constexpr (W > 4) {
      if (s >= 4) {
        runStageLanes<R, 4>(stage, x, y);
        return;
      }
    }
    if constexpr (W > 2) {
      runStageLanes<R, 2>(stage, x, y);
    } else {
      runStageLanes<R, 1>(stage, x, y);
    }
    return;
  }
  runStageLanes<R, W>(stage, x, y);
}

template <int W>
SCOPEDSP_RADIX_TARGET Split runStages(const Stage* stages, int count, Source input, Split data,
                                      Split work) {
  Split x = data;
  Split y = work;
  for (int i = 0; i < count; ++i) {
    const Stage& stage = stages[i];
    const Source source =
        i == 0 ? Source{input.interleaved, input.swapped, x} : Source{nullptr, false, x};
    switch (stage.radix) {
      case 2:
        runStage<2, W>(stage, source, y);
        break;
      case 3:
        runStage<3, W>(stage, source, y);
        break;
      case 4:
        runStage<4, W>(stage, source, y);
        break;
      case 5:
        runStage<5, W>(stage, source, y);
        break;
      case 7:
        runStage<7, W>(stage, source, y);
        break;
      case 8:
        runStage<8, W>(stage, source, y);
        break;
      case 11:
        runStage<11, W>(stage, source, y);
        break;
      default:
        runStage<13, W>(stage, source, y);
        break;
    }
    const Split done = y;
    y = x;
    x = done;
  }
  return x;
}

}  // namespace
}  // namespace scopedsp::radix_detail
