// The first pass of the FFT paths: the inverse's scaling, the bit-reversal permutation and
// stages 1 to 3, fused on 8 x 8 tiles held in registers (moving a value changes no bit).
//
// Write an index as (u, v, w): u the top three bits, w the low three, v the m - 6 bits between.
// The bit reversal sends (u, v, w) to (rev w, rev v, rev u), so the 64 points with middle bits v
// (eight rows of eight, rows n/8 apart) land in the 64 points with middle bits rev v, and there
// they form eight whole blocks of eight, the blocks that stages 1 to 3 work on: block a (top bits
// a) holds at offset j the point (rev j, v, rev a). Lane a of column j below is that point, so
// the three stages become lane-wise butterflies between columns.
#pragma once

#include <cstdint>
#include <utility>

#include "FftTwiddles.h"
#include "FftVector.h"

namespace scopedsp::fft_detail {
namespace {

// From this size on (2^19 points, 8 MiB of data) the bit reversal prefetches its mirror tiles.
constexpr std::int32_t kPrefetchLog2 = 19;

constexpr int reverse3(int value) {
  return ((value & 1) << 2) | (value & 2) | ((value >> 2) & 1);
}

// The real and imaginary arrays of a transform, or a place in them.
struct SplitArrays {
  double* re;
  double* im;

  SplitArrays at(std::int64_t offset) const { return {re + offset, im + offset}; }
};

// The inverse pre-step (re / n, im / (-n)), done the one time a value is read before the
// butterflies. It multiplies by 1/n instead: n is a power of two, so 1/n is exact and
// x * (1/n) is the same exact quotient rounded once, the very bits of x / n for every x
// (subnormal results, signed zeros, infinities and NaNs included).
struct InputScale {
  bool inverse;
  double reciprocal;
};

// The eight rows of a tile, each as 8 / W pieces of W lanes, scaled for the inverse already.
template <int W>
struct TileRows {
  Vec<W> re[8][8 / W];
  Vec<W> im[8][8 / W];
};

// Row u of a tile from `row`, scaled as `scale` says.
template <int W>
SCOPEDSP_FFT_TARGET inline void loadRow(TileRows<W>& rows, int u, SplitArrays row,
                                        InputScale scale) {
#pragma GCC unroll 8
  for (int e = 0; e < 8 / W; ++e) {
    const std::int64_t offset = std::int64_t{e} * W;
    rows.re[u][e] = load<W>(row.re + offset);
    rows.im[u][e] = load<W>(row.im + offset);
    if (scale.inverse) {
      rows.re[u][e].v = rows.re[u][e].v * scale.reciprocal;
      rows.im[u][e].v = rows.im[u][e].v * (-scale.reciprocal);
    }
  }
}

template <int W>
SCOPEDSP_FFT_TARGET inline void loadTile(TileRows<W>& rows, SplitArrays tile, std::int64_t stride,
                                         InputScale scale) {
#pragma GCC unroll 8
  for (int u = 0; u < 8; ++u) {
    loadRow(rows, u, tile.at(u * stride), scale);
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

// What every tile of the pass shares.
template <int W>
struct ReversalContext {
  // n / 8: the distance between the rows of a tile.
  std::int64_t rowStride;
  const FirstStageTwiddles<W>& twiddles;
  InputScale scale;
  // Steps of the cursor starts run ahead at each of the 3 places in a lane chunk.
  std::int64_t aheadSteps;
};

// Lane chunk `Chunk` of a tile: runs stages 1 to 3 on its W blocks and writes them as rows
// context.rowStride apart at `destination`. With `overwritten`, each destination row is read
// into it (scaled) just before it is written, so that its cache lines are read and written back
// to back.
template <int W, int Chunk>
[[gnu::always_inline]] SCOPEDSP_FFT_TARGET inline void tileChunk(const TileRows<W>& source,
                                                                 SplitArrays destination,
                                                                 TileRows<W>* overwritten,
                                                                 ReversalContext<W> context,
                                                                 CursorStarts& ahead) {
  using Lanes = std::make_integer_sequence<int, W>;
  const std::int64_t stride = context.rowStride;
  Vec<W> cr[8];
  Vec<W> ci[8];
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) {
    cr[j] = pickBlocks<W, Chunk>(source.re[reverse3(j)], Lanes{});
    ci[j] = pickBlocks<W, Chunk>(source.im[reverse3(j)], Lanes{});
  }
  ahead.advance(context.aheadSteps);
  firstThreeStages(cr, ci, context.twiddles);
  ahead.advance(context.aheadSteps);
#pragma GCC unroll 8
  for (int j0 = 0; j0 < 8; j0 += W) {
    transpose<W>(cr + j0);
    transpose<W>(ci + j0);
#pragma GCC unroll 8
    for (int k = 0; k < W; ++k) {
      const int row = Chunk * W + k;
      const SplitArrays rowAt = destination.at(row * stride);
      if (overwritten != nullptr && j0 == 0) {
        loadRow(*overwritten, row, rowAt, context.scale);
      }
      store(rowAt.re + j0, cr[j0 + k]);
      store(rowAt.im + j0, ci[j0 + k]);
    }
  }
  ahead.advance(context.aheadSteps);
}

template <int W, int... Chunk>
[[gnu::always_inline]] SCOPEDSP_FFT_TARGET inline void reverseTile(
    const TileRows<W>& source, SplitArrays destination, TileRows<W>* overwritten,
    ReversalContext<W> context, CursorStarts& ahead, std::integer_sequence<int, Chunk...>) {
  (tileChunk<W, Chunk>(source, destination, overwritten, context, ahead), ...);
}

// The inverse pre-step, the bit-reversal permutation and stages 1 to 3 on 2^m points, in one
// pass; runs the steps of `ahead` in among the butterflies.
template <int W>
SCOPEDSP_FFT_TARGET void reverseAndFirstStages(SplitArrays data, std::int32_t m, bool inverseScale,
                                               const FirstStageTwiddles<W>& twiddles,
                                               CursorStarts& ahead, std::int64_t aheadSteps) {
  using Chunks = std::make_integer_sequence<int, 8 / W>;
  const std::int64_t n = std::int64_t{1} << m;
  const ReversalContext<W> context{
      n / 8, twiddles, {inverseScale, 1.0 / static_cast<double>(n)}, aheadSteps};
  const std::int64_t rowStride = context.rowStride;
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
          __builtin_prefetch(data.re + 8 * next + u * rowStride, 1);
          __builtin_prefetch(data.im + 8 * next + u * rowStride, 1);
        }
      }
    }
    if (r < v) {
      continue;
    }
    // The tile at v goes to the tile at r and the other way round: the rows at r are read as
    // they are overwritten, and then go to v. A tile that maps onto itself is read whole first.
    TileRows<W> tile;
    loadTile(tile, data.at(8 * v), rowStride, context.scale);
    if (r != v) {
      TileRows<W> mirror;
      reverseTile<W>(tile, data.at(8 * r), &mirror, context, chains, Chunks{});
      tile = mirror;
    }
    reverseTile<W>(tile, data.at(8 * v), nullptr, context, chains, Chunks{});
  }
  ahead = chains;
}

}  // namespace
}  // namespace scopedsp::fft_detail
