// Twiddle factors of the FFT paths, each the very value the stage's recurrence gives for its
// group: the recurrence step (scalar and on lane pairs), the table of the block stages, and the
// cursors of the wide passes with their starting values run ahead.
//
// Stage s (half h = 2^(s-1)) starts at w = (1, 0) and steps w <- w (cos(pi/h), -sin(pi/h)) from
// group to group. Computing a value earlier, keeping it in a table or a register and using it
// later changes no bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>

#include "FftVector.h"
#include "internal/MathConstants.h"

namespace scopedsp::fft_detail {
namespace {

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

// Twiddles of stages 1 .. blockLast, stage s (half h) group g at index h + g of each part
// (index 0 is not used).
struct TwiddleTable {
  double* re;
  double* im;
};

// The table entries of stages top - count + 1 .. top (count <= 4): their recurrences run side
// by side, so their latencies overlap.
SCOPEDSP_FFT_TARGET inline void fillTable(TwiddleTable table, std::int32_t top, int count) {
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
        table.re[half[c] + g] = wr[c];
        table.im[half[c] + g] = wi[c];
        advanceTwiddle(wr[c], wi[c], sr[c], si[c]);
      }
    }
  }
}

// ---- Cursors. A pass of R stages s .. s + R - 1 holds the 2^R points x0 + k h (k < 2^R) of one
// span: its stage s + r pairs k with k + 2^r (bit r of k clear), and that pair's group is
// x0 + c h with c = k mod 2^r. So stage s + r needs its twiddles at 2^r offsets c h, a cursor
// into the stage's sequence for each c: 2^R - 1 cursors in all, numbered stage by stage.

// The number of cursor (r, c): the pass's stage r, offset c h, c < 2^r.
constexpr int cursorIndex(int stage, int offset) {
  return (1 << stage) - 1 + offset;
}

// Cursors of a pass of R stages.
constexpr int cursorCount(int radixLog2) {
  return cursorIndex(radixLog2, 0);
}

// The stage r of cursor j, j < cursorCount(3).
constexpr int cursorStage(int cursor) {
  return cursor >= cursorIndex(2, 0) ? 2 : (cursor >= cursorIndex(1, 0) ? 1 : 0);
}

// The rotations of a wide pass and the values its cursors start from: cursor (r, c) starts where
// stage s + r's recurrence is after c h steps, so the second stage's chain runs h steps and the
// third stage's 3h. That is a long chain of dependent steps, so for the last pass (the longest)
// they are run ahead, a few steps at a time in among the butterflies of the bit-reversal pass,
// where their latency costs nothing.
struct CursorStarts {
  Vec<2> cosines[3] = {};
  Vec<2> signedSines[3] = {};
  Vec<2> start[cursorCount(3)] = {};
  Vec<2> second = {};
  Vec<2> third = {};
  std::int32_t halfLog2 = 0;
  std::int64_t secondSteps = 0;
  std::int64_t thirdSteps = 0;
  std::int64_t done = 0;
  std::int64_t total = 0;
  std::int64_t boundary = 0;

  // For a pass of radixLog2 stages from stage s; every start (1, 0) until the steps are run.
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

  // One step of both chains; at every multiple c h of steps the chains' values become the
  // starts of cursors (1, c) and (2, c).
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
        start[cursorIndex(1, 1)] = second;
      }
      if (thirdSteps > 0) {
        start[cursorIndex(2, c)] = third;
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

}  // namespace
}  // namespace scopedsp::fft_detail
