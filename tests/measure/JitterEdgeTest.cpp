// Known answers of the jitter analysis on generated edge lists: random jitter, random plus
// periodic jitter, duty-cycle distortion, n-period error, clock recovery, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "JitterSignals.h"
#include "measure/Jitter.h"

namespace scopedsp {
namespace {

constexpr double kPeriod = 100e-9;  // a 10 MHz clock
constexpr double kPs = 1e-12;

// The offset of an ideal clock for risingEdges, which leaves sigma as the sole source of jitter.
auto noOffset() {
  return [](double /*t*/) { return 0.0; };
}

// Takes the mean first, then the squares over count - 1. It needs at least two values: a single
// one gives 0 / 0.
double sampleStddev(const std::vector<double>& values) {
  double sum = 0.0;
  for (const double v : values)
    sum += v;
  const double mean = sum / static_cast<double>(values.size());
  double squares = 0.0;
  for (const double v : values)
    squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

TEST(JitterEdges, QOfBerIsTheNormalQuantile) {
  // The argument is a one-sided tail probability: about 0.1587 of a normal distribution lies above
  // 1 sigma, so that ratio must give Q = 1.
  EXPECT_NEAR(qOfBer(1e-12), 7.034, 5e-4);
  EXPECT_NEAR(qOfBer(0.158655253931457), 1.0, 1e-9);
  EXPECT_NEAR(qOfBer(1e-3), 3.090232306167814, 1e-9);
  // At 0 the quantile is infinite and above one half it would be negative; both must come back as
  // NaN.
  EXPECT_TRUE(std::isnan(qOfBer(0.0)));
  EXPECT_TRUE(std::isnan(qOfBer(0.7)));
}

TEST(JitterEdges, RandomJitterIsMeasuredAsItsSigma) {
  for (const double sigma : {2 * kPs, 10 * kPs}) {
    SCOPED_TRACE(sigma);
    const auto edges = test::risingEdges(20000, kPeriod, sigma, 7, noOffset());
    const auto jitter = analyzeEdges(edges);
    ASSERT_TRUE(jitter) << jitter.reason();
    // 20000 edges fix an rms to about 0.5 %, so 3 % leaves ample room. The tail fit below rests on
    // the rarer extreme edges and gets 10 %.
    EXPECT_NEAR(*jitter->tieRms, sigma, 0.03 * sigma);
    ASSERT_TRUE(jitter->dualDirac) << jitter->dualDirac.reason();
    EXPECT_NEAR(jitter->dualDirac->rj, sigma, 0.10 * sigma);
    EXPECT_LT(std::abs(jitter->dualDirac->dj), 0.5 * sigma);
    EXPECT_NEAR(jitter->period, kPeriod, 1e-6 * kPeriod);
    // Period jitter of independent edge jitter: sqrt(2) sigma.
    EXPECT_NEAR(*jitter->periodJitterRms, std::numbers::sqrt2 * sigma, 0.04 * sigma);
  }
}

TEST(JitterEdges, TieSumsToZeroAgainstTheLinearFit) {
  // The offset stretches the clock by 500 ppm, to 100.05 ns. Over 5000 edges that is a drift of
  // 250 ns, or 2.5 periods, which the fitted period must absorb instead of leaving it in the TIE.
  const auto edges =
      test::risingEdges(5000, kPeriod, 3 * kPs, 11, [](double t) { return 5e-4 * t; });
  const auto jitter = analyzeEdges(edges);
  ASSERT_TRUE(jitter) << jitter.reason();
  EXPECT_NEAR(jitter->tie->mean, 0.0, 1e-3 * kPs);
  EXPECT_NEAR(jitter->period, kPeriod * (1 + 5e-4), 1e-7 * kPeriod);
  // With a zero mean the extremes lie on either side of zero, so no deviation, and hence no rms,
  // can exceed the peak-to-peak value.
  EXPECT_LE(*jitter->tieRms, *jitter->tiePp);
}

TEST(JitterEdges, PeriodicJitterShowsInTheSpectrumAndTheDualDiracFit) {
  const double sigma = 2 * kPs;
  const double amplitude = 20 * kPs;
  const double frequency = 37e3;
  const auto edges = test::risingEdges(20000, kPeriod, sigma, 3, [&](double t) {
    return amplitude * std::sin(2 * std::numbers::pi * frequency * t);
  });
  const auto jitter = analyzeEdges(edges);
  ASSERT_TRUE(jitter) << jitter.reason();
  // Independent variances add, and a sinusoid contributes half its squared amplitude: sqrt(4 +
  // 200) = 14.3 ps.
  const double expectedRms = std::sqrt(sigma * sigma + amplitude * amplitude / 2);
  EXPECT_NEAR(*jitter->tieRms, expectedRms, 0.03 * expectedRms);

  ASSERT_TRUE(jitter->spectrum) << jitter->spectrum.reason();
  ASSERT_FALSE(jitter->spectrum->lines.empty());
  const JitterLine& line = jitter->spectrum->lines.front();
  EXPECT_NEAR(line.frequency, frequency, jitter->spectrum->binWidth);
  EXPECT_NEAR(line.amplitude, amplitude, 0.05 * amplitude);

  ASSERT_TRUE(jitter->dualDirac) << jitter->dualDirac.reason();
  const DualDirac& fit = *jitter->dualDirac;
  // dj is a parameter of the tail fit, not the 40 ps peak-to-peak of the sinusoid, and usually
  // comes out smaller. The bounds accept 26 to 42 ps.
  EXPECT_GT(fit.dj, 1.3 * amplitude);
  EXPECT_LT(fit.dj, 2.1 * amplitude);
  // 14.069 is twice the Q of 7.034 at a bit error ratio of 1e-12, so the expected total is 40 +
  // 28.1 = 68.1 ps.
  const double expectedTj = 2 * amplitude + 14.069 * sigma;
  EXPECT_NEAR(fit.tj, expectedTj, 0.15 * expectedTj);
  // This identity ties the three figures together and holds only if the default ber is 1e-12.
  EXPECT_NEAR(fit.tj, fit.dj + 2 * qOfBer(1e-12) * fit.rj, 1e-9 * fit.tj);
}

TEST(JitterEdges, DutyCycleDistortionIsTheWidthDifference) {
  std::vector<Edge> edges;
  test::Gaussian gauss(5);
  for (int n = 0; n < 4000; ++n) {
    const double t = n * kPeriod;
    edges.push_back({t + 1 * kPs * gauss(), Polarity::rising});
    // High for 52 ns and low for 48 ns makes the difference 4 ns. Picosecond noise cannot reorder
    // edges this far apart, so the list stays sorted in time.
    edges.push_back({t + 0.52 * kPeriod + 1 * kPs * gauss(), Polarity::falling});
  }
  const auto jitter = analyzeEdges(edges);
  ASSERT_TRUE(jitter) << jitter.reason();
  ASSERT_TRUE(jitter->dutyCycleDistortion) << jitter->dutyCycleDistortion.reason();
  EXPECT_NEAR(*jitter->dutyCycleDistortion, 0.04 * kPeriod, 0.01 * 0.04 * kPeriod);

  // On both edges the duty-cycle distortion is deterministic jitter of the half periods.
  JitterOptions both;
  both.edges = EdgeSelection::both;
  const auto halves = analyzeEdges(edges, both);
  ASSERT_TRUE(halves) << halves.reason();
  EXPECT_NEAR(halves->period, kPeriod / 2, 1e-6 * kPeriod);
  // Against an even 50 ns grid the rising edges come 1 ns early and the falling ones 1 ns late,
  // which makes 2 ns peak to peak.
  EXPECT_NEAR(*halves->tiePp, 0.02 * kPeriod, 0.004 * kPeriod);
  // This value needs periods taken between edges of like polarity: neighbouring intervals
  // alternate between 52 and 48 ns and would show about 2 ns rms.
  EXPECT_NEAR(*halves->periodJitterRms, std::numbers::sqrt2 * kPs, 0.1 * kPs);
}

TEST(JitterEdges, NPeriodErrorOfIndependentPeriods) {
  const double sigmaP = 5 * kPs;
  test::Gaussian gauss(21);
  std::vector<double> periods(199999);
  std::vector<Edge> edges{{0.0, Polarity::rising}};
  for (double& period : periods) {
    period = kPeriod + sigmaP * gauss();
    // Chaining the times lets period errors add up as a random walk; in risingEdges an edge's
    // jitter does not carry over to the next one.
    edges.push_back({edges.back().time + period, Polarity::rising});
  }
  const auto jitter = analyzeEdges(edges);
  ASSERT_TRUE(jitter) << jitter.reason();
  ASSERT_EQ(jitter->nPeriodErrors.size(), 3U);
  double meanPeriod = 0.0;
  for (const double p : periods)
    meanPeriod += p;
  meanPeriod /= static_cast<double>(periods.size());
  for (const NPeriodError& entry : jitter->nPeriodErrors) {
    SCOPED_TRACE(entry.n);
    ASSERT_TRUE(entry.error) << entry.error.reason();
    // From the generated periods: every run of N of them, summed, less N mean periods.
    std::vector<double> runs;
    // A sliding sum of deviations. For N = 3 the first run is complete at i = 2 with periods 0 to
    // 2; i = 3 then adds period 3 and drops period 0.
    double run = 0.0;
    for (std::size_t i = 0; i < periods.size(); ++i) {
      run += periods[i] - meanPeriod;
      if (i >= entry.n)
        run -= periods[i - entry.n] - meanPeriod;
      if (i + 1 >= entry.n)
        runs.push_back(run);
    }
    const double expected = sampleStddev(runs);
    EXPECT_NEAR(entry.error->stddev, expected, 0.02 * expected);
    // Independent errors grow with the square root of N. The margin is wider than for the direct
    // comparison because overlapping runs share periods, so a large N leaves few independent ones.
    const double model = sigmaP * std::sqrt(static_cast<double>(entry.n));
    EXPECT_NEAR(entry.error->stddev, model, 0.10 * model);
  }
}

TEST(JitterEdges, ClockRecoveryTracksSlowWander) {
  // +-100 ppm of frequency wander at 1 kHz: a TIE swing of 100e-6 / (2 pi 1 kHz) = 15.9 ns.
  const double wander = 1e3;
  const double swing = 100e-6 / (2 * std::numbers::pi * wander);
  const auto edges = test::risingEdges(50000, kPeriod, 0.0, 1, [&](double t) {
    return swing * std::sin(2 * std::numbers::pi * wander * t);
  });
  const auto fitted = analyzeEdges(edges);
  ASSERT_TRUE(fitted) << fitted.reason();
  // A sinusoid's rms is 0.71 of its swing, and the 5 ms of edges hold five wander cycles, so a
  // straight-line fit can remove little of it.
  EXPECT_GT(*fitted->tieRms, 0.5 * swing);
  JitterOptions options;
  // 100 kHz is 100 times the wander frequency. The tracking error of a second-order loop falls
  // roughly with the square of that ratio, that of a first-order loop with the ratio itself, hence
  // the bounds of 0.01 here and 0.1 below.
  options.clock = ClockModel::pll(2, 100e3);
  const auto tracked = analyzeEdges(edges, options);
  ASSERT_TRUE(tracked) << tracked.reason();
  EXPECT_LT(*tracked->tieRms, 0.01 * *fitted->tieRms);
  EXPECT_LT(*tracked->tiePp, 0.01 * *fitted->tiePp);
  // A first-order loop keeps the fitted period: it follows the wander less closely, but follows.
  options.clock = ClockModel::pll(1, 100e3);
  const auto firstOrder = analyzeEdges(edges, options);
  ASSERT_TRUE(firstOrder) << firstOrder.reason();
  EXPECT_LT(*firstOrder->tieRms, 0.1 * *fitted->tieRms);
  EXPECT_GT(*firstOrder->tieRms, *tracked->tieRms);
}

TEST(JitterEdges, DataCrossingsGetBitIndices) {
  const auto bits = test::prbs7(3000);
  const double ui = 1e-9;
  test::Gaussian gauss(9);
  std::vector<Edge> edges;
  for (std::size_t i = 1; i < bits.size(); ++i) {
    // Equal neighbouring bits give no crossing, so the gaps between edges vary from 1 to 7 unit
    // intervals in PRBS7.
    if (bits[i] != bits[i - 1]) {
      edges.push_back({static_cast<double>(i) * ui + 3 * kPs * gauss(),
                       bits[i] ? Polarity::rising : Polarity::falling});
    }
  }
  // The second pass gives no rate, so the unit interval has to be found from the edges alone.
  for (const double rate : {1e9, 0.0}) {
    SCOPED_TRACE(rate);
    JitterOptions options;
    options.bitRate = rate;
    const auto jitter = analyzeEdges(edges, options);
    ASSERT_TRUE(jitter) << jitter.reason();
    EXPECT_TRUE(jitter->data);
    EXPECT_EQ(jitter->edgeTimes.size(), edges.size());
    EXPECT_NEAR(jitter->period, ui, 1e-6 * ui);
    EXPECT_NEAR(*jitter->tieRms, 3 * kPs, 0.1 * kPs);
    // Indices count bits, not edges: two crossings three bits apart differ by 3 even when they are
    // neighbours in the list. Rounding drops the picosecond noise.
    EXPECT_EQ(jitter->edgeIndices.back() - jitter->edgeIndices.front(),
              static_cast<long long>(std::lround((edges.back().time - edges.front().time) / ui)));
    // Neighbouring crossings span differing numbers of bits, so data has no period jitter to
    // report; the figure must be absent with a reason, not zero.
    EXPECT_FALSE(jitter->periodJitter);
    EXPECT_FALSE(jitter->periodJitter.reason().empty());
  }
}

TEST(JitterEdges, RefusalsSayWhy) {
  const auto few = test::risingEdges(2, kPeriod, 0.0, 1, noOffset());
  const auto tooFew = analyzeEdges(few);
  ASSERT_FALSE(tooFew);
  EXPECT_EQ(tooFew.reason(), "3 edges needed, 2 found");

  const auto edges = test::risingEdges(500, kPeriod, 1 * kPs, 1, noOffset());
  JitterOptions fast;
  // The edge rate is 10 MHz, so a tenth of it is 1 MHz and 5 MHz must be refused.
  fast.clock = ClockModel::pll(2, 5e6);
  const auto pll = analyzeEdges(edges, fast);
  ASSERT_FALSE(pll);
  EXPECT_NE(pll.reason().find("above a tenth of the edge rate"), std::string::npos);

  JitterOptions badOrder;
  badOrder.clock = ClockModel::pll(3, 1e3);
  EXPECT_FALSE(analyzeEdges(edges, badOrder));

  // Too few edges for the tails: a figure without a value in a successful analysis.
  const auto jitter = analyzeEdges(edges);
  ASSERT_TRUE(jitter) << jitter.reason();
  ASSERT_FALSE(jitter->dualDirac);
  EXPECT_EQ(jitter->dualDirac.reason(), "1000 edges needed for the tail fit, 500 found");
  EXPECT_TRUE(jitter->tieRms);
  ASSERT_EQ(jitter->nPeriodErrors.size(), 3U);
  JitterOptions longRuns;
  // One error over 600 periods spans 601 edges, and a spread needs a second one, hence 602. The
  // analysis itself still succeeds; only this entry lacks a value.
  longRuns.nPeriods = {600};
  const auto runs = analyzeEdges(edges, longRuns);
  ASSERT_TRUE(runs);
  EXPECT_EQ(runs->nPeriodErrors.front().error.reason(), "N = 600 needs 602 edges, 500 found");

  // Three edges give two periods and one cycle-to-cycle difference, which has no spread: no
  // rms (a 0 would read as a perfect clock) and no maximum; four give two differences.
  const auto three = analyzeEdges(test::risingEdges(3, kPeriod, 5 * kPs, 2, noOffset()));
  ASSERT_TRUE(three) << three.reason();
  EXPECT_TRUE(three->periodJitterRms);
  ASSERT_FALSE(three->cycleToCycleRms);
  EXPECT_EQ(three->cycleToCycleRms.reason(), "fewer than three periods");
  EXPECT_FALSE(three->cycleToCycleMax);
  const auto fourEdges = test::risingEdges(4, kPeriod, 5 * kPs, 3, noOffset());
  const auto four = analyzeEdges(fourEdges);
  ASSERT_TRUE(four) << four.reason();
  ASSERT_TRUE(four->cycleToCycleRms) << four->cycleToCycleRms.reason();
  std::vector<double> differences;
  // Four edges give i = 0 and 1, the two differences indexed below. Adding 2 on the left avoids
  // the unsigned wrap that size() - 2 would have on a shorter list.
  for (std::size_t i = 0; i + 2 < fourEdges.size(); ++i) {
    differences.push_back((fourEdges[i + 2].time - fourEdges[i + 1].time) -
                          (fourEdges[i + 1].time - fourEdges[i].time));
  }
  EXPECT_EQ(four->cycleToCycle->count, 2U);
  EXPECT_NEAR(*four->cycleToCycleMax, std::max(std::abs(differences[0]), std::abs(differences[1])),
              1e-6 * kPs);
  EXPECT_GT(*four->cycleToCycleRms, 0.0);

  std::vector<Edge> notFinite = edges;
  // The reason names the zero-based index of the bad edge. The change is made in a copy because
  // edges is analysed again below.
  notFinite[4].time = std::nan("");
  EXPECT_EQ(analyzeEdges(notFinite).reason(), "edge 4 is not finite");
  JitterOptions badBer;
  // qOfBer(0) is NaN, so no total jitter could be formed from this ratio.
  badBer.ber = 0.0;
  EXPECT_FALSE(analyzeEdges(edges, badBer).reason().empty());
}

}  // namespace
}  // namespace scopedsp
