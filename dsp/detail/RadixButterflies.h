// The butterflies of the mixed-radix stages: the DFT of R = 2, 3, 4, 5, 7, 8, 11 or 13 points
// on W lanes at once, from the doubles nearest to the constants of the small radices and the
// stage's own root table for the larger ones.
//
// Part of the kernels that RadixKernels.h gathers (one copy per instruction set).
#pragma once

#include "detail/RadixLanes.h"
#include "detail/RadixPaths.h"

namespace scopedsp::radix_detail {
namespace {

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

}  // namespace
}  // namespace scopedsp::radix_detail
