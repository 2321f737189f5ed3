// Every non-throwing array allocation that the spectra, the converter metrics and the sine fit
// make is refused in turn: each operation then says why it has no result, or (where it can do
// without that memory) gives the same result as before, and leaves no memory behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "AllocationControl.h"
#include "dsp/MeasurementWindows.h"
#include "dsp/Spectra.h"
#include "internal/MathConstants.h"
#include "measure/ConverterMetrics.h"
#include "measure/SineFit.h"

namespace {

constexpr double kInterval = 1e-6;

std::vector<double> toneRecord(std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t j = 0; j < n; ++j) {
    x[j] = 0.1 +
           std::cos(2.0 * scopedsp::kPi * 101.3 * static_cast<double>(j) / static_cast<double>(n));
  }
  return x;
}

// What an operation gave: a figure that stands for its result, or why there is none.
struct Outcome {
  bool ok;
  double figure;
  std::string reason;
};

template <class T>
Outcome outcomeOf(const scopedsp::Result<T>& r, double figure) {
  return {r.ok(), r.ok() ? figure : 0.0, r.reason()};
}

TEST(AllocationFailure, EveryRefusedArrayIsAReasonOrChangesNothing) {
  const std::vector<double> record = toneRecord(2500);  // not a power of two: a general plan
  const struct {
    const char* name;
    std::function<Outcome()> run;
  } operations[] = {
      {"window",
       [] {
         auto w = scopedsp::MeasurementWindow::create({scopedsp::WindowShape::flatTop}, 2500);
         return outcomeOf(w, w ? w->noiseBandwidth() : 0.0);
       }},
      {"amplitude spectrum",
       [&] {
         auto plan = scopedsp::SpectrumPlan::create(record.size());
         if (!plan) {
           return Outcome{false, 0.0, plan.reason()};
         }
         std::vector<double> out(plan->binCount());
         auto a = plan->amplitude(record, scopedsp::AmplitudeScale::peak, out);
         return outcomeOf(a, out[101]);
       }},
      {"peaks",
       [&] {
         auto plan = scopedsp::SpectrumPlan::create(record.size());
         if (!plan) {
           return Outcome{false, 0.0, plan.reason()};
         }
         scopedsp::SpectralPeak peak[1];
         auto found = plan->peaks(record, kInterval, 0.0, peak);
         return outcomeOf(found, peak[0].bin);
       }},
      {"Welch density",
       [&] {
         auto plan = scopedsp::WelchPlan::create(256);
         if (!plan) {
           return Outcome{false, 0.0, plan.reason()};
         }
         std::vector<double> out(plan->binCount());
         auto d = plan->density(record, kInterval, out);
         return outcomeOf(d, out[10]);
       }},
      {"converter metrics",
       [&] {
         auto m = scopedsp::measureConverter(record, kInterval);
         return outcomeOf(m, m ? m->sinadDb : 0.0);
       }},
      {"sine fit",
       [&] {
         auto fit = scopedsp::fitSine(record, kInterval);
         return outcomeOf(fit, fit ? fit->frequency : 0.0);
       }},
  };
  for (const auto& op : operations) {
    allocation_control::reset();
    const Outcome clean = op.run();
    const std::int64_t allocations = allocation_control::allocationCount();
    ASSERT_TRUE(clean.ok) << op.name << ": " << clean.reason;
    ASSERT_GT(allocations, 0) << op.name;
    for (std::int64_t refused = 1; refused <= allocations; ++refused) {
      allocation_control::ScopedAllocationFailure failure(refused);
      const Outcome o = op.run();
      if (o.ok) {
        EXPECT_EQ(o.figure, clean.figure) << op.name << ", allocation " << refused;
      } else {
        EXPECT_FALSE(o.reason.empty()) << op.name << ", allocation " << refused;
      }
      EXPECT_EQ(allocation_control::liveAllocations(), 0) << op.name << ", allocation " << refused;
    }
  }
}

}  // namespace
