// The stages of the mixed-radix transform (see RadixPaths.h), written once for W lanes (1, 2 or
// 4 doubles at a time).
//
// Included by one source file per instruction set, which defines SCOPEDSP_RADIX_TARGET first (a
// target attribute, or nothing for the baseline). Everything here has internal linkage, so each
// of those files gets its own copy compiled for its instruction set and no copy can stand in for
// another at link time.
//
// A stage with stride s >= W takes W consecutive q at once (their points are contiguous); the
// first stage (s = 1) takes W consecutive p at once instead (contiguous in the input, scattered
// R apart in the output); any other stage with s < W, and the remainders, go one pair at a time.
// Each lane performs exactly the operations of the one-at-a-time code, so all paths agree bit
// for bit.
#pragma once

#ifndef SCOPEDSP_RADIX_TARGET
#error \
    "define SCOPEDSP_RADIX_TARGET (a target attribute or nothing) before including RadixKernels.h"
#endif

#include <cstdint>

#include "detail/RadixPaths.h"

namespace scopedsp::radix_detail {
namespace {

template <int W>
struct Lanes {
  typedef double V __attribute__((vector_size(W * sizeof(double))));
};
template <>
struct Lanes<1> {
  using V = double;
};

// The small helpers are inlined even in unoptimised builds, where a call per vector load or
// addition would make the transforms many times slower than they need to be.
#define SCOPEDSP_RADIX_INLINE __attribute__((always_inline)) inline

template <class V>
struct Cx {
  V re;
  V im;
};

// Vectors at any double's address (the loads and stores below are one unaligned move each, also
// in unoptimised builds, where a copy through memcpy would be a call).
template <int W>
struct Unaligned;
template <>
struct Unaligned<2> {
  typedef double V __attribute__((vector_size(2 * sizeof(double)), aligned(8), may_alias));
};
template <>
struct Unaligned<4> {
  typedef double V __attribute__((vector_size(4 * sizeof(double)), aligned(8), may_alias));
};

template <class V>
SCOPEDSP_RADIX_TARGET SCOPEDSP_RADIX_INLINE V load(const double* p) {
  if constexpr (sizeof(V) == sizeof(double)) {
    return *p;
  } else {
    return *reinterpret_cast<const typename Unaligned<sizeof(V) / sizeof(double)>::V*>(p);
  }
}

template <class V>
SCOPEDSP_RADIX_TARGET SCOPEDSP_RADIX_INLINE void store(double* p, V v) {
  if constexpr (sizeof(V) == sizeof(double)) {
    *p = v;
  } else {
    *reinterpret_cast<typename Unaligned<sizeof(V) / sizeof(double)>::V*>(p) = v;
  }
}

// b * w, each product rounded on its own.
template <class V, class T>
SCOPEDSP_RADIX_TARGET SCOPEDSP_RADIX_INLINE Cx<V> rotate(Cx<V> b, T wr, T wi) {
  return {b.re * wr - b.im * wi, b.re * wi + b.im * wr};
}

template <class V>
SCOPEDSP_RADIX_TARGET SCOPEDSP_RADIX_INLINE Cx<V> add(Cx<V> a, Cx<V> b) {
  return {a.re + b.re, a.im + b.im};
}

template <class V>
SCOPEDSP_RADIX_TARGET SCOPEDSP_RADIX_INLINE Cx<V> sub(Cx<V> a, Cx<V> b) {
  return {a.re - b.re, a.im - b.im};
}

// a - i d and a + i d.
template <class V>
SCOPEDSP_RADIX_TARGET SCOPEDSP_RADIX_INLINE Cx<V> minusI(Cx<V> a, Cx<V> d) {
  return {a.re + d.im, a.im - d.re};
}
template <class V>
SCOPEDSP_RADIX_TARGET SCOPEDSP_RADIX_INLINE Cx<V> plusI(Cx<V> a, Cx<V> d) {
  return {a.re - d.im, a.im + d.re};
}

// The doubles nearest to the constants of the small radices.
constexpr double kSin60 = 0.86602540378443864676;    // sin(2 pi / 3)
constexpr double kCos72 = 0.30901699437494742410;    // cos(2 pi / 5)
constexpr double kCos144 = -0.80901699437494742410;  // cos(4 pi / 5)
constexpr double kSin72 = 0.95105651629515357212;    // sin(2 pi / 5)
constexpr double kSin144 = 0.58778525229247312917;   // sin(4 pi / 5)
constexpr double kHalfSqrt2 = 0.70710678118654752440;

template <class V>
SCOPEDSP_RADIX_TARGET SCOPEDSP_RADIX_INLINE void dft4(const Cx<V>* a, Cx<V>* b) {
  const Cx<V> s02 = add(a[0], a[2]);
  const Cx<V> d02 = sub(a[0], a[2]);
  const Cx<V> s13 = add(a[1], a[3]);
  const Cx<V> d13 = sub(a[1], a[3]);
  b[0] = add(s02, s13);
  b[1] = minusI(d02, d13);
  b[2] = sub(s02, s13);
  b[3] = plusI(d02, d13);
}

// b_u = sum_t a_t e^{-2 pi i t u / R}.
template <int R, class V>
SCOPEDSP_RADIX_TARGET SCOPEDSP_RADIX_INLINE void dft(const Cx<V>* a, Cx<V>* b, const Stage& stage) {
  if constexpr (R == 2) {
    b[0] = add(a[0], a[1]);
    b[1] = sub(a[0], a[1]);
  } else if constexpr (R == 3) {
    const Cx<V> sum = add(a[1], a[2]);
    const Cx<V> mid = {a[0].re - sum.re * 0.5, a[0].im - sum.im * 0.5};
    const Cx<V> diff = {(a[1].re - a[2].re) * kSin60, (a[1].im - a[2].im) * kSin60};
    b[0] = add(a[0], sum);
    b[1] = minusI(mid, diff);
    b[2] = plusI(mid, diff);
  } else if constexpr (R == 4) {
    dft4(a, b);
  } else if constexpr (R == 5) {
    const Cx<V> s14 = add(a[1], a[4]);
    const Cx<V> d14 = sub(a[1], a[4]);
    const Cx<V> s23 = add(a[2], a[3]);
    const Cx<V> d23 = sub(a[2], a[3]);
    const Cx<V> c1 = {a[0].re + s14.re * kCos72 + s23.re * kCos144,
                      a[0].im + s14.im * kCos72 + s23.im * kCos144};
    const Cx<V> c2 = {a[0].re + s14.re * kCos144 + s23.re * kCos72,
                      a[0].im + s14.im * kCos144 + s23.im * kCos72};
    const Cx<V> e1 = {d14.re * kSin72 + d23.re * kSin144, d14.im * kSin72 + d23.im * kSin144};
    const Cx<V> e2 = {d14.re * kSin144 - d23.re * kSin72, d14.im * kSin144 - d23.im * kSin72};
    b[0] = add(a[0], add(s14, s23));
    b[1] = minusI(c1, e1);
    b[4] = plusI(c1, e1);
    b[2] = minusI(c2, e2);
    b[3] = plusI(c2, e2);
  } else if constexpr (R == 8) {
    const Cx<V> even[4] = {a[0], a[2], a[4], a[6]};
    const Cx<V> odd[4] = {a[1], a[3], a[5], a[7]};
    Cx<V> e[4];
    Cx<V> o[4];
    dft4(even, e);
    dft4(odd, o);
    const Cx<V> o1 = {(o[1].re + o[1].im) * kHalfSqrt2, (o[1].im - o[1].re) * kHalfSqrt2};
    const Cx<V> o2 = {o[2].im, -o[2].re};
    const Cx<V> o3 = {(o[3].im - o[3].re) * kHalfSqrt2, -((o[3].re + o[3].im) * kHalfSqrt2)};
    b[0] = add(e[0], o[0]);
    b[4] = sub(e[0], o[0]);
    b[1] = add(e[1], o1);
    b[5] = sub(e[1], o1);
    b[2] = add(e[2], o2);
    b[6] = sub(e[2], o2);
    b[3] = add(e[3], o3);
    b[7] = sub(e[3], o3);
  } else {
    // An odd prime: pairs t, R - t share their cosine and have opposite sines.
    constexpr int kHalf = (R - 1) / 2;
    Cx<V> sums[kHalf + 1];
    Cx<V> diffs[kHalf + 1];
    Cx<V> total = a[0];
    for (int t = 1; t <= kHalf; ++t) {
      sums[t] = add(a[t], a[R - t]);
      diffs[t] = sub(a[t], a[R - t]);
      total = add(total, sums[t]);
    }
    b[0] = total;
    for (int u = 1; u <= kHalf; ++u) {
      Cx<V> c = a[0];
      Cx<V> e = {diffs[1].re * stage.rootSin[u], diffs[1].im * stage.rootSin[u]};
      c.re = c.re + sums[1].re * stage.rootCos[u];
      c.im = c.im + sums[1].im * stage.rootCos[u];
      for (int t = 2; t <= kHalf; ++t) {
        const int k = (t * u) % R;
        c.re = c.re + sums[t].re * stage.rootCos[k];
        c.im = c.im + sums[t].im * stage.rootCos[k];
        e.re = e.re + diffs[t].re * stage.rootSin[k];
        e.im = e.im + diffs[t].im * stage.rootSin[k];
      }
      b[u] = minusI(c, e);
      b[R - u] = plusI(c, e);
    }
  }
}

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

// re[l] = in[2l], im[l] = in[2l + 1] for the W lanes.
template <int W>
SCOPEDSP_RADIX_TARGET SCOPEDSP_RADIX_INLINE void loadInterleaved(const double* in,
                                                                 typename Lanes<W>::V& re,
                                                                 typename Lanes<W>::V& im) {
  using V = typename Lanes<W>::V;
  if constexpr (W == 1) {
    re = in[0];
    im = in[1];
  } else if constexpr (W == 2) {
    const V a = load<V>(in);
    const V b = load<V>(in + 2);
    re = __builtin_shufflevector(a, b, 0, 2);
    im = __builtin_shufflevector(a, b, 1, 3);
  } else {
    const V a = load<V>(in);
    const V b = load<V>(in + 4);
    re = __builtin_shufflevector(a, b, 0, 2, 4, 6);
    im = __builtin_shufflevector(a, b, 1, 3, 5, 7);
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
  if constexpr (W > 1 && R % W == 0) {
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
    runFirstStage<R, W>(stage, source, y);
    return;
  }
  if (s < W) {
    // Strides 2 and 3 of the four-lane path go two lanes at a time.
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

// ---- The passes around the transform: moving between interleaved and split arrays, and the
// pass of the real transform that separates (or joins) the spectra of the even and odd samples.

template <int W>
SCOPEDSP_RADIX_TARGET SCOPEDSP_RADIX_INLINE typename Lanes<W>::V reverseLanes(
    typename Lanes<W>::V v) {
  if constexpr (W == 1) {
    return v;
  } else if constexpr (W == 2) {
    return __builtin_shufflevector(v, v, 1, 0);
  } else {
    return __builtin_shufflevector(v, v, 3, 2, 1, 0);
  }
}

// out[2l] = re[l], out[2l + 1] = im[l] for the W lanes.
template <int W>
SCOPEDSP_RADIX_TARGET SCOPEDSP_RADIX_INLINE void storeInterleaved(double* out,
                                                                  typename Lanes<W>::V re,
                                                                  typename Lanes<W>::V im) {
  using V = typename Lanes<W>::V;
  if constexpr (W == 1) {
    out[0] = re;
    out[1] = im;
  } else if constexpr (W == 2) {
    store<V>(out, __builtin_shufflevector(re, im, 0, 2));
    store<V>(out + 2, __builtin_shufflevector(re, im, 1, 3));
  } else {
    store<V>(out, __builtin_shufflevector(re, im, 0, 4, 1, 5));
    store<V>(out + 4, __builtin_shufflevector(re, im, 2, 6, 3, 7));
  }
}

template <int W>
SCOPEDSP_RADIX_TARGET void splitPoints(const double* in, std::int64_t count, Split out) {
  using V = typename Lanes<W>::V;
  std::int64_t j = 0;
  for (; j + W <= count; j += W) {
    V re;
    V im;
    loadInterleaved<W>(in + 2 * j, re, im);
    store<V>(out.re + j, re);
    store<V>(out.im + j, im);
  }
  for (; j < count; ++j) {
    out.re[j] = in[2 * j];
    out.im[j] = in[2 * j + 1];
  }
}

template <int W>
SCOPEDSP_RADIX_TARGET void joinPoints(Split in, std::int64_t count, double divisor, double* out) {
  using V = typename Lanes<W>::V;
  std::int64_t j = 0;
  if (divisor == 1.0) {
    for (; j + W <= count; j += W) {
      storeInterleaved<W>(out + 2 * j, load<V>(in.re + j), load<V>(in.im + j));
    }
    for (; j < count; ++j) {
      out[2 * j] = in.re[j];
      out[2 * j + 1] = in.im[j];
    }
    return;
  }
  for (; j + W <= count; j += W) {
    storeInterleaved<W>(out + 2 * j, load<V>(in.re + j) / divisor, load<V>(in.im + j) / divisor);
  }
  for (; j < count; ++j) {
    out[2 * j] = in.re[j] / divisor;
    out[2 * j + 1] = in.im[j] / divisor;
  }
}

// Bins k .. k+W-1 and their mirrors h-k-W+1 .. h-k of the real forward pass (1 <= k and
// k + W - 1 < h - k - W + 1, or W = 1 and k < h - k). With a = Z[k], b = Z[h-k], c + i s = w^k,
// E = (er, ei) and O = (or, oi) as below and T = O w^k, bin k is E + T; bin h-k, whose E and O
// are conj E and -conj O and whose twiddle is -conj w^k, is conj E - conj T. One T serves both,
// and the twiddles are read for k <= h/2 only.
template <int W>
SCOPEDSP_RADIX_TARGET inline void realForwardBins(Split z, const double* wr, const double* wi,
                                                  std::int64_t h, std::int64_t k, double* out) {
  using V = typename Lanes<W>::V;
  const std::int64_t mirror = h - k - (W - 1);
  const V ar = load<V>(z.re + k);
  const V ai = load<V>(z.im + k);
  const V br = reverseLanes<W>(load<V>(z.re + mirror));
  const V bi = reverseLanes<W>(load<V>(z.im + mirror));
  const V c = load<V>(wr + k);
  const V s = load<V>(wi + k);
  const V er = (ar + br) * 0.5;
  const V ei = (ai - bi) * 0.5;
  const V orr = (ai + bi) * 0.5;
  const V oi = (br - ar) * 0.5;
  const V tr = orr * c - oi * s;
  const V ti = orr * s + oi * c;
  storeInterleaved<W>(out + 2 * k, er + tr, ei + ti);
  storeInterleaved<W>(out + 2 * mirror, reverseLanes<W>(er - tr), reverseLanes<W>(ti - ei));
}

// Bin h/2 (h even) of the real forward pass, which is its own mirror: E + O w^(h/2).
SCOPEDSP_RADIX_TARGET inline void realForwardMiddle(Split z, const double* wr, const double* wi,
                                                    std::int64_t k, double* out) {
  const double a = z.re[k];
  const double orr = z.im[k];
  out[2 * k] = a + orr * wr[k];
  out[2 * k + 1] = orr * wi[k];
}

// X[k] = E[k] + w^k O[k] for k = 0 .. h, with E = (Z[k] + conj Z[h-k]) / 2 the spectrum of the
// even samples and O = -i (Z[k] - conj Z[h-k]) / 2 that of the odd ones; out holds h + 1
// interleaved complex values. Bins k and h - k come from one pass over Z[k], Z[h-k] (k <= h/2).
template <int W>
SCOPEDSP_RADIX_TARGET void realForwardPass(Split z, const double* wr, const double* wi,
                                           std::int64_t h, double* out) {
  const double r0 = z.re[0];
  const double i0 = z.im[0];
  std::int64_t k = 1;
  for (; k + W - 1 < h - k - (W - 1); k += W) {
    realForwardBins<W>(z, wr, wi, h, k, out);
  }
  for (; k < h - k; ++k) {
    realForwardBins<1>(z, wr, wi, h, k, out);
  }
  if (k == h - k) {
    realForwardMiddle(z, wr, wi, k, out);
  }
  out[0] = r0 + i0;
  out[1] = 0.0;
  out[2 * h] = r0 - i0;
  out[2 * h + 1] = 0.0;
}

template <int W>
SCOPEDSP_RADIX_TARGET inline void realInversePoints(const double* in, const double* wr,
                                                    const double* wi, std::int64_t h,
                                                    std::int64_t k, Split z) {
  using V = typename Lanes<W>::V;
  V ar;
  V ai;
  V br;
  V bi;
  loadInterleaved<W>(in + 2 * k, ar, ai);
  loadInterleaved<W>(in + 2 * (h - k - (W - 1)), br, bi);
  br = reverseLanes<W>(br);
  bi = reverseLanes<W>(bi);
  const V c = load<V>(wr + k);
  const V s = load<V>(wi + k);
  const V pr = ar + br;
  const V pi = ai - bi;
  const V qr = ar - br;
  const V qi = ai + bi;
  const V tr = qr * c + qi * s;
  const V ti = qi * c - qr * s;
  store<V>(z.re + k, pr - ti);
  store<V>(z.im + k, pi + tr);
}

// Z[k] = P + i Q conj(w^k) for k < h, with P = X[k] + conj X[h-k] and Q = X[k] - conj X[h-k]:
// h times the spectrum of z[j] = x[2j] + i x[2j+1]. Bins 0 and h count by their real parts.
template <int W>
SCOPEDSP_RADIX_TARGET void realInversePass(const double* in, const double* wr, const double* wi,
                                           std::int64_t h, Split z) {
  const double x0 = in[0];
  const double xh = in[2 * h];
  std::int64_t k = 1;
  for (; k + W <= h; k += W) {
    realInversePoints<W>(in, wr, wi, h, k, z);
  }
  for (; k < h; ++k) {
    realInversePoints<1>(in, wr, wi, h, k, z);
  }
  z.re[0] = x0 + xh;
  z.im[0] = x0 - xh;
}

template <int W>
constexpr PathKernels pathKernels() {
  return {runStages<W>, splitPoints<W>, joinPoints<W>, realForwardPass<W>, realInversePass<W>};
}

}  // namespace
}  // namespace scopedsp::radix_detail
