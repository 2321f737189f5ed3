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

template <class V>
struct Cx {
  V re;
  V im;
};

template <class V>
SCOPEDSP_RADIX_TARGET inline V load(const double* p) {
  V v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
SCOPEDSP_RADIX_TARGET inline void store(double* p, V v) {
  __builtin_memcpy(p, &v, sizeof v);
}

// b * w, each product rounded on its own.
template <class V, class T>
SCOPEDSP_RADIX_TARGET inline Cx<V> rotate(Cx<V> b, T wr, T wi) {
  return {b.re * wr - b.im * wi, b.re * wi + b.im * wr};
}

template <class V>
SCOPEDSP_RADIX_TARGET inline Cx<V> add(Cx<V> a, Cx<V> b) {
  return {a.re + b.re, a.im + b.im};
}

template <class V>
SCOPEDSP_RADIX_TARGET inline Cx<V> sub(Cx<V> a, Cx<V> b) {
  return {a.re - b.re, a.im - b.im};
}

// a - i d and a + i d.
template <class V>
SCOPEDSP_RADIX_TARGET inline Cx<V> minusI(Cx<V> a, Cx<V> d) {
  return {a.re + d.im, a.im - d.re};
}
template <class V>
SCOPEDSP_RADIX_TARGET inline Cx<V> plusI(Cx<V> a, Cx<V> d) {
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
SCOPEDSP_RADIX_TARGET inline void dft4(const Cx<V>* a, Cx<V>* b) {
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
SCOPEDSP_RADIX_TARGET inline void dft(const Cx<V>* a, Cx<V>* b, const Stage& stage) {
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

// Pairs (p, q0 .. q0+W-1) for one p, with the twiddles of p shared by the lanes.
template <int R, int W>
SCOPEDSP_RADIX_TARGET inline void pairsAlongQ(const Stage& stage, Split x, Split y, std::int64_t p,
                                              std::int64_t q0) {
  using V = typename Lanes<W>::V;
  const std::int64_t m = stage.span;
  const std::int64_t s = stage.stride;
  Cx<V> a[R];
  Cx<V> b[R];
  for (int t = 0; t < R; ++t) {
    const std::int64_t at = q0 + s * (p + t * m);
    a[t] = {load<V>(x.re + at), load<V>(x.im + at)};
  }
  dft<R>(a, b, stage);
  const std::int64_t out = q0 + s * R * p;
  store(y.re + out, b[0].re);
  store(y.im + out, b[0].im);
  for (int u = 1; u < R; ++u) {
    const std::int64_t w = (u - 1) * m + p;
    const Cx<V> r = rotate(b[u], stage.twiddleRe[w], stage.twiddleIm[w]);
    store(y.re + out + s * u, r.re);
    store(y.im + out + s * u, r.im);
  }
}

// Pairs (p0 .. p0+W-1, 0) of a stage with stride 1, each lane with its own twiddles.
template <int R, int W>
SCOPEDSP_RADIX_TARGET inline void pairsAlongP(const Stage& stage, Split x, Split y,
                                              std::int64_t p0) {
  using V = typename Lanes<W>::V;
  const std::int64_t m = stage.span;
  Cx<V> a[R];
  Cx<V> b[R];
  for (int t = 0; t < R; ++t) {
    a[t] = {load<V>(x.re + p0 + t * m), load<V>(x.im + p0 + t * m)};
  }
  dft<R>(a, b, stage);
  Cx<V> r[R];
  r[0] = b[0];
  for (int u = 1; u < R; ++u) {
    const std::int64_t w = (u - 1) * m + p0;
    r[u] = rotate(b[u], load<V>(stage.twiddleRe + w), load<V>(stage.twiddleIm + w));
  }
  for (int lane = 0; lane < W; ++lane) {
    const std::int64_t out = R * (p0 + lane);
    for (int u = 0; u < R; ++u) {
      if constexpr (W == 1) {
        y.re[out + u] = r[u].re;
        y.im[out + u] = r[u].im;
      } else {
        y.re[out + u] = r[u].re[lane];
        y.im[out + u] = r[u].im[lane];
      }
    }
  }
}

template <int R, int W>
SCOPEDSP_RADIX_TARGET void runStage(const Stage& stage, Split x, Split y) {
  const std::int64_t m = stage.span;
  const std::int64_t s = stage.stride;
  if (s == 1) {
    std::int64_t p = 0;
    for (; p + W <= m; p += W) {
      pairsAlongP<R, W>(stage, x, y, p);
    }
    for (; p < m; ++p) {
      pairsAlongP<R, 1>(stage, x, y, p);
    }
    return;
  }
  const std::int64_t vectorEnd = s - s % W;
  for (std::int64_t p = 0; p < m; ++p) {
    std::int64_t q = 0;
    for (; q < vectorEnd; q += W) {
      pairsAlongQ<R, W>(stage, x, y, p, q);
    }
    for (; q < s; ++q) {
      pairsAlongQ<R, 1>(stage, x, y, p, q);
    }
  }
}

template <int W>
SCOPEDSP_RADIX_TARGET Split runStages(const Stage* stages, int count, Split data, Split work) {
  Split x = data;
  Split y = work;
  for (int i = 0; i < count; ++i) {
    const Stage& stage = stages[i];
    switch (stage.radix) {
      case 2:
        runStage<2, W>(stage, x, y);
        break;
      case 3:
        runStage<3, W>(stage, x, y);
        break;
      case 4:
        runStage<4, W>(stage, x, y);
        break;
      case 5:
        runStage<5, W>(stage, x, y);
        break;
      case 7:
        runStage<7, W>(stage, x, y);
        break;
      case 8:
        runStage<8, W>(stage, x, y);
        break;
      case 11:
        runStage<11, W>(stage, x, y);
        break;
      default:
        runStage<13, W>(stage, x, y);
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
