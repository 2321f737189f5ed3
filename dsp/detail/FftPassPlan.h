// The pass plan of the vector FFT paths: which stages run where, for a transform of 2^m points.
//
// Stage s combines pairs of points h = 2^(s-1) apart. The vector paths run the m stages as:
// - stages 1 to 3 fused with the bit-reversal permutation, on 8 x 8 tiles in registers;
// - block passes: stages 4 .. blockLast on one block of 2^blockLast points after another (within
//   a stage, the butterflies of such a block depend only on the block), their twiddles read from
//   a table of stages 1 .. blockLast;
// - wide passes: stages blockLast + 1 .. m across the whole array, their twiddles from
//   recurrences run alongside the butterflies.
// Every pass holds 2^R points of a span in registers and runs R = 2 or 3 stages on them (radix
// 4 or 8). A stage count of 3k + 1 would leave a pass of one stage (or two of two), so one stage
// more is taken into the blocks when the wide stages would number 3k + 1.
//
// Worked example, m = 14 (n = 16384). (14 - 10) mod 3 = 1, so blockLast = 11 and the table holds
// stages 1 .. 11 (2^11 entries a part):
//   bit reversal   stages 1-3    h = 1, 2, 4       8 x 8 tiles, twiddles broadcast
//   block pass 1   stages 4-5    h = 8             radix 4, eight blocks of 2048 points
//   block pass 2   stages 6-8    h = 32            radix 8
//   block pass 3   stages 9-11   h = 256           radix 8
//   wide pass 1    stages 12-14  h = 2048          radix 8, one span of 16384 points
// The one wide pass uses 7 twiddle cursors: stage 12 from group 0, stage 13 from groups 0 and
// h, stage 14 from groups 0, h, 2h and 3h. The starts of stage 13's second cursor (h steps of
// its recurrence) and of stage 14's (up to 3h steps) are run ahead during the bit reversal.
// At m = 16, (16 - 10) mod 3 = 0: blockLast = 10, block passes of 2, 2 and 3 stages (4-5,
// 6-7, 8-10), wide passes of 3 and 3 (11-13, 14-16).
#pragma once

#include <cstdint>

#include "FftPaths.h"

namespace scopedsp::fft_detail {

// Stages up to this one run block by block; 2^kBlockLog2 points of both arrays and the twiddles
// of these stages fit the level-1 data cache.
inline constexpr std::int32_t kBlockLog2 = 10;
// One stage more taken into the blocks, to avoid 3k + 1 wide stages.
inline constexpr std::int32_t kLargestBlockLog2 = kBlockLog2 + 1;
// The fused bit reversal works on an 8 x 8 tile of rows n/8 apart: it needs n >= 64. Smaller
// transforms run the plain loop.
inline constexpr std::int32_t kSmallestVectorLog2 = 6;
// Stages 1 .. kFusedStages run inside the bit reversal.
inline constexpr std::int32_t kFusedStages = 3;

// Splits `count` consecutive stages (none, or at least 2) into passes of 3 with the remainder
// first, as one or two passes of 2, so that the last pass, whose recurrences are the longest,
// runs 7 cursors side by side. Writes the stage count of each pass to sizes; returns the number
// of passes.
constexpr int planPasses(std::int32_t count, std::int32_t* sizes) {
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

// The last stage run block by block in a transform of 2^m points, m >= kSmallestVectorLog2: m
// itself up to kLargestBlockLog2, else kBlockLog2 or, to spare the wide passes 3k + 1 stages,
// kLargestBlockLog2.
constexpr std::int32_t lastBlockStage(std::int32_t m) {
  return m <= kLargestBlockLog2 ? m : ((m - kBlockLog2) % 3 == 1 ? kLargestBlockLog2 : kBlockLog2);
}

// The passes of one transform of 2^m points, kSmallestVectorLog2 <= m <= kLargestLog2Size.
struct PassPlan {
  // lastBlockStage(m).
  std::int32_t blockLast = 0;
  // Stage counts of the block passes, from stage kFusedStages + 1 on.
  int blockPassCount = 0;
  std::int32_t blockPasses[kLargestBlockLog2] = {};
  // Stage counts of the wide passes, from stage blockLast + 1 on.
  int widePassCount = 0;
  std::int32_t widePasses[kLargestLog2Size] = {};
};

constexpr PassPlan planTransform(std::int32_t m) {
  PassPlan plan;
  plan.blockLast = lastBlockStage(m);
  plan.blockPassCount = planPasses(plan.blockLast - kFusedStages, plan.blockPasses);
  plan.widePassCount = planPasses(m - plan.blockLast, plan.widePasses);
  return plan;
}

}  // namespace scopedsp::fft_detail
