// SpectrumAnalyzerPlan: bit for bit what doFFT gives, for every window and for counts that pad
// and that do not, run after run; no allocation while running; the reasons it gives for what
// it cannot do.
#include "dsp/SpectrumAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "AllocationControl.h"
#include "SpecialValues.h"
#include "dsp/SignalDsp.h"
#include "support/Records.h"
#include "support/SameBits.h"

// The example of docs/cpp-api.md, as it stands there.
std::vector<double> fundamentalBins(const std::vector<std::vector<double>>& records) {
  std::vector<double> bins;
  if (records.empty()) {
    return bins;
  }
  // The first record sets the length for the whole batch. A later, shorter record is refused by
  // run and comes out as 0.0, while a longer one is analysed over its first count samples only. An
  // empty first record makes count 0, which create refuses, so the result is empty.
  const auto count = static_cast<std::int32_t>(records.front().size());
  auto plan = scopedsp::SpectrumAnalyzerPlan::create(count, HANNG);
  if (!plan) {
    return bins;  // plan.reason() says why
  }
  // One buffer serves every run because only the returned fundamental is kept. The magnitudes of
  // one record are overwritten by the next.
  std::vector<double> spectrum(records.front().size());
  for (const std::vector<double>& record : records) {
    const scopedsp::Result<double> fundamental = plan->run(spectrum, record);
    // A refused record still adds an entry, so bins[i] stays the answer for records[i]. The value
    // 0.0 is not proof of refusal: a constant record gives it too.
    bins.push_back(fundamental ? *fundamental : 0.0);
  }
  return bins;
}

namespace {

using scopedsp::SpectrumAnalyzerPlan;
using support::sameBits;

// What one analysis yields: one magnitude for each input sample, and the fundamental as a
// fractional bin number.
struct Analysis {
  std::vector<double> magnitudes;
  double fundamental;
};

// The reference side of the comparisons. It takes the window and the record as they are, so both
// sides must be given the same ones.
Analysis viaDoFFT(const std::vector<double>& in, WindowKind window) {
  std::vector<double> out(in.size());
  const double fundamental =
      signalDsp.doFFT(out.data(), in.data(), window, static_cast<std::int32_t>(in.size()));
  return {out, fundamental};
}

// A tone of 7.3 cycles with an offset, in noise.
std::vector<double> toneInNoise(std::size_t count, std::uint64_t seed) {
  std::vector<double> x = support::randomSamples(count, seed);
  for (std::size_t j = 0; j < count; ++j) {
    // The x[j] on the right is still the raw noise sample, so each element is read before it is
    // replaced. At 7.3 cycles the tone falls between bins 7 and 8, so the fundamental has a
    // fractional part to get right.
    x[j] = 3.0 * std::sin(2.0 * 3.141592653589793 * 7.3 * static_cast<double>(j) /
                          static_cast<double>(count)) +
           0.1 * x[j] + 0.25;
  }
  return x;
}

// Compares bits because == would accept -0.0 for 0.0 and reject a NaN against itself. The size
// check comes first since the loop indexes both vectors. A failing ASSERT leaves only this helper,
// and the calling test carries on.
void expectSameAnalysis(const Analysis& plan, const Analysis& reference, const char* what) {
  ASSERT_EQ(plan.magnitudes.size(), reference.magnitudes.size()) << what;
  for (std::size_t k = 0; k < plan.magnitudes.size(); ++k) {
    ASSERT_TRUE(sameBits(plan.magnitudes[k], reference.magnitudes[k]))
        << what << ": bin " << k << " " << plan.magnitudes[k] << " vs " << reference.magnitudes[k];
  }
  EXPECT_TRUE(sameBits(plan.fundamental, reference.fundamental))
      << what << ": " << plan.fundamental << " vs " << reference.fundamental;
}

TEST(SpectrumAnalyzerPlan, RunsGiveDoFFTsBitsForEveryWindowAndLength) {
  for (const std::int32_t count : {1, 2, 3, 100, 1000, 1024, 4097, 16384}) {
    // Stepping through the selectors relies on the enumerators from COSIN to NOWIN being
    // consecutive. A window kind added after NOWIN would not be covered here.
    for (std::int32_t selector = COSIN; selector <= NOWIN; ++selector) {
      const auto window = static_cast<WindowKind>(selector);
      auto plan = SpectrumAnalyzerPlan::create(count, window);
      ASSERT_TRUE(plan) << plan.reason();
      EXPECT_EQ(plan->count(), count);
      EXPECT_EQ(plan->window(), window);
      // Several records through one plan: its scratch carries nothing from one run to the next.
      for (const std::uint64_t seed : {1, 2, 3}) {
        const std::vector<double> in = toneInNoise(static_cast<std::size_t>(count), seed);
        // The magnitudes need their full size before the run, which writes into the caller's
        // storage and refuses an output shorter than count.
        Analysis analysis{std::vector<double>(in.size()), 0.0};
        const auto fundamental = plan->run(analysis.magnitudes, in);
        ASSERT_TRUE(fundamental) << fundamental.reason();
        analysis.fundamental = *fundamental;
        expectSameAnalysis(analysis, viaDoFFT(in, window), "record");
      }
    }
  }
}

TEST(SpectrumAnalyzerPlan, SpecialRecordsAndTheOutputInPlace) {
  // Constant records, records with NaNs and infinities, and one analysed in place.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> record;
    const char* what;
  };
  std::vector<double> withNaN = toneInNoise(1000, 9);
  withNaN[17] = nan;
  std::vector<double> withInfinity = toneInNoise(1000, 10);
  withInfinity[500] = -inf;
  const Case cases[] = {
      {std::vector<double>(1000, -2.5), "constant"},
      {std::vector<double>(1000, -0.0), "negative zeros"},
      {withNaN, "a NaN sample"},
      {withInfinity, "an infinite sample"},
      {test_values::mixedRecord(1000, 11, 0.02, -1e6, 1e6), "special values"},
  };
  for (const Case& c : cases) {
    for (const WindowKind window : {HANNG, BKHAR, RECTG}) {
      auto plan = SpectrumAnalyzerPlan::create(1000, window);
      ASSERT_TRUE(plan) << plan.reason();
      const Analysis reference = viaDoFFT(c.record, window);
      // The copy is both input and output, so run has to take in the samples before it overwrites
      // them. c.record itself stays intact for the next window.
      std::vector<double> shared = c.record;
      const auto fundamental = plan->run(shared, shared);
      ASSERT_TRUE(fundamental) << fundamental.reason();
      expectSameAnalysis({shared, *fundamental}, reference, c.what);
    }
  }
}

TEST(SpectrumAnalyzerPlan, WeightsAreTheBuildersOverThePaddedLength) {
  auto plan = SpectrumAnalyzerPlan::create(1000, BKHAR);
  ASSERT_TRUE(plan) << plan.reason();
  // 1000 samples are padded to the next power of two, 1024. The window must therefore be built
  // over 1024 points; one built over 1000 would have different weights.
  ASSERT_EQ(plan->transformLength(), 1024);
  std::vector<double> weights(1024);
  signalDsp.buildBlackmanHarrisWindow(weights.data(), 1024);
  const std::span<const double> held = plan->weights();
  ASSERT_EQ(held.size(), weights.size());
  for (std::size_t j = 0; j < weights.size(); ++j) {
    ASSERT_TRUE(sameBits(held[j], weights[j])) << j;
  }
}

TEST(SpectrumAnalyzerPlan, RunsWithoutAllocating) {
  auto plan = SpectrumAnalyzerPlan::create(4096, HANNG);
  ASSERT_TRUE(plan) << plan.reason();
  const std::vector<double> in = toneInNoise(4096, 12);
  std::vector<double> out(in.size());
  // The reset comes after the plan, the record and the output exist, so their own allocations are
  // not counted, only those made by the run.
  allocation_control::reset();
  ASSERT_TRUE(plan->run(out, in));
  EXPECT_EQ(allocation_control::allocationCount(), 0);
}

TEST(SpectrumAnalyzerPlan, SaysWhyItCannotBeMade) {
  struct Case {
    std::int32_t count;
    std::int32_t selector;
  };
  // Counts on both sides of the valid range, then selectors one step outside each end. (1 << 30) +
  // 1 would pad to 2^31, which is one more than an int32_t can hold.
  const Case cases[] = {
      {0, HANNG},
      {-1, HANNG},
      {(1 << 30) + 1, HANNG},
      {std::numeric_limits<std::int32_t>::min(), RECTG},
      {1024, -1},
      {1024, NOWIN + 1},
  };
  for (const Case& c : cases) {
    const auto plan = SpectrumAnalyzerPlan::create(c.count, static_cast<WindowKind>(c.selector));
    EXPECT_FALSE(plan) << c.count << " " << c.selector;
    EXPECT_FALSE(plan.reason().empty()) << c.count << " " << c.selector;
  }
  // Each of the three arrays failing in turn: no plan, and nothing kept.
  for (const std::int64_t failing : {1, 2, 3}) {
    // With failing at 3, two arrays have already been obtained when the third fails, and those two
    // must be given back.
    allocation_control::ScopedAllocationFailure failure(failing);
    {
      // The inner block destroys the result, with any text it holds, before the live allocations
      // are counted.
      const auto plan = SpectrumAnalyzerPlan::create(1024, HANNG);
      EXPECT_FALSE(plan) << failing;
      EXPECT_NE(plan.reason().find("cannot be obtained"), std::string::npos) << plan.reason();
    }
    EXPECT_EQ(allocation_control::liveAllocations(), 0) << failing;
  }
}

TEST(SpectrumAnalyzerPlan, ShortArraysAreRefusedAndLeftUnwritten) {
  auto plan = SpectrumAnalyzerPlan::create(256, COSIN);
  ASSERT_TRUE(plan) << plan.reason();
  const std::vector<double> in = toneInNoise(256, 13);
  struct Case {
    std::size_t inSize;
    std::size_t outSize;
  };
  for (const Case c : {Case{255, 256}, Case{256, 255}, Case{0, 0}}) {
    // The fill value shows any write: a refused run must leave every element at -777.0. With
    // outSize 0 there is nothing to compare, so only the refusal is tested.
    std::vector<double> out(c.outSize, -777.0);
    const auto fundamental = plan->run(out, std::span<const double>(in.data(), c.inSize));
    EXPECT_FALSE(fundamental) << c.inSize << " " << c.outSize;
    EXPECT_FALSE(fundamental.reason().empty());
    EXPECT_EQ(out, std::vector<double>(c.outSize, -777.0));
  }
  // Longer arrays are fine: the first count elements are analysed and written.
  std::vector<double> longer = in;
  // If this 257th sample entered the analysis, the results would no longer match the reference,
  // which is made from the 256 samples alone.
  longer.push_back(5.0);
  std::vector<double> out(300, -777.0);
  const auto fundamental = plan->run(out, longer);
  ASSERT_TRUE(fundamental) << fundamental.reason();
  const Analysis reference = viaDoFFT(in, COSIN);
  expectSameAnalysis({std::vector<double>(out.begin(), out.begin() + 256), *fundamental}, reference,
                     "longer arrays");
  // Index 256 is the first element past count, where a write running over the end would show.
  EXPECT_EQ(out[256], -777.0);
}

TEST(SpectrumAnalyzerPlan, ReadmeExampleGivesDoFFTsFundamentals) {
  const std::vector<std::vector<double>> records = {toneInNoise(4096, 15), toneInNoise(4096, 16),
                                                    std::vector<double>(4096, 1.0)};
  const std::vector<double> bins = fundamentalBins(records);
  ASSERT_EQ(bins.size(), records.size());
  for (std::size_t r = 0; r < records.size(); ++r) {
    EXPECT_TRUE(sameBits(bins[r], viaDoFFT(records[r], HANNG).fundamental)) << r;
  }
  // 4096 needs no padding, so one bin is one cycle per record and the tone should be found near
  // 7.3. The noise and the estimate between bins are allowed half a bin.
  EXPECT_NEAR(bins[0], 7.3, 0.5);
  EXPECT_EQ(bins[2], 0.0);
  EXPECT_TRUE(fundamentalBins({}).empty());
}

TEST(SpectrumAnalyzerPlan, MovesKeepTheWeightsAndScratch) {
  auto made = SpectrumAnalyzerPlan::create(512, GAUSS);
  ASSERT_TRUE(made) << made.reason();
  // The plan is moved twice, out of the result and then from plan to plan. Only the last owner is
  // run, and it must still match doFFT.
  SpectrumAnalyzerPlan plan = std::move(made).value();
  SpectrumAnalyzerPlan other = std::move(plan);
  const std::vector<double> in = toneInNoise(512, 14);
  std::vector<double> out(512);
  const auto fundamental = other.run(out, in);
  ASSERT_TRUE(fundamental) << fundamental.reason();
  expectSameAnalysis({out, *fundamental}, viaDoFFT(in, GAUSS), "moved plan");
}

}  // namespace
