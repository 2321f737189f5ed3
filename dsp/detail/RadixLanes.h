// The vector arithmetic of the mixed-radix stages: W lanes of doubles (W = 1, 2, 4 or 8) as one
// value, their unaligned loads and stores (interleaved pairs split into two vectors included),
// and the complex sums, differences and products the butterflies are made of, each lane rounded
// as one double would be.
//
// Part of the kernels that RadixKernels.h gathers: included (through it) by one source file per
// instruction set, which defines SCOPEDSP_RADIX_TARGET first. Internal linkage throughout.
#pragma once

#ifndef SCOPEDSP_RADIX_TARGET
#error "define SCOPEDSP_RADIX_TARGET (a target attribute or nothing) before including RadixLanes.h"
#endif

#include <cstdint>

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
template <>
struct Unaligned<8> {
  typedef double V __attribute__((vector_size(8 * sizeof(double)), aligned(8), may_alias));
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
  } else if constexpr (W == 4) {
    const V a = load<V>(in);
    const V b = load<V>(in + 4);
    re = __builtin_shufflevector(a, b, 0, 2, 4, 6);
    im = __builtin_shufflevector(a, b, 1, 3, 5, 7);
  } else {
    const V a = load<V>(in);
    const V b = load<V>(in + 8);
    re = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
    im = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
  }
}

}  // namespace
}  // namespace scopedsp::radix_detail
