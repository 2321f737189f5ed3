/*
 * Checks ownership and failure handling of the scratch arrays by pairing each array's own state
 * with the allocation counters in allocation_control. Blocks are followed through construction,
 * moves, release and scope exit, so a leak shows as a live count that stays too high.
 */
#include "internal/ArrayMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "AllocationControl.h"

namespace {

using scopedsp::ScratchArray;

TEST(ArrayMemory, ArraysOfEverySizeStartOnACacheLine) {
  for (const std::int64_t count : {0, 1, 3, 1000, 1 << 16, 1 << 20}) {
    // A count of 0 must still test true, which tells an empty request from a failed one, whose
    // size is also 0.
    ScratchArray<double> doubles(count);
    ScratchArray<char> chars(count);
    ASSERT_TRUE(doubles && chars) << count;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(doubles.get()) % scopedsp::kArrayAlignment, 0u)
        << count;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(chars.get()) % scopedsp::kArrayAlignment, 0u)
        << count;
  }
}

TEST(ArrayMemory, ImpossibleCountsFailWithoutThrowing) {
  // INT64_MAX / 4 is 2^61 - 1, so at 8 bytes each the doubles need 2^64 - 8 bytes, just short of
  // wrapping a 64-bit size.
  for (const std::int64_t count : {std::int64_t{-1}, INT64_MAX, INT64_MAX / 4}) {
    EXPECT_EQ(scopedsp::allocateArray<double>(count), nullptr) << count;
    const ScratchArray<double> array(count);
    EXPECT_FALSE(array);
    EXPECT_EQ(array.get(), nullptr);
    EXPECT_EQ(array.size(), 0);
  }
}

TEST(ArrayMemory, ScratchArrayReleasesOnceWhereverItsMemoryGoes) {
  allocation_control::reset();
  {
    ScratchArray<double> first(64);
    ASSERT_TRUE(first);
    first[63] = 2.5;
    EXPECT_EQ(allocation_control::liveAllocations(), 1);

    ScratchArray<double> second(std::move(first));
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): a moved-from array is empty
    EXPECT_EQ(second.size(), 64);
    EXPECT_EQ(second[63], 2.5);

    ScratchArray<double> third(8);
    EXPECT_EQ(allocation_control::liveAllocations(), 2);
    third = std::move(second);  // releases third's own block
    EXPECT_EQ(allocation_control::liveAllocations(), 1);
    EXPECT_EQ(third[63], 2.5);

    // Giving up ownership frees nothing, so the block stays live until releaseArray.
    double* handed = third.release();
    EXPECT_FALSE(third);
    EXPECT_EQ(allocation_control::liveAllocations(), 1);
    scopedsp::releaseArray(handed);
    EXPECT_EQ(allocation_control::liveAllocations(), 0);

    // Only this array still owns memory at the closing brace; the three emptied ones must release
    // nothing there.
    ScratchArray<double> kept(16);
    EXPECT_EQ(allocation_control::liveAllocations(), 1);
  }
  EXPECT_EQ(allocation_control::liveAllocations(), 0);
  EXPECT_EQ(allocation_control::allocationCount(), 3);  // first, third and kept
}

TEST(ArrayMemory, AFailedAllocationLeavesAnEmptyArray) {
  // Must precede the array, whose constructor makes the allocation that fails.
  const allocation_control::ScopedAllocationFailure failure(1);
  const ScratchArray<double> array(100);
  EXPECT_FALSE(array);
  EXPECT_EQ(array.size(), 0);
  EXPECT_EQ(allocation_control::liveAllocations(), 0);
}

}  // namespace
