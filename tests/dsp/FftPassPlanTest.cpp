// The pass plan of the vector FFT paths: every stage run exactly once, by passes of two or three
// stages, with the block stages within the twiddle table.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "detail/FftPassPlan.h"
#include "detail/FftPaths.h"

namespace {

using scopedsp::fft_detail::kFusedStages;
using scopedsp::fft_detail::kLargestBlockLog2;
using scopedsp::fft_detail::kLargestLog2Size;
using scopedsp::fft_detail::kSmallestVectorLog2;
using scopedsp::fft_detail::PassPlan;
using scopedsp::fft_detail::planPasses;
using scopedsp::fft_detail::planTransform;

using Stages = std::vector<std::int32_t>;

Stages blockPasses(const PassPlan& plan) {
  return {plan.blockPasses, plan.blockPasses + plan.blockPassCount};
}

Stages widePasses(const PassPlan& plan) {
  return {plan.widePasses, plan.widePasses + plan.widePassCount};
}

TEST(FftPassPlan, SplitsStagesIntoPassesOfTwoAndThreeRemainderFirst) {
  const struct {
    std::int32_t count;
    Stages sizes;
  } cases[] = {
      {0, {}},     {2, {2}},       {3, {3}},       {4, {2, 2}},    {5, {2, 3}},
      {6, {3, 3}}, {7, {2, 2, 3}}, {8, {2, 3, 3}}, {9, {3, 3, 3}}, {19, {2, 2, 3, 3, 3, 3, 3}},
  };
  for (const auto& c : cases) {
    std::int32_t sizes[kLargestLog2Size] = {};
    const int passes = planPasses(c.count, sizes);
    EXPECT_EQ(Stages(sizes, sizes + passes), c.sizes) << "count " << c.count;
  }
}

// The properties the driver relies on, for every size the vector paths run.
TEST(FftPassPlan, EveryStageRunsOnceInPassesTheKernelsHave) {
  for (std::int32_t m = kSmallestVectorLog2; m <= kLargestLog2Size; ++m) {
    SCOPED_TRACE(m);
    const PassPlan plan = planTransform(m);
    ASSERT_LE(plan.blockLast, kLargestBlockLog2);
    ASSERT_LE(plan.blockLast, m);
    if (m <= kLargestBlockLog2) {
      EXPECT_EQ(plan.blockLast, m) << "a size whose table fits runs block by block";
    }

    std::int32_t covered = kFusedStages;
    for (const std::int32_t stages : blockPasses(plan)) {
      EXPECT_TRUE(stages == 2 || stages == 3) << stages;
      covered += stages;
    }
    EXPECT_EQ(covered, plan.blockLast) << "block passes end where the wide passes start";
    const Stages wide = widePasses(plan);
    for (const std::int32_t stages : wide) {
      EXPECT_TRUE(stages == 2 || stages == 3) << stages;
      covered += stages;
    }
    EXPECT_EQ(covered, m);

    // The last wide pass, whose cursor starts are the longest chains, has all three stages
    // whenever there are three stages to give it.
    if (m - plan.blockLast >= 3) {
      EXPECT_EQ(wide.back(), 3);
    }
    // An eleventh block stage is taken only to spare the wide passes a count of 3k + 1.
    if (m > kLargestBlockLog2 && plan.blockLast == kLargestBlockLog2) {
      EXPECT_EQ((m - (kLargestBlockLog2 - 1)) % 3, 1);
    }
  }
}

// The two plans written out beside the pass plan.
TEST(FftPassPlan, MatchesTheWorkedExamples) {
  const struct {
    std::int32_t m;
    std::int32_t blockLast;
    Stages block;
    Stages wide;
  } cases[] = {
      {14, 11, {2, 3, 3}, {3}},
      {16, 10, {2, 2, 3}, {3, 3}},
  };
  for (const auto& c : cases) {
    const PassPlan plan = planTransform(c.m);
    EXPECT_EQ(plan.blockLast, c.blockLast) << c.m;
    EXPECT_EQ(blockPasses(plan), c.block) << c.m;
    EXPECT_EQ(widePasses(plan), c.wide) << c.m;
  }
}

}  // namespace
