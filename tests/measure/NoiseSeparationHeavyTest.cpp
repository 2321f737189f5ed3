// Gaussian noise of a million samples has no transitions either: its extremes lie further out
// than in a short record, its histogram is smoother, and still its "levels" do not stand apart
// from its noise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PulseRecords.h"
#include "measure/Transitions.h"

namespace {

TEST(NoiseSeparationHeavy, AMillionSamplesOfGaussianNoiseHaveNoTransitions) {
  for (const unsigned seed : {21u, 22u}) {
    std::vector<double> samples(1000000, 0.0);
    pulse_test::addNoise(samples, 1e-3, seed);
    const auto analysis = scopedsp::PulseAnalysis::analyze({samples, 1e-9, 0.0}, {}, "V");
    ASSERT_TRUE(analysis.ok()) << analysis.reason();
    EXPECT_TRUE(analysis->transitions().empty());
    EXPECT_EQ(analysis->noTransitionReason().rfind(
                  "the record's two levels are not separated from its noise: ", 0),
              0u)
        << analysis->noTransitionReason();
    EXPECT_NEAR(analysis->stateLevels().noise, 1e-3, 1e-4);
    EXPECT_EQ(analysis->frequency().reason(), analysis->noTransitionReason());
  }
}

}  // namespace
