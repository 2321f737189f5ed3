// The vectorised FFT, written once for W lanes (2, 4 or 8 doubles per register).
//
// Included by one source file per instruction set, which defines SCOPEDSP_FFT_TARGET first (a
// target attribute, or nothing for the baseline). Everything here has internal linkage, so each
// of those files gets its own copy compiled for its instruction set and no copy can stand in for
// another at link time.
//
// The results equal the plain loop bit for bit. A butterfly is the same expression on each lane:
//   tr = re[p]*wr - im[p]*wi,  ti = re[p]*wi + im[p]*wr,
//   re[p] = re[i] - tr,  im[p] = im[i] - ti,  re[i] = re[i] + tr,  im[i] = im[i] + ti,
// every product rounded on its own (the build never contracts a*b+c), the twiddle (1, 0)
// included. Each twiddle value is the one the stage's recurrence produces for that group, by the
// very same steps; computing a value earlier, keeping it in a table or a register and using it
// later changes no bit. What changes is only the order of butterflies that do not depend on
// each other:
// - W consecutive groups of a stage share a vector: they are contiguous in memory.
// - The first three stages run in registers on 8 x 8 tiles, fused with the bit-reversal
//   permutation (moving a value changes no bit) and with the inverse's scaling.
// - Then passes of up to three stages run on the points of a span in registers (radix 8 or 4),
//   first stages 4 .. kBlockLog2 on one block of 2^kBlockLog2 points after another (within a
//   stage, the butterflies of such a block depend only on the block), with the twiddles from a
//   table, then the later stages across the whole array, with the twiddles from recurrences run
//   alongside (several cursors into each stage's sequence, their starting values reached by
//   running the same recurrence ahead of time).
#pragma once

#ifndef SCOPEDSP_FFT_TARGET
#error "define SCOPEDSP_FFT_TARGET (a target attribute or nothing) before including FftKernels.h"
#endif

#include <cmath>
#include <cstdint>
#include <utility>

#include "FftPaths.h"

namespace scopedsp::fft_detail {
namespace {

// Stages up to this one run block by block; 2^kBlockLog2 points of both arrays and the twiddles
// of these stages fit the level-1 data cache. One stage more (kLargestBlockLog2) is taken into
// the blocks when the stages after them would otherwise number 3k + 1, which would need a pass
// of a single stage or two of two.
constexpr std::int32_t kBlockLog2 = 10;
constexpr std::int32_t kLargestBlockLog2 = kBlockLog2 + 1;
// Groups per twiddle chunk in the stages after kBlockLog2.
constexpr std::int64_t kChunk = 64;
// From this size on (2^19 points, 8 MiB of data) the bit reversal prefetches its mirror tiles.
constexpr std::int32_t kPrefetchLog2 = 19;
// The fused bit reversal works on an 8 x 8 tile of rows n/8 apart: it needs n >= 64.
constexpr std::int32_t kSmallestVectorLog2 = 6;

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

// The stage recurrence: (wr + i wi) <- (wr + i wi)(sr + i si), with t = wr.
SCOPEDSP_FFT_TARGET inline void advanceTwiddle(double& wr, double& wi, double sr, double si) {
  const double t = wr;
  wr = t * sr - wi * si;
  wi = t * si + wi * sr;
}

// The same step on the pair u = (wr, wi): u * (sr, sr) + (wi, wr) * (-si, si). Lane 0 is
// wr*sr + (-(wi*si)), which is wr*sr - wi*si bit for bit (rounding is symmetric in sign, and
// a - b is a + (-b)); lane 1 is wi*sr + wr*si, the recurrence's t*si + wi*sr with the two
// products added in the other order, which changes no bit. One store keeps both values.
SCOPEDSP_FFT_TARGET inline Vec<2> advancePair(Vec<2> u, Vec<2> cosines, Vec<2> signedSines) {
  const Vec<2>::Raw swapped = __builtin_shufflevector(u.v, u.v, 1, 0);
  return {u.v * cosines.v + swapped * signedSines.v};
}

// The rotation of a stage: (cos theta, -sin theta) with theta = pi / half.
struct StageRotation {
  double sr;
  double si;
};

SCOPEDSP_FFT_TARGET inline StageRotation stageRotation(std::int64_t half) {
  const double theta = kPi / static_cast<double>(half);
  return {std::cos(theta), -std::sin(theta)};
}

constexpr int reverse3(int value) {
  return ((value & 1) << 2) | (value & 2) | ((value >> 2) & 1);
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

// Twiddle cursors of a pass of R stages: 2^r of them for its stage r, 2^R - 1 in all.
constexpr int cursorCount(int radixLog2) {
  return (1 << radixLog2) - 1;
}

// The rotations of a wide pass and the values its cursors start from: cursor (r, c) starts where
// stage s + r's recurrence is after c h steps, so the second stage's chain runs h steps and the
// third stage's 3h. That is a long chain of dependent steps, so for the last pass (the longest)
// they are run ahead, a few steps at a time in among the butterflies of the bit-reversal pass,
// where their latency costs nothing.
struct CursorStarts {
  Vec<2> cosines[3] = {};
  Vec<2> signedSines[3] = {};
  Vec<2> start[7] = {};
  Vec<2> second = {};
  Vec<2> third = {};
  std::int32_t halfLog2 = 0;
  std::int64_t secondSteps = 0;
  std::int64_t thirdSteps = 0;
  std::int64_t done = 0;
  std::int64_t total = 0;
  std::int64_t boundary = 0;

  SCOPEDSP_FFT_TARGET void prepare(std::int32_t s, std::int32_t radixLog2) {
    halfLog2 = s - 1;
    const std::int64_t half = std::int64_t{1} << halfLog2;
    for (int r = 0; r < radixLog2; ++r) {
      const StageRotation rotation = stageRotation(half << r);
      cosines[r].v = typename Vec<2>::Raw{rotation.sr, rotation.sr};
      signedSines[r].v = typename Vec<2>::Raw{-rotation.si, rotation.si};
    }
    for (int j = 0; j < cursorCount(radixLog2); ++j) {
      start[j].v = typename Vec<2>::Raw{1.0, 0.0};
    }
    second = start[0];
    third = start[0];
    secondSteps = radixLog2 >= 2 ? half : 0;
    thirdSteps = radixLog2 >= 3 ? 3 * half : 0;
    done = 0;
    total = thirdSteps > secondSteps ? thirdSteps : secondSteps;
    boundary = half;
  }

  [[gnu::always_inline]] SCOPEDSP_FFT_TARGET inline void step() {
    if (done < secondSteps) {
      second = advancePair(second, cosines[1], signedSines[1]);
    }
    if (done < thirdSteps) {
      third = advancePair(third, cosines[2], signedSines[2]);
    }
    ++done;
    if (done == boundary) {
      const int c = static_cast<int>(done >> halfLog2);
      if (c == 1 && secondSteps > 0) {
        start[2] = second;
      }
      if (thirdSteps > 0) {
        start[3 + c] = third;
      }
      boundary += std::int64_t{1} << halfLog2;
    }
  }

  // Up to `steps` more steps.
  [[gnu::always_inline]] SCOPEDSP_FFT_TARGET inline void advance(std::int64_t steps) {
    for (std::int64_t i = 0; i < steps && done < total; ++i) {
      step();
    }
  }

  SCOPEDSP_FFT_TARGET void finish() {
    while (done < total) {
      step();
    }
  }
};

// ---- Bit reversal fused with stages 1 to 3.
//
// Write an index as (u, v, w): u the top three bits, w the low three, v the m - 6 bits between.
// The bit reversal sends (u, v, w) to (rev w, rev v, rev u), so the 64 points with middle bits v
// (eight rows of eight, rows n/8 apart) land in the 64 points with middle bits rev v, and there
// they form eight whole blocks of eight, the blocks that stages 1 to 3 work on: block a (top bits
// a) holds at offset j the point (rev j, v, rev a). Lane a of column j below is that point, so
// the three stages become lane-wise butterflies between columns.

// The eight rows of a tile, each as 8 / W pieces of W lanes, scaled for the inverse already.
template <int W>
struct TileRows {
  Vec<W> re[8][8 / W];
  Vec<W> im[8][8 / W];
};

// Row u of a tile from (re, im); the inverse pre-step (re / n, im / (-n)) happens here, the one
// time the value is read before the butterflies. It multiplies by 1/n instead: n is a power of
// two, so 1/n is exact and x * (1/n) is the same exact quotient rounded once, the very bits of
// x / n for every x (subnormal results, signed zeros, infinities and NaNs included).
template <int W>
SCOPEDSP_FFT_TARGET inline void loadRow(TileRows<W>& rows, int u, const double* re,
                                        const double* im, bool inverseScale, double reciprocal) {
#pragma GCC unroll 8
  for (int e = 0; e < 8 / W; ++e) {
    const std::int64_t offset = std::int64_t{e} * W;
    rows.re[u][e] = load<W>(re + offset);
    rows.im[u][e] = load<W>(im + offset);
    if (inverseScale) {
      rows.re[u][e].v = rows.re[u][e].v * reciprocal;
      rows.im[u][e].v = rows.im[u][e].v * (-reciprocal);
    }
  }
}

template <int W>
SCOPEDSP_FFT_TARGET inline void loadTile(TileRows<W>& rows, const double* re, const double* im,
                                         std::int64_t stride, bool inverseScale,
                                         double reciprocal) {
#pragma GCC unroll 8
  for (int u = 0; u < 8; ++u) {
    loadRow(rows, u, re + u * stride, im + u * stride, inverseScale, reciprocal);
  }
}

// Lane chunk `Chunk` (blocks Chunk*W .. Chunk*W + W - 1) of column j is picked from the W-lane
// pieces of source row rev j: block a needs that row's element rev a, found in one or two pieces.
template <int W>
constexpr int pieceOfBlock(int block) {
  return reverse3(block) / W;
}

template <int W, int Chunk>
constexpr int pickIndex(int lane) {
  const int element = reverse3(Chunk * W + lane);
  const int fromSecond = (W < 8 && element / W != pieceOfBlock<W>(Chunk * W)) ? 1 : 0;
  return element % W + fromSecond * W;
}

template <int W, int Chunk, int... Lane>
SCOPEDSP_FFT_TARGET inline Vec<W> pickBlocks(const Vec<W>* pieces,
                                             std::integer_sequence<int, Lane...>) {
  constexpr int first = pieceOfBlock<W>(Chunk * W);
  constexpr int second = W < 8 ? pieceOfBlock<W>(Chunk * W + 1) : first;
  return {__builtin_shufflevector(pieces[first].v, pieces[second].v, pickIndex<W, Chunk>(Lane)...)};
}

// The twiddles of stages 1 to 3, broadcast: stage s group g at index 2^(s-1) + g (index 0 is
// not used).
template <int W>
struct FirstStageTwiddles {
  Vec<W> wr[8];
  Vec<W> wi[8];
};

template <int W>
SCOPEDSP_FFT_TARGET inline void firstThreeStages(Vec<W>* cr, Vec<W>* ci,
                                                 const FirstStageTwiddles<W>& t) {
#pragma GCC unroll 8
  for (int j = 0; j < 8; j += 2) {
    butterfly(cr[j], ci[j], cr[j + 1], ci[j + 1], t.wr[1], t.wi[1]);
  }
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) {
    if ((j & 2) == 0) {
      butterfly(cr[j], ci[j], cr[j + 2], ci[j + 2], t.wr[2 + (j & 1)], t.wi[2 + (j & 1)]);
    }
  }
#pragma GCC unroll 8
  for (int j = 0; j < 4; ++j) {
    butterfly(cr[j], ci[j], cr[j + 4], ci[j + 4], t.wr[4 + j], t.wi[4 + j]);
  }
}

// Lane chunk `Chunk` of a tile: runs stages 1 to 3 on its W blocks and writes them as rows
// `stride` apart at (dstRe, dstIm). With `overwritten`, each destination row is read into it
// (scaled) just before it is written, so that its cache lines are read and written back to back.
template <int W, int Chunk>
SCOPEDSP_FFT_TARGET inline void tileChunk(const TileRows<W>& source, double* dstRe, double* dstIm,
                                          std::int64_t stride, const FirstStageTwiddles<W>& t,
                                          TileRows<W>* overwritten, bool inverseScale,
                                          double reciprocal, CursorStarts& ahead,
                                          std::int64_t aheadSteps) {
  using Lanes = std::make_integer_sequence<int, W>;
  Vec<W> cr[8];
  Vec<W> ci[8];
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) {
    cr[j] = pickBlocks<W, Chunk>(source.re[reverse3(j)], Lanes{});
    ci[j] = pickBlocks<W, Chunk>(source.im[reverse3(j)], Lanes{});
  }
  ahead.advance(aheadSteps);
  firstThreeStages(cr, ci, t);
  ahead.advance(aheadSteps);
#pragma GCC unroll 8
  for (int j0 = 0; j0 < 8; j0 += W) {
    transpose<W>(cr + j0);
    transpose<W>(ci + j0);
#pragma GCC unroll 8
    for (int k = 0; k < W; ++k) {
      const int row = Chunk * W + k;
      if (overwritten != nullptr && j0 == 0) {
        loadRow(*overwritten, row, dstRe + row * stride, dstIm + row * stride, inverseScale,
                reciprocal);
      }
      store(dstRe + row * stride + j0, cr[j0 + k]);
      store(dstIm + row * stride + j0, ci[j0 + k]);
    }
  }
  ahead.advance(aheadSteps);
}

template <int W, int... Chunk>
SCOPEDSP_FFT_TARGET inline void reverseTile(const TileRows<W>& source, double* dstRe, double* dstIm,
                                            std::int64_t stride, const FirstStageTwiddles<W>& t,
                                            TileRows<W>* overwritten, bool inverseScale,
                                            double reciprocal, CursorStarts& ahead,
                                            std::int64_t aheadSteps,
                                            std::integer_sequence<int, Chunk...>) {
  (tileChunk<W, Chunk>(source, dstRe, dstIm, stride, t, overwritten, inverseScale, reciprocal,
                       ahead, aheadSteps),
   ...);
}

// The inverse pre-step, the bit-reversal permutation and stages 1 to 3, in one pass.
template <int W>
SCOPEDSP_FFT_TARGET void reverseAndFirstStages(double* re, double* im, std::int32_t m,
                                               bool inverseScale, const FirstStageTwiddles<W>& t,
                                               CursorStarts& ahead, std::int64_t aheadSteps) {
  using Chunks = std::make_integer_sequence<int, 8 / W>;
  const std::int64_t n = std::int64_t{1} << m;
  const double reciprocal = 1.0 / static_cast<double>(n);
  const std::int64_t rowStride = n / 8;
  const std::int32_t middleBits = m - 6;
  const std::int64_t middleCount = std::int64_t{1} << middleBits;
  // A local copy keeps the chains in registers between the butterflies.
  CursorStarts chains = ahead;
  // r runs through the bit-reverses of v (over middleBits bits); `next` one step ahead.
  std::int64_t next = 0;
  for (std::int64_t v = 0; v < middleCount; ++v) {
    const std::int64_t r = next;
    if (v + 1 < middleCount) {
      const int flipped = __builtin_ctzll(static_cast<unsigned long long>(v) + 1) + 1;
      next ^= ((std::int64_t{1} << flipped) - 1) << (middleBits - flipped);
      // Large arrays: ask early for the next mirror tile, whose rows are far from anything the
      // hardware prefetcher follows.
      if (m >= kPrefetchLog2 && next > v) {
        for (int u = 0; u < 8; ++u) {
          __builtin_prefetch(re + 8 * next + u * rowStride, 1);
          __builtin_prefetch(im + 8 * next + u * rowStride, 1);
        }
      }
    }
    if (r < v) {
      continue;
    }
    // The tile at v goes to the tile at r and the other way round: the rows at r are read as
    // they are overwritten, and then go to v. A tile that maps onto itself is read whole first.
    TileRows<W> tile;
    loadTile(tile, re + 8 * v, im + 8 * v, rowStride, inverseScale, reciprocal);
    if (r != v) {
      TileRows<W> mirror;
      reverseTile<W>(tile, re + 8 * r, im + 8 * r, rowStride, t, &mirror, inverseScale, reciprocal,
                     chains, aheadSteps, Chunks{});
      tile = mirror;
    }
    reverseTile<W>(tile, re + 8 * v, im + 8 * v, rowStride, t, nullptr, inverseScale, reciprocal,
                   chains, aheadSteps, Chunks{});
  }
  ahead = chains;
}

// ---- Passes of R = 1, 2 or 3 stages (radix 2, 4 or 8), s .. s + R - 1, with h = 2^(s-1).
//
// A pass holds the 2^R points x0 + k h (k < 2^R) of one span in registers and runs its R stages
// on them: stage s + r pairs k with k + 2^r (bit r of k clear), and that pair's group is
// x0 + c h with c = k mod 2^r. So stage s + r needs its twiddles at 2^r offsets c h: 2^R - 1
// cursors in all, the one for (r, c) at index 2^r - 1 + c.

// One radix-2^R step on W consecutive groups: points at + k h onwards, cursor j's twiddles in
// (wr[j], wi[j]). Negates the stored imaginary parts when asked (the inverse post-step).
template <int W, int R>
[[gnu::always_inline]] SCOPEDSP_FFT_TARGET inline void radixStep(double* re, double* im,
                                                                 std::int64_t at, std::int64_t h,
                                                                 const Vec<W>* wr, const Vec<W>* wi,
                                                                 bool negateImag) {
  constexpr int points = 1 << R;
  Vec<W> xr[points];
  Vec<W> xi[points];
#pragma GCC unroll 8
  for (int k = 0; k < points; ++k) {
    xr[k] = load<W>(re + at + k * h);
    xi[k] = load<W>(im + at + k * h);
  }
#pragma GCC unroll 3
  for (int r = 0; r < R; ++r) {
#pragma GCC unroll 8
    for (int k = 0; k < points; ++k) {
      if ((k & (1 << r)) == 0) {
        const int cursor = (1 << r) - 1 + (k & ((1 << r) - 1));
        butterfly(xr[k], xi[k], xr[k + (1 << r)], xi[k + (1 << r)], wr[cursor], wi[cursor]);
      }
    }
  }
#pragma GCC unroll 8
  for (int k = 0; k < points; ++k) {
    if (negateImag) {
      xi[k].v = -xi[k].v;
    }
    store(re + at + k * h, xr[k]);
    store(im + at + k * h, xi[k]);
  }
}

// A pass over the spans in [begin, end) with twiddles from the table (stage half H, group g at
// index H + g).
template <int W, int R>
SCOPEDSP_FFT_TARGET void tablePass(double* re, double* im, std::int64_t begin, std::int64_t end,
                                   std::int32_t s, const double* tableRe, const double* tableIm,
                                   bool negateImag) {
  const std::int64_t h = std::int64_t{1} << (s - 1);
  const double* twRe[cursorCount(R)];
  const double* twIm[cursorCount(R)];
  for (int r = 0; r < R; ++r) {
    for (int c = 0; c < (1 << r); ++c) {
      twRe[(1 << r) - 1 + c] = tableRe + (h << r) + c * h;
      twIm[(1 << r) - 1 + c] = tableIm + (h << r) + c * h;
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
      radixStep<W, R>(re, im, k + x0, h, wr, wi, negateImag);
    }
  }
}

// The stage (r) of cursor j: j = 2^r - 1 + c with c < 2^r.
constexpr int cursorStage(int cursor) {
  return cursor >= 3 ? 2 : (cursor >= 1 ? 1 : 0);
}

// The recurrences of a wide pass's cursors, W / 2 cursors to a vector as (wr, wi) lane pairs,
// each pair advanced by its own stage's rotation exactly as advancePair does.
template <int W, int R>
struct TwiddleChains {
  static constexpr int cursors = cursorCount(R);
  static constexpr int perVector = W / 2;
  static constexpr int vectors = (cursors + perVector - 1) / perVector;
  Vec<W> value[vectors];
  Vec<W> cosines[vectors];
  Vec<W> signedSines[vectors];

  // Lane pairs beyond the last cursor repeat cursor 0 and are never used.
  SCOPEDSP_FFT_TARGET void start(const CursorStarts& starts) {
    for (int v = 0; v < vectors; ++v) {
      double values[W];
      double cosineLanes[W];
      double sineLanes[W];
      for (int q = 0; q < perVector; ++q) {
        const int j = v * perVector + q < cursors ? v * perVector + q : 0;
        const int r = cursorStage(j);
        for (int lane = 0; lane < 2; ++lane) {
          values[2 * q + lane] = starts.start[j].v[lane];
          cosineLanes[2 * q + lane] = starts.cosines[r].v[lane];
          sineLanes[2 * q + lane] = starts.signedSines[r].v[lane];
        }
      }
      value[v] = load<W>(values);
      cosines[v] = load<W>(cosineLanes);
      signedSines[v] = load<W>(sineLanes);
    }
  }

  template <int... Lane>
  SCOPEDSP_FFT_TARGET static inline Vec<W> rotate(Vec<W> u, Vec<W> cosine, Vec<W> signedSine,
                                                  std::integer_sequence<int, Lane...>) {
    const typename Vec<W>::Raw swapped = __builtin_shufflevector(u.v, u.v, (Lane ^ 1)...);
    return {u.v * cosine.v + swapped * signedSine.v};
  }

  // The twiddles of the next W groups of every cursor, then advances past them.
  [[gnu::always_inline]] SCOPEDSP_FFT_TARGET inline void next(Vec<W>* wr, Vec<W>* wi) {
#pragma GCC unroll 8
    for (int v = 0; v < vectors; ++v) {
      Vec<W> steps[W];
#pragma GCC unroll 8
      for (int t = 0; t < W; ++t) {
        steps[t] = value[v];
        value[v] =
            rotate(value[v], cosines[v], signedSines[v], std::make_integer_sequence<int, W>{});
      }
      // Row t holds the pairs of step t; after the transpose row 2q holds cursor q's wr over
      // the W steps and row 2q + 1 its wi.
      transpose<W>(steps);
#pragma GCC unroll 8
      for (int q = 0; q < perVector; ++q) {
        if (v * perVector + q < cursors) {
          wr[v * perVector + q] = steps[2 * q];
          wi[v * perVector + q] = steps[2 * q + 1];
        }
      }
    }
  }
};

// A pass over the whole array for stages past the table (h >= 2^kBlockLog2), its cursors
// starting from `starts` (finished). The twiddles of kChunk groups are computed along the first
// span and kept in a chunk buffer for the other spans.
template <int W, int R>
SCOPEDSP_FFT_TARGET void widePass(double* re, double* im, std::int64_t n, std::int32_t s,
                                  bool negateImag, const CursorStarts& starts) {
  constexpr int cursors = cursorCount(R);
  const std::int64_t h = std::int64_t{1} << (s - 1);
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
      radixStep<W, R>(re, im, x0 + g, h, wr, wi, negateImag);
    }
    for (std::int64_t k = span; k < n; k += span) {
      for (std::int64_t g = 0; g < kChunk; g += W) {
        Vec<W> wr[cursors];
        Vec<W> wi[cursors];
        for (int j = 0; j < cursors; ++j) {
          wr[j] = load<W>(bufferRe[j] + g);
          wi[j] = load<W>(bufferIm[j] + g);
        }
        radixStep<W, R>(re, im, k + x0 + g, h, wr, wi, negateImag);
      }
    }
  }
}

// Splits `count` consecutive stages (none, or at least 2) into passes of 3 with the remainder
// first, as one or two passes of 2, so that the last pass, whose recurrences are the longest,
// runs 7 cursors side by side. Returns the number of passes.
inline int planPasses(std::int32_t count, std::int32_t* sizes) {
  int passes = 0;
  std::int32_t left = count;
  if (left % 3 == 1) {
    sizes[passes++] = 2;
    sizes[passes++] = 2;
    left -= 4;
  } else if (left % 3 == 2) {
    sizes[passes++] = 2;
    left -= 2;
  }
  for (; left > 0; left -= 3) {
    sizes[passes++] = 3;
  }
  return passes;
}

template <int W>
SCOPEDSP_FFT_TARGET void runTablePass(std::int32_t radixLog2, double* re, double* im,
                                      std::int64_t begin, std::int64_t end, std::int32_t s,
                                      const double* tableRe, const double* tableIm,
                                      bool negateImag) {
  if (radixLog2 == 2) {
    tablePass<W, 2>(re, im, begin, end, s, tableRe, tableIm, negateImag);
  } else {
    tablePass<W, 3>(re, im, begin, end, s, tableRe, tableIm, negateImag);
  }
}

template <int W>
SCOPEDSP_FFT_TARGET void runWidePass(std::int32_t radixLog2, double* re, double* im, std::int64_t n,
                                     std::int32_t s, bool negateImag, const CursorStarts& starts) {
  if (radixLog2 == 2) {
    widePass<W, 2>(re, im, n, s, negateImag, starts);
  } else {
    widePass<W, 3>(re, im, n, s, negateImag, starts);
  }
}

// The table entries of stages top - count + 1 .. top (count <= 4): their recurrences run side
// by side, so their latencies overlap.
SCOPEDSP_FFT_TARGET inline void fillTable(double* tableRe, double* tableIm, std::int32_t top,
                                          int count) {
  double sr[4];
  double si[4];
  double wr[4];
  double wi[4];
  std::int64_t half[4];
  for (int c = 0; c < 4; ++c) {
    half[c] = c < count ? std::int64_t{1} << (top - 1 - c) : 0;
    const StageRotation rotation = stageRotation(c < count ? half[c] : 1);
    sr[c] = rotation.sr;
    si[c] = rotation.si;
    wr[c] = 1.0;
    wi[c] = 0.0;
  }
  for (std::int64_t g = 0; g < half[0]; ++g) {
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
      if (g < half[c]) {
        tableRe[half[c] + g] = wr[c];
        tableIm[half[c] + g] = wi[c];
        advanceTwiddle(wr[c], wi[c], sr[c], si[c]);
      }
    }
  }
}

template <int W>
SCOPEDSP_FFT_TARGET void vectorTransform(double* re, double* im, std::int32_t m,
                                         std::int32_t inverse) {
  if (m < kSmallestVectorLog2) {
    plainTransform(re, im, m, inverse);
    return;
  }
  const std::int64_t n = std::int64_t{1} << m;
  const std::int32_t blockLast =
      m <= kLargestBlockLog2 ? m : ((m - kBlockLog2) % 3 == 1 ? kLargestBlockLog2 : kBlockLog2);

  // Twiddles of stages 1 .. blockLast, each stage's recurrence run in full.
  alignas(64) double tableRe[std::int64_t{1} << kLargestBlockLog2];
  alignas(64) double tableIm[std::int64_t{1} << kLargestBlockLog2];
  for (std::int32_t top = blockLast; top >= 1; top -= 4) {
    fillTable(tableRe, tableIm, top, top >= 4 ? 4 : top);
  }
  FirstStageTwiddles<W> first;
  for (int k = 1; k < 8; ++k) {
    first.wr[k] = broadcast<W>(tableRe[k]);
    first.wi[k] = broadcast<W>(tableIm[k]);
  }
  const bool inverseSteps = inverse != 0;

  std::int32_t blockSizes[kLargestBlockLog2];
  const int blockPasses = planPasses(blockLast - 3, blockSizes);
  std::int32_t wideSizes[kLargestLog2Size];
  const int widePasses = planPasses(m - blockLast, wideSizes);

  // The last wide pass's cursor starts are computed ahead, a few steps at each of the
  // 3 (8 / W) places per tile where the bit reversal offers them (about 2^(m-7) tile pairs).
  CursorStarts last;
  last.prepare(m - (widePasses > 0 ? wideSizes[widePasses - 1] : 0) + 1,
               widePasses > 0 ? wideSizes[widePasses - 1] : 1);
  const std::int64_t places = ((n >> 7) > 0 ? (n >> 7) : 1) * 2 * 3 * (8 / W);
  const std::int64_t aheadSteps = (last.total + places - 1) / places;

  reverseAndFirstStages<W>(re, im, m, inverseSteps, first, last, aheadSteps);
  const std::int64_t blockSize = std::int64_t{1} << blockLast;
  for (std::int64_t base = 0; base < n; base += blockSize) {
    std::int32_t s = 4;
    for (int p = 0; p < blockPasses; ++p) {
      const bool lastPass = widePasses == 0 && p + 1 == blockPasses;
      runTablePass<W>(blockSizes[p], re, im, base, base + blockSize, s, tableRe, tableIm,
                      lastPass && inverseSteps);
      s += blockSizes[p];
    }
  }
  std::int32_t s = blockLast + 1;
  for (int p = 0; p < widePasses; ++p) {
    const bool lastPass = p + 1 == widePasses;
    CursorStarts starts;
    if (lastPass) {
      last.finish();
    } else {
      starts.prepare(s, wideSizes[p]);
      starts.finish();
    }
    runWidePass<W>(wideSizes[p], re, im, n, s, lastPass && inverseSteps, lastPass ? last : starts);
    s += wideSizes[p];
  }
}

}  // namespace
}  // namespace scopedsp::fft_detail
