// Known answers of the eye analysis on PRBS7 NRZ at 1 Gb/s, 20 samples per UI, through a
// first-order low-pass filter (tau = 0.2 UI): with noise against an independent computation of
// each definition written here, without noise against the waveform in closed form, and a mask
// whose margin is known by scaling it until it touches the trace. Then the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "JitterSignals.h"
#include "measure/Eye.h"

namespace scopedsp {
namespace {

constexpr double kUi = 1e-9;
constexpr std::size_t kPerUi = 20;
constexpr double kDt = kUi / kPerUi;
constexpr double kTau = 0.2;  // UI

// The least-squares line of time (UI) against bit index.
struct Line {
  double slope = 0.0, intercept = 0.0;
  double at(double k) const { return intercept + slope * k; }
};
Line fit(const std::vector<double>& k, const std::vector<double>& t) {
  double km = 0, tm = 0;
  for (std::size_t i = 0; i < k.size(); ++i)
    km += k[i], tm += t[i];
  km /= static_cast<double>(k.size());
  tm /= static_cast<double>(k.size());
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < k.size(); ++i) {
    sxy += (k[i] - km) * (t[i] - tm);
    sxx += (k[i] - km) * (k[i] - km);
  }
  const double slope = sxy / sxx;
  return {slope, tm - slope * km};
}

// The eye figures by their definitions, from the samples (times in UI, levels 0 and 1 known).
struct Reference {
  std::vector<double> crossings, bits;  // crossing times (UI) and bit indices
  Line clock;
  double width = 0, height = 0, amplitude = 0, zero = 0, crossingPercent = 0;
};

Reference reference(const std::vector<double>& x) {
  Reference r;
  // Crossings of 0.5 inside each excursion from below 0.1 to above 0.9 (or back): the first
  // bracketing pair after the last sample beyond the start threshold.
  bool high = x.front() > 0.5;
  std::size_t start = 0;
  for (std::size_t j = 0; j < x.size(); ++j) {
    if (high ? x[j] >= 0.9 : x[j] <= 0.1)
      start = j;
    if (high ? x[j] > 0.1 : x[j] < 0.9)
      continue;
    for (std::size_t i = start; i < j; ++i) {
      if ((x[i] - 0.5) * (x[i + 1] - 0.5) <= 0 && x[i] != x[i + 1]) {
        r.crossings.push_back((i + (0.5 - x[i]) / (x[i + 1] - x[i])) / kPerUi);
        break;
      }
    }
    high = !high;
    start = j;
  }
  r.bits.push_back(0);
  for (std::size_t i = 1; i < r.crossings.size(); ++i) {
    r.bits.push_back(r.bits.back() + std::round(r.crossings[i] - r.crossings[i - 1]));
  }
  r.clock = fit(r.bits, r.crossings);
  double lo = 1e9, hi = -1e9;
  for (std::size_t i = 0; i < r.bits.size(); ++i) {
    const double tie = r.crossings[i] - r.clock.at(r.bits[i]);
    lo = std::min(lo, tie), hi = std::max(hi, tie);
  }
  r.width = r.clock.slope - (hi - lo);
  // Centre values.
  double minOne = 1e9, maxZero = -1e9, ones = 0, zeros = 0;
  std::size_t nOnes = 0, nZeros = 0;
  for (double k = std::floor(-r.clock.intercept / r.clock.slope);; ++k) {
    const double s = r.clock.at(k + 0.5) * kPerUi;
    if (s < 0)
      continue;
    const auto j = static_cast<std::size_t>(s);
    if (j + 1 >= x.size())
      break;
    const double v = x[j] + (s - j) * (x[j + 1] - x[j]);
    if (v >= 0.5)
      minOne = std::min(minOne, v), ones += v, ++nOnes;
    else
      maxZero = std::max(maxZero, v), zeros += v, ++nZeros;
  }
  r.height = minOne - maxZero;
  r.zero = zeros / nZeros;
  r.amplitude = ones / nOnes - r.zero;
  std::vector<double> near;
  for (std::size_t j = 0; j < x.size(); ++j) {
    const double u = (static_cast<double>(j) / kPerUi - r.clock.intercept) / r.clock.slope;
    const double phase = u - std::floor(u);
    const double level = (x[j] - r.zero) / r.amplitude;
    if ((phase < 0.05 || phase > 0.95) && level >= 0.25 && level <= 0.75)
      near.push_back(level);
  }
  std::sort(near.begin(), near.end());
  const std::size_t n = near.size();
  r.crossingPercent = 100 * (n % 2 ? near[n / 2] : 0.5 * (near[n / 2 - 1] + near[n / 2]));
  return r;
}

// Strictly inside the polygon scaled by s about (0.5, 0.5), by the sign of each edge's cross
// product against the winding (the polygons here hold the centre).
bool insideScaled(const MaskPolygon& polygon, double s, double x, double y) {
  double area = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const MaskPoint& a = polygon[i];
    const MaskPoint& b = polygon[(i + 1) % polygon.size()];
    area += a.x * b.y - b.x * a.y;
  }
  const double sign = area > 0 ? 1.0 : -1.0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const MaskPoint& a = polygon[i];
    const MaskPoint& b = polygon[(i + 1) % polygon.size()];
    const double ax = 0.5 + s * (a.x - 0.5), ay = 0.5 + s * (a.y - 0.5);
    const double bx = 0.5 + s * (b.x - 0.5), by = 0.5 + s * (b.y - 0.5);
    if (sign * ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) <= 0)
      return false;
  }
  return true;
}

// The scale at which the first sample enters the polygon, by bisection on the hit count.
double touchingScale(const std::vector<double>& x, const Reference& r, const MaskPolygon& polygon) {
  const auto hits = [&](double s) {
    for (std::size_t j = 0; j < x.size(); ++j) {
      const double u = (static_cast<double>(j) / kPerUi - r.clock.intercept) / r.clock.slope;
      if (insideScaled(polygon, s, u - std::floor(u), (x[j] - r.zero) / r.amplitude))
        return true;
    }
    return false;
  };
  double lo = 0.0, hi = 4.0;
  for (int i = 0; i < 40; ++i)
    (hits(0.5 * (lo + hi)) ? hi : lo) = 0.5 * (lo + hi);
  return lo;
}

const MaskPolygon kBox{{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}};

MaskPolygon scaled(const MaskPolygon& polygon, double s) {
  MaskPolygon out;
  for (const MaskPoint& p : polygon)
    out.push_back({0.5 + s * (p.x - 0.5), 0.5 + s * (p.y - 0.5)});
  return out;
}

Result<EyeAnalysis> eyeOf(const std::vector<double>& x, std::vector<MaskPolygon> mask,
                          double bitRate = 1e9) {
  EyeOptions options;
  options.bitRate = bitRate;
  options.mask = std::move(mask);
  return analyzeEye(Record{x, kDt, 0.0}, options);
}

TEST(Eye, NoisyEyeMatchesTheDefinitions) {
  const auto x = test::filteredNrz(test::prbs7(4000), kPerUi, kTau, 0.02, 4);
  const Reference r = reference(x);
  for (const double rate : {1e9, 0.0}) {
    SCOPED_TRACE(rate);
    const auto eye = eyeOf(x, defaultEyeMask(), rate);
    ASSERT_TRUE(eye) << eye.reason();
    EXPECT_NEAR(eye->unitInterval, kUi, 1e-5 * kUi);
    EXPECT_NEAR(*eye->timing.width / kUi, r.width, 0.02 * r.width);
    EXPECT_NEAR(*eye->height, r.height, 0.02 * r.height);
    EXPECT_NEAR(*eye->amplitude, r.amplitude, 0.02 * r.amplitude);
    EXPECT_NEAR(*eye->crossingPercent, r.crossingPercent, 0.02 * r.crossingPercent);
    // Width at the BER: UI - TJ of the reference's own crossings.
    std::vector<Edge> edges;
    for (const double t : r.crossings)
      edges.push_back({t * kUi, Polarity::rising});
    JitterOptions data;
    data.bitRate = 1e9;
    const auto crossings = analyzeEdges(edges, data);
    ASSERT_TRUE(crossings && crossings->dualDirac);
    const double atBer = kUi - crossings->dualDirac->tj;
    ASSERT_TRUE(eye->timing.widthAtBer) << eye->timing.widthAtBer.reason();
    EXPECT_NEAR(*eye->timing.widthAtBer, atBer, 0.02 * atBer);
    const double margin = (touchingScale(x, r, defaultEyeMask().front()) - 1) * 100;
    EXPECT_NEAR(*eye->maskMargin, margin, 2.0);
    EXPECT_EQ(eye->maskHits, 0U);
    // Every sample is counted twice over the two UI of the histogram.
    std::uint64_t total = 0;
    for (const auto c : eye->histogram.counts)
      total += c;
    EXPECT_EQ(total, 2 * x.size());
    EXPECT_EQ(eye->samplesFolded, x.size());
    // The bathtub falls from the crossing to the centre and rises again towards the next.
    ASSERT_TRUE(eye->timing.bathtub);
    const auto& tub = *eye->timing.bathtub;
    ASSERT_EQ(tub.size(), 101U);
    EXPECT_LT(tub[50].ber, 1e-12);
    EXPECT_GT(tub.front().ber, 0.1);
    EXPECT_GT(tub.back().ber, 0.1);
    for (std::size_t i = 1; i <= 50; ++i) {
      EXPECT_LE(tub[i].ber, tub[i - 1].ber);
      EXPECT_LE(tub[100 - i].ber, tub[101 - i].ber);
    }
  }
}

TEST(Eye, NoiselessEyeIsTheWaveformInClosedForm) {
  const auto bits = test::prbs7(4000);
  const auto x = test::filteredNrz(bits, kPerUi, kTau, 0.0, 1);
  // The filter's state at each bit boundary, the crossing of 0.5 after each change in closed
  // form, and the value at each eye centre.
  std::vector<double> state(bits.size() + 1);
  state[0] = bits[0];
  for (std::size_t k = 0; k < bits.size(); ++k) {
    state[k + 1] = bits[k] + (state[k] - bits[k]) * std::exp(-1.0 / kTau);
  }
  std::vector<double> index, time;
  for (std::size_t k = 1; k < bits.size(); ++k) {
    if (bits[k] == bits[k - 1])
      continue;
    const double b = bits[k];
    index.push_back(static_cast<double>(k));
    time.push_back(k + kTau * std::log((state[k] - b) / (0.5 - b)));
  }
  const Line clock = fit(index, time);
  double lo = 1e9, hi = -1e9;
  for (std::size_t i = 0; i < index.size(); ++i) {
    lo = std::min(lo, time[i] - clock.at(index[i]));
    hi = std::max(hi, time[i] - clock.at(index[i]));
  }
  double minOne = 1e9, maxZero = -1e9;
  for (std::size_t k = 0; k + 1 < bits.size(); ++k) {
    const double into = clock.at(k + 0.5) - k;  // time into bit k, UI
    ASSERT_GT(into, 0.0);
    ASSERT_LT(into, 1.0);
    const double v = bits[k] + (state[k] - bits[k]) * std::exp(-into / kTau);
    if (v >= 0.5)
      minOne = std::min(minOne, v);
    else
      maxZero = std::max(maxZero, v);
  }
  const auto eye = eyeOf(x, defaultEyeMask());
  ASSERT_TRUE(eye) << eye.reason();
  const double width = (clock.slope - (hi - lo)) * kUi;
  EXPECT_NEAR(*eye->timing.width, width, 0.01 * width);
  EXPECT_NEAR(*eye->height, minOne - maxZero, 0.01 * (minOne - maxZero));
}

TEST(Eye, MaskMarginIsTheScaleThatTouchesTheTrace) {
  const auto x = test::filteredNrz(test::prbs7(2000), kPerUi, kTau, 0.0, 1);
  const Reference r = reference(x);
  const double touch = touchingScale(x, r, kBox);
  ASSERT_GT(touch, 0.5);
  ASSERT_LT(touch, 1.5);
  const auto eye = eyeOf(x, {kBox});
  ASSERT_TRUE(eye) << eye.reason();
  EXPECT_NEAR(*eye->maskMargin, (touch - 1) * 100, 2.0);
  const auto below = eyeOf(x, {scaled(kBox, 0.95 * touch)});
  ASSERT_TRUE(below);
  EXPECT_EQ(below->maskHits, 0U);
  EXPECT_GT(*below->maskMargin, 0.0);
  const auto above = eyeOf(x, {scaled(kBox, 1.05 * touch)});
  ASSERT_TRUE(above);
  EXPECT_GT(above->maskHits, 0U);
  EXPECT_LT(*above->maskMargin, 0.0);
  EXPECT_LE(above->maskHits, above->samplesFolded);
  EXPECT_DOUBLE_EQ(above->maskHitRatio, static_cast<double>(above->maskHits) / x.size());
  // Each hit is a sample inside the (scaled) box by the reference's fold.
  ASSERT_EQ(above->hitSamples.size(), above->maskHits);
  const MaskPolygon box = scaled(kBox, 1.05 * touch);
  std::size_t confirmed = 0;
  for (const std::size_t j : above->hitSamples) {
    const double u = (static_cast<double>(j) / kPerUi - r.clock.intercept) / r.clock.slope;
    confirmed += insideScaled(box, 1.0, u - std::floor(u), (x[j] - r.zero) / r.amplitude);
  }
  EXPECT_GE(confirmed, above->maskHits * 9 / 10);
}

TEST(Eye, MaskProblemsAreNamed) {
  struct Case {
    std::vector<MaskPolygon> mask;
    const char* problem;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases{
      {{}, ""},
      {defaultEyeMask(), ""},
      {{{{0.4, 0.4}, {0.6, 0.4}}}, "polygon 0 has 2 points, at least 3 needed"},
      {{kBox, {{0.4, 0.4}, {0.6, 0.4}, {0.5, nan}}},
       "polygon 1 has a coordinate that is not finite"},
      {{{{0.2, 0.2}, {0.8, 0.2}, {0.5, 0.3}, {0.8, 0.8}, {0.2, 0.8}}}, "polygon 0 is not convex"},
      {{{{0.2, 0.2}, {0.4, 0.4}, {0.6, 0.6}}}, "polygon 0 has no area"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(maskProblem(c.mask), c.problem);
  }
  const auto x = test::filteredNrz(test::prbs7(300), kPerUi, kTau, 0.0, 1);
  const auto refused = eyeOf(x, cases[4].mask);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.reason(), "mask: polygon 0 is not convex");
  // A clockwise polygon is a polygon too; one off the centre scales about its own centroid.
  const MaskPolygon clockwise(kBox.rbegin(), kBox.rend());
  const auto both = eyeOf(x, {clockwise});
  ASSERT_TRUE(both);
  EXPECT_NEAR(*both->maskMargin, *eyeOf(x, {kBox})->maskMargin, 1e-9);
  const auto top = eyeOf(x, {{{0.3, 1.3}, {0.7, 1.3}, {0.7, 1.6}, {0.3, 1.6}}});
  ASSERT_TRUE(top);
  EXPECT_EQ(top->maskHits, 0U);
  EXPECT_GT(*top->maskMargin, 0.0);
}

TEST(Eye, RefusalsSayWhy) {
  const auto x = test::filteredNrz(test::prbs7(300), kPerUi, kTau, 0.0, 1);
  const auto tooFast = eyeOf(x, defaultEyeMask(), 11e9);
  ASSERT_FALSE(tooFast);
  EXPECT_NE(tooFast.reason().find("above half the sample rate"), std::string::npos);
  const std::vector<double> flat(400, 1.0);
  const auto constant = eyeOf(flat, defaultEyeMask());
  ASSERT_FALSE(constant);
  EXPECT_EQ(constant.reason(), "no transitions: the record is constant");
  EyeOptions pll;
  pll.bitRate = 1e9;
  pll.clock = ClockModel::pll(2, 400e6);
  const auto loop = analyzeEye(Record{x, kDt, 0.0}, pll);
  ASSERT_FALSE(loop);
  EXPECT_NE(loop.reason().find("above a tenth of the edge rate"), std::string::npos);
  // Too few crossings for the tails: the eye is there, its width at the BER says why not.
  const auto eye = eyeOf(x, defaultEyeMask());
  ASSERT_TRUE(eye) << eye.reason();
  ASSERT_FALSE(eye->timing.widthAtBer);
  EXPECT_NE(eye->timing.widthAtBer.reason().find("edges needed for the tail fit"),
            std::string::npos);
  EXPECT_TRUE(eye->timing.width);
}

TEST(Eye, RecoveredClockLoopFoldsLikeTheLine) {
  const auto x = test::filteredNrz(test::prbs7(4000), kPerUi, kTau, 0.01, 2);
  EyeOptions options;
  options.bitRate = 1e9;
  const auto line = analyzeEye(Record{x, kDt, 0.0}, options);
  options.clock = ClockModel::pll(2, 1e6);
  const auto loop = analyzeEye(Record{x, kDt, 0.0}, options);
  ASSERT_TRUE(line && loop) << loop.reason();
  EXPECT_NEAR(*loop->height, *line->height, 0.02 * *line->height);
  EXPECT_NEAR(*loop->timing.width, *line->timing.width, 0.02 * *line->timing.width);
}

}  // namespace
}  // namespace scopedsp
