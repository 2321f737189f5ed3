// The jitter analysis from samples: a sine clock whose every zero crossing is moved by Gaussian
// jitter, sampled at 1 GS/s (JitterHeavyTest.cpp takes 20,000 edges at 10 GS/s), and the
// refusals that only a record can give.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "JitterRecordCheck.h"
#include "JitterSignals.h"
#include "measure/Jitter.h"

namespace scopedsp {
namespace {

using test::jitteredSine;

TEST(JitterRecord, RandomJitterOfASampledSineClock) {
  test::expectRandomJitter(1e-9, 4000, 10e-12);
}

TEST(JitterRecord, RefusalsOfARecord) {
  const std::vector<double> flat(1000, 0.25);
  const auto constant = analyzeJitter(Record{flat, 1e-9, 0.0});
  ASSERT_FALSE(constant);
  EXPECT_EQ(constant.reason(), "no transitions: the record is constant");

  const auto samples = jitteredSine(50, 1e-9, 0.0, 1);
  JitterOptions fast;
  fast.bitRate = 600e6;  // above half of 1 GS/s
  const auto tooFast = analyzeJitter(Record{samples, 1e-9, 0.0}, fast);
  ASSERT_FALSE(tooFast);
  EXPECT_NE(tooFast.reason().find("above half the sample rate"), std::string::npos);

  std::vector<double> bad = samples;
  bad[7] = std::nan("");
  const auto notFinite = analyzeJitter(Record{bad, 1e-9, 0.0});
  ASSERT_FALSE(notFinite);
  EXPECT_EQ(notFinite.reason(), "sample 7 is not finite");
}

}  // namespace
}  // namespace scopedsp
