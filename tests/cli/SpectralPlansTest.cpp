// The run's shared spectral plans: one plan per length and settings, built once however many
// workers ask at the same time, older ones let go within the limits, failures given as reasons.
#include "SpectralPlans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <thread>
#include <vector>

#include "internal/MathConstants.h"
#include "measure/ConverterMetrics.h"

namespace {

using scopedsp::ConverterTestSettings;
using scopedsp::cli::SharedConverterPlan;
using scopedsp::cli::SpectralPlans;

std::vector<double> tone(std::size_t length, double cycles) {
  std::vector<double> record(length);
  for (std::size_t i = 0; i < length; ++i) {
    const double phase =
        2.0 * scopedsp::kPi * cycles * static_cast<double>(i) / static_cast<double>(length);
    record[i] = std::sin(phase) + 0.01 * std::sin(3.0 * phase);
  }
  return record;
}

TEST(SpectralPlans, OnePlanPerLengthAndSettingsWhoeverAsks) {
  SpectralPlans plans;
  ConverterTestSettings settings;
  const SharedConverterPlan first = plans.get(4096, settings);
  ASSERT_TRUE(first && first->ok()) << first->reason();
  EXPECT_EQ(plans.get(4096, settings), first);
  // The fundamental is named per measurement, so it does not make another plan.
  ConverterTestSettings hinted = settings;
  hinted.fundamentalFrequency = 1234.0;
  EXPECT_EQ(plans.get(4096, hinted), first);
  EXPECT_EQ((*first)->settings().fundamentalFrequency, 0.0);
  // Another length, window, symmetry, harmonic count or method does.
  ConverterTestSettings hann = settings;
  hann.window.shape = scopedsp::WindowShape::hann;
  ConverterTestSettings symmetric = settings;
  symmetric.window.symmetry = scopedsp::WindowSymmetry::symmetric;
  ConverterTestSettings harmonics = settings;
  harmonics.highestHarmonic = 3;
  ConverterTestSettings fit = settings;
  fit.method = scopedsp::MethodChoice::sineFit;
  for (const SharedConverterPlan& other :
       {plans.get(4095, settings), plans.get(4096, hann), plans.get(4096, symmetric),
        plans.get(4096, harmonics), plans.get(4096, fit)}) {
    ASSERT_TRUE(other->ok());
    EXPECT_NE(other, first);
  }
  EXPECT_EQ((*plans.get(4095, settings))->length(), 4095u);
}

TEST(SpectralPlans, WorkersAskingAtOnceShareOnePlanThatMeasuresAsAFreshOne) {
  SpectralPlans plans;
  const ConverterTestSettings settings;
  constexpr int kWorkers = 8;
  std::vector<SharedConverterPlan> seen(kWorkers);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back(
        [&, w] { seen[static_cast<std::size_t>(w)] = plans.get(20000, settings); });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  for (const SharedConverterPlan& plan : seen) {
    EXPECT_EQ(plan, seen.front());
  }
  const std::vector<double> record = tone(20000, 101.3);
  const auto shared = (*seen.front())->measure(record, 1e-5, 0.0);
  const auto fresh = scopedsp::measureConverter(record, 1e-5, settings);
  ASSERT_TRUE(shared.ok() && fresh.ok());
  EXPECT_EQ(shared->thdDb, fresh->thdDb);
  EXPECT_EQ(shared->snrDb, fresh->snrDb);
  EXPECT_EQ(shared->fundamental.frequency, fresh->fundamental.frequency);
  // Plans built on several threads measure the same.
  SpectralPlans threaded(scopedsp::PlanThreads{4});
  const SharedConverterPlan four = threaded.get(20000, settings);
  ASSERT_TRUE(four->ok());
  EXPECT_EQ((*four)->settings().planThreads.count, 4u);
  const auto fromFour = (*four)->measure(record, 1e-5, 0.0);
  ASSERT_TRUE(fromFour.ok());
  EXPECT_EQ(fromFour->thdDb, fresh->thdDb);
  EXPECT_EQ(fromFour->snrDb, fresh->snrDb);
  EXPECT_EQ(fromFour->sfdrDbc, fresh->sfdrDbc);
}

TEST(SpectralPlans, OlderPlansAreLetGoWithinTheLimitsAndLiveOnWhileHeld) {
  const ConverterTestSettings settings;
  {
    SpectralPlans plans({}, 2);  // two plans
    const SharedConverterPlan a = plans.get(1000, settings);
    const SharedConverterPlan b = plans.get(1001, settings);
    EXPECT_EQ(plans.get(1000, settings), a);                  // a is now the newer one
    const SharedConverterPlan c = plans.get(1002, settings);  // lets b go
    EXPECT_TRUE(c->ok());
    EXPECT_EQ(plans.get(1000, settings), a);
    EXPECT_NE(plans.get(1001, settings), b);  // built again
    ASSERT_TRUE(b->ok());
    EXPECT_EQ((*b)->length(), 1001u);  // the one let go still serves its holder
  }
  {
    SpectralPlans plans({}, 8, 1500);  // up to 1500 samples beside the newest
    const SharedConverterPlan a = plans.get(1000, settings);
    const SharedConverterPlan b = plans.get(1001, settings);  // a still fits beside it
    EXPECT_EQ(plans.get(1000, settings), a);
    const SharedConverterPlan c = plans.get(1002, settings);  // a (newest before) stays, b goes
    EXPECT_TRUE(c->ok());
    EXPECT_EQ(plans.get(1000, settings), a);
    EXPECT_NE(plans.get(1001, settings), b);
  }
}

TEST(SpectralPlans, APlanThatCannotBeMadeGivesItsReasonEveryTime) {
  SpectralPlans plans;
  ConverterTestSettings tooMany;
  tooMany.highestHarmonic = 51;
  for (const SharedConverterPlan& plan :
       {plans.get(0, {}), plans.get(4096, tooMany), plans.get(4096, tooMany)}) {
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->ok());
    EXPECT_FALSE(plan->reason().empty());
  }
  EXPECT_EQ(plans.get(4096, tooMany)->reason(),
            scopedsp::ConverterAnalysis::create(4096, tooMany).reason());
}

}  // namespace
