/*
 * Checks that a result carries either a value or the reason for a failure, that the two stay apart
 * even when both are strings, and that a move-only value can be taken out.
 */
#include "dsp/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

using scopedsp::Result;

TEST(Result, HoldsAValueAndNoReason) {
  const Result<double> result = 2.5;
  ASSERT_TRUE(result);
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(*result, 2.5);
  EXPECT_TRUE(result.reason().empty());
}

TEST(Result, AFailureSaysWhyAndHoldsNothing) {
  const auto result = Result<double>::failure("no transition found");
  EXPECT_FALSE(result);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.reason(), "no transition found");
}

TEST(Result, AStringValueIsNotTakenForAReason) {
  const Result<std::string> value = std::string("CH1");
  const auto failure = Result<std::string>::failure("CH1");
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, "CH1");
  EXPECT_FALSE(failure);
  EXPECT_EQ(failure.reason(), "CH1");
}

TEST(Result, MoveOnlyValuesMoveOut) {
  Result<std::unique_ptr<int>> result = std::make_unique<int>(7);
  ASSERT_TRUE(result);
  EXPECT_EQ(**result, 7);
  // std::move makes the result an rvalue, so the pointer is handed over; a unique_ptr cannot be
  // copied out.
  const std::unique_ptr<int> taken = std::move(result).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 7);
}

}  // namespace
