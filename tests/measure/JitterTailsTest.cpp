// The order-dependent pieces of the jitter analysis: the dual-Dirac fit takes the lowest and the
// highest tenth of the TIE, found from thresholds on a subsample, so it must give the same fit
// for every order of the same values (whether the subsample's thresholds hold the tails or the
// whole sample is ordered instead); and the jitter spectrum, whose plan is kept between calls,
// must give the bits of a plan made for the call, whatever the lengths before it and on
// several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>
#include <utility>
#include <vector>

#include "JitterSignals.h"
#include "detail/JitterMath.h"
#include "dsp/Spectra.h"
#include "measure/Jitter.h"

namespace scopedsp {
namespace {

void expectSameFit(const DualDirac& a, const DualDirac& b, const char* what) {
  EXPECT_EQ(a.muLeft, b.muLeft) << what;
  EXPECT_EQ(a.sigmaLeft, b.sigmaLeft) << what;
  EXPECT_EQ(a.rhoLeft, b.rhoLeft) << what;
  EXPECT_EQ(a.muRight, b.muRight) << what;
  EXPECT_EQ(a.sigmaRight, b.sigmaRight) << what;
  EXPECT_EQ(a.rhoRight, b.rhoRight) << what;
  EXPECT_EQ(a.tj, b.tj) << what;
  EXPECT_EQ(a.tailEdges, b.tailEdges) << what;
}

// A TIE sample: Gaussian RJ plus a two-level DJ, optionally on a time grid (a coarse time base
// makes many equal values).
std::vector<double> tieSample(std::size_t n, double grid) {
  test::Gaussian gauss(11);
  std::vector<double> tie(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double value = 2e-12 * gauss() + (i % 3 == 0 ? 5e-12 : -5e-12);
    tie[i] = grid > 0.0 ? grid * std::round(value / grid) : value;
  }
  return tie;
}

TEST(DualDiracTails, TheFitDoesNotDependOnTheOrderOfTheSample) {
  struct Case {
    std::size_t n;
    double grid;
  };
  for (const Case c : {Case{1000, 0.0}, Case{20000, 0.0}, Case{200000, 0.0}, Case{20000, 1e-12},
                       Case{50000, 4e-12}}) {
    SCOPED_TRACE(testing::Message() << c.n << " values, grid " << c.grid);
    const std::vector<double> tie = tieSample(c.n, c.grid);
    const auto plain = jitter::fitDualDirac(tie, 1e-12, 0.1, 1000);
    ASSERT_TRUE(plain) << plain.reason();
    EXPECT_EQ(plain->tailEdges, c.n / 10);
    EXPECT_GT(plain->dj, 5e-12);

    std::vector<double> ascending = tie;
    std::sort(ascending.begin(), ascending.end());
    std::vector<double> descending(ascending.rbegin(), ascending.rend());
    // The lowest values where a subsample takes every step-th one (step n / 4096 or 1): its
    // thresholds then hold too few values, and the whole sample is ordered.
    const std::size_t step = std::max<std::size_t>(1, c.n / 4096);
    std::vector<double> skewed(c.n);
    std::size_t next = 0;
    for (std::size_t i = 0; i < c.n; i += step) {
      skewed[i] = ascending[next++];
    }
    for (std::size_t i = 0; i < c.n; ++i) {
      if (i % step != 0) {
        skewed[i] = ascending[next++];
      }
    }
    ASSERT_EQ(next, c.n);
    std::vector<double> interleaved(c.n);
    for (std::size_t i = 0; i < c.n; ++i) {
      interleaved[i] = ascending[(i * 7919) % c.n];  // 7919 is prime: a permutation
    }
    for (const auto& [name, order] :
         {std::pair{"ascending", &ascending}, std::pair{"descending", &descending},
          std::pair{"lowest at the subsample", &skewed}, std::pair{"interleaved", &interleaved}}) {
      const auto fit = jitter::fitDualDirac(*order, 1e-12, 0.1, 1000);
      ASSERT_TRUE(fit) << name << ": " << fit.reason();
      expectSameFit(*fit, *plain, name);
    }
  }
}

// A clock of `count` edges with 20 ps of sinusoidal jitter at 37 kHz and 2 ps of RJ.
std::vector<Edge> clockEdges(std::size_t count) {
  return test::risingEdges(count, 1e-7, 2e-12, 3, [](double t) {
    return 20e-12 * std::sin(2 * std::numbers::pi * 37e3 * t);
  });
}

// The spectrum of a clock's TIE by a plan made here for its length: consecutive clock indices,
// so the uniform sequence is the TIE itself about its mean (summed in edge order).
std::vector<double> directSpectrum(const JitterAnalysis& analysis) {
  const std::vector<double>& tie = analysis.tie->occurrences;
  double sum = 0.0;
  for (const double value : tie) {
    sum += value;
  }
  const double mean = sum / static_cast<double>(tie.size());
  std::vector<double> uniform(tie.size());
  for (std::size_t i = 0; i < tie.size(); ++i) {
    uniform[i] = tie[i] - mean;
  }
  auto plan = SpectrumPlan::create(uniform.size());
  EXPECT_TRUE(plan) << plan.reason();
  std::vector<double> amplitudes(plan->binCount());
  EXPECT_TRUE(plan->amplitude(uniform, AmplitudeScale::peak, amplitudes).ok());
  return amplitudes;
}

TEST(JitterSpectrumPlans, AKeptPlanGivesTheBitsOfAPlanMadeForTheCall) {
  // 4999 = 4999 (a prime: the slowest plan to make), 6000 = 2^4 3 5^3.
  const std::vector<Edge> longer = clockEdges(6000);
  const std::vector<Edge> prime = clockEdges(4999);
  const auto first = analyzeEdges(prime);
  ASSERT_TRUE(first && first->spectrum) << (first ? first->spectrum.reason() : first.reason());
  const std::vector<double> expected = directSpectrum(*first);
  EXPECT_EQ(first->spectrum->amplitudes, expected);
  ASSERT_FALSE(first->spectrum->lines.empty());
  EXPECT_NEAR(first->spectrum->lines.front().frequency, 37e3, first->spectrum->binWidth);

  const auto other = analyzeEdges(longer);
  ASSERT_TRUE(other && other->spectrum);
  EXPECT_EQ(other->spectrum->amplitudes, directSpectrum(*other));
  const auto again = analyzeEdges(prime);
  ASSERT_TRUE(again && again->spectrum);
  EXPECT_EQ(again->spectrum->amplitudes, expected);

  // Threads taking both lengths in turn share (and replace) the kept plan.
  std::vector<std::vector<double>> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        const auto result = analyzeEdges(t % 2 == 0 ? prime : longer);
        if (result && result->spectrum && (t % 2 == 1 || seen[t].empty())) {
          seen[t] = result->spectrum->amplitudes;
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (std::size_t t = 0; t < seen.size(); ++t) {
    EXPECT_EQ(seen[t], t % 2 == 0 ? expected : other->spectrum->amplitudes) << "thread " << t;
  }
}

}  // namespace
}  // namespace scopedsp
