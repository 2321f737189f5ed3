// The random-jitter known answer on a sampled sine clock, shared by the short and the heavy
// record tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "JitterSignals.h"
#include "measure/Jitter.h"

namespace scopedsp::test {

// Within 3 % (tie_rms) and 10 % (rj) of sigma, DJ below sigma / 2.
inline void expectRandomJitter(double sampleInterval, std::size_t periods, double sigma) {
  const auto samples = jitteredSine(periods, sampleInterval, sigma, 17);
  const auto jitter = analyzeJitter(Record{samples, sampleInterval, 0.0});
  ASSERT_TRUE(jitter) << jitter.reason();
  EXPECT_NEAR(*jitter->tieRms, sigma, 0.03 * sigma);
  ASSERT_TRUE(jitter->dualDirac) << jitter->dualDirac.reason();
  EXPECT_NEAR(jitter->dualDirac->rj, sigma, 0.10 * sigma);
  EXPECT_LT(std::abs(jitter->dualDirac->dj), 0.5 * sigma);
  EXPECT_NEAR(jitter->period, kSineClockPeriod, 1e-6 * kSineClockPeriod);
  // The duty cycle of a sine is 50 %: no distortion beyond the jitter.
  ASSERT_TRUE(jitter->dutyCycleDistortion);
  EXPECT_LT(std::abs(*jitter->dutyCycleDistortion), sigma);
}

}  // namespace scopedsp::test
