// The passes around the mixed-radix transform on W lanes: moving points between interleaved and
// split arrays, and the pass of the real transform that separates (forward) or joins (inverse)
// the spectra of the even and the odd samples.
//
// Part of the kernels that RadixKernels.h gathers (one copy per instruction set).
#pragma once

#include <cstdint>

#include "detail/RadixLanes.h"
#include "detail/RadixPaths.h"

namespace scopedsp::radix_detail {
namespace {

template <int W>
SCOPEDSP_RADIX_TARGET SCOPEDSP_RADIX_INLINE typename Lanes<W>::V reverseLanes(
    typename Lanes<W>::V v) {
  if constexpr (W == 1) {
    return v;
  } else if constexpr (W == 2) {
    return __builtin_shufflevector(v, v, 1, 0);
  } else if constexpr (W == 4) {
    return __builtin_shufflevector(v, v, 3, 2, 1, 0);
  } else {
    return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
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
  } else if constexpr (W == 4) {
    store<V>(out, __builtin_shufflevector(re, im, 0, 4, 1, 5));
    store<V>(out + 4, __builtin_shufflevector(re, im, 2, 6, 3, 7));
  } else {
    store<V>(out, __builtin_shufflevector(re, im, 0, 8, 1, 9, 2, 10, 3, 11));
    store<V>(out + 8, __builtin_shufflevector(re, im, 4, 12, 5, 13, 6, 14, 7, 15));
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

}  // namespace
}  // namespace scopedsp::radix_detail
