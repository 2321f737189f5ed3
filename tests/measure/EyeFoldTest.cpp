// The fold of the eye analysis (measure/detail/EyeFold.h) against a plain per-sample fold
// written here from the definitions: every sample's phase from the clock's segment that holds
// its time, its bins, whether it lies strictly inside a mask polygon, its gauge, and whether it
// is near a crossing; and the eye-centre values against the clock's own timeAt. The fold works
// in blocks of samples and the centres walk the clock's segments, so the records are longer
// than a block and the clocks have one segment (a line) or thousands (a loop).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "JitterSignals.h"
#include "detail/EyeFold.h"
#include "measure/Eye.h"

namespace scopedsp {
namespace {

constexpr std::size_t kPerUi = 20;
constexpr double kDt = 1e-9 / kPerUi;

// Twice the signed area of (o, a, b).
double cross(MaskPoint o, MaskPoint a, MaskPoint b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Strictly inside the convex polygon, either winding.
bool inside(const MaskPolygon& polygon, MaskPoint p) {
  bool positive = true, negative = true;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const double c = cross(polygon[i], polygon[(i + 1) % polygon.size()], p);
    positive = positive && c > 0.0;
    negative = negative && c < 0.0;
  }
  return positive || negative;
}

// The smallest scale about (cx, cy) at which the polygon holds p: the largest ratio, over the
// edges, of p's distance along the edge's outward normal to the edge's own.
double scaleToHold(const MaskPolygon& polygon, MaskPoint centre, MaskPoint p) {
  double scale = 0.0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const MaskPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    double nx = b.y - a.y, ny = a.x - b.x;
    double h = nx * (a.x - centre.x) + ny * (a.y - centre.y);
    if (h < 0.0) {
      nx = -nx, ny = -ny, h = -h;
    }
    if (h > 0.0) {
      scale = std::max(scale, (nx * (p.x - centre.x) + ny * (p.y - centre.y)) / h);
    }
  }
  return scale;
}

struct Plain {
  std::vector<std::uint32_t> uiCounts;  // level * uiBins + phase bin
  std::vector<std::size_t> hits;
  double smallestScale = std::numeric_limits<double>::infinity();
  std::vector<double> nearCrossing;
};

// The fold by the definitions, sample by sample. Each polygon here holds (0.5, 0.5), the centre
// it is scaled about.
Plain plainFold(const eye::FoldedRecord& record, const eye::BitClock& clock,
                const std::vector<MaskPolygon>& mask, const eye::FoldSettings& s) {
  const std::size_t uiBins = s.timeBins / 2;
  Plain plain;
  plain.uiCounts.assign(uiBins * s.levelBins, 0);
  for (std::size_t j = record.first; j < record.end; ++j) {
    const double t = record.startTime + static_cast<double>(j) * record.sampleInterval;
    // The segment whose start is the last knot at or before t (the end segments extended).
    const auto knot = std::upper_bound(clock.time.begin() + 1, clock.time.end() - 1, t);
    const auto k = static_cast<std::size_t>(knot - clock.time.begin()) - 1;
    const double rate = (clock.index[k + 1] - clock.index[k]) / (clock.time[k + 1] - clock.time[k]);
    const double u = clock.index[k] + (t - clock.time[k]) * rate;
    const double x = u - std::floor(u);
    const double v = record.samples[j];
    // Level bins per signal unit as one factor, as the fold takes it (a bin edge then falls
    // at the same sample).
    const double level =
        std::floor((v - s.low) * (static_cast<double>(s.levelBins) / (s.high - s.low)));
    const auto levelBin =
        static_cast<std::size_t>(std::clamp(level, 0.0, static_cast<double>(s.levelBins - 1)));
    const auto phaseBin = std::min(uiBins - 1, static_cast<std::size_t>(x * uiBins));
    ++plain.uiCounts[levelBin * uiBins + phaseBin];
    const MaskPoint p{x, (v - s.zeroLevel) / s.amplitude};
    bool hit = false;
    for (const MaskPolygon& polygon : mask) {
      for (const double shift : {-1.0, 0.0, 1.0}) {
        const MaskPoint shifted{p.x + shift, p.y};
        hit = hit || inside(polygon, shifted);
        plain.smallestScale =
            std::min(plain.smallestScale, scaleToHold(polygon, {0.5, 0.5}, shifted));
      }
    }
    if (hit) {
      plain.hits.push_back(j);
    }
    if ((x < 0.05 || x > 0.95) && v >= s.crossingLow && v <= s.crossingHigh) {
      plain.nearCrossing.push_back(v);
    }
  }
  return plain;
}

struct Case {
  const char* name;
  bool loop;         // a recovered clock loop (a segment per crossing) instead of the line
  double noise;      // of the amplitude
  double maskScale;  // of the default mask about its centre
  bool hits;         // whether the trace enters the scaled mask
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The fold's result against the plain fold of the same samples.
void expectPlainFold(const eye::FoldResult& result, const Plain& plain, const Case& c,
                     const eye::FoldSettings& settings, std::size_t samples) {
  EXPECT_EQ(result.samples, samples);
  EXPECT_EQ(result.hits, plain.hits);
  EXPECT_EQ(!result.hits.empty(), c.hits);
  EXPECT_NEAR(result.smallestGauge, plain.smallestScale, 1e-12 * plain.smallestScale);
  EXPECT_EQ(result.nearCrossing, plain.nearCrossing);
  EXPECT_GT(plain.nearCrossing.size(), 1000U);
  // The two-UI histogram: UI bin b at b + uiBins / 2, and one UI before or after.
  const std::size_t uiBins = settings.timeBins / 2;
  const EyeHistogram& h = result.histogram;
  ASSERT_EQ(h.counts.size(), settings.timeBins * settings.levelBins);
  std::uint64_t total = 0;
  for (std::size_t level = 0; level < settings.levelBins; ++level) {
    for (std::size_t b = 0; b < uiBins; ++b) {
      const std::uint32_t n = plain.uiCounts[level * uiBins + b];
      total += n;
      const std::size_t other = b < uiBins / 2 ? b + uiBins / 2 + uiBins : b - uiBins / 2;
      EXPECT_EQ(h.counts[level * settings.timeBins + b + uiBins / 2], n);
      EXPECT_EQ(h.counts[level * settings.timeBins + other], n);
    }
  }
  EXPECT_EQ(total, result.samples);
}

class EyeFold : public ::testing::TestWithParam<Case> {};

TEST_P(EyeFold, IsThePlainFoldOfEverySample) {
  const Case c = GetParam();
  const auto x = test::filteredNrz(test::prbs7(1500), kPerUi, 0.2, c.noise, 5);
  const Record record{x, kDt, 3e-9};
  const auto pulse = PulseAnalysis::analyze(record);
  ASSERT_TRUE(pulse) << pulse.reason();
  JitterOptions options;
  options.edges = EdgeSelection::both;
  options.bitRate = 1e9;
  options.spectrum = false;
  options.nPeriods.clear();
  if (c.loop) {
    options.clock = ClockModel::pll(2, 20e6);
  }
  const auto crossings = analyzeJitter(*pulse, options);
  ASSERT_TRUE(crossings) << crossings.reason();
  const auto clock = eye::bitClock(*crossings, !c.loop);
  ASSERT_TRUE(clock) << clock.reason();
  ASSERT_EQ(clock->index.size() > 2, c.loop);
  std::vector<MaskPolygon> mask = defaultEyeMask();
  for (MaskPoint& point : mask.front()) {
    point = {0.5 + c.maskScale * (point.x - 0.5), 0.5 + c.maskScale * (point.y - 0.5)};
  }
  eye::FoldSettings settings;
  settings.timeBins = 200;
  settings.levelBins = 64;
  settings.low = pulse->minimum()->value;
  settings.high = pulse->maximum()->value;
  settings.zeroLevel = 0.0;
  settings.amplitude = 1.0;
  settings.crossingLow = 0.25;
  settings.crossingHigh = 0.75;
  const eye::FoldedRecord folded{x, pulse->firstSample(), pulse->endSample(), record.startTime,
                                 record.sampleInterval};
  const Plain plain = plainFold(folded, *clock, mask, settings);
  // The widest vector steps the processor runs, then the baseline ones.
  for (const bool baseline : {false, true}) {
    SCOPED_TRACE(baseline ? "baseline steps" : "widest steps");
    settings.baselineSteps = baseline;
    expectPlainFold(eye::fold(folded, *clock, eye::PreparedMask(mask), settings), plain, c,
                    settings, folded.end - folded.first);
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, EyeFold,
                         ::testing::Values(Case{"line", false, 0.03, 0.8, false},
                                           Case{"lineNoiseless", false, 0.0, 1.0, false},
                                           Case{"lineWideMask", false, 0.03, 1.8, true},
                                           Case{"loop", true, 0.03, 0.8, false},
                                           Case{"loopWideMask", true, 0.0, 1.9, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The value of each UI at its centre: the clock's time of phase k + 0.5 (its own timeAt, which
// finds the segment by search), interpolated between the two samples around it.
TEST(EyeCentres, AreTheSamplesInterpolatedAtTheClockCentres) {
  const auto x = test::filteredNrz(test::prbs7(1200), kPerUi, 0.2, 0.02, 7);
  const Record record{x, kDt, 0.0};
  const auto pulse = PulseAnalysis::analyze(record);
  ASSERT_TRUE(pulse) << pulse.reason();
  for (const bool loop : {false, true}) {
    JitterOptions options;
    options.edges = EdgeSelection::both;
    options.bitRate = 1e9;
    options.spectrum = false;
    options.nPeriods.clear();
    if (loop) {
      options.clock = ClockModel::pll(1, 30e6);
    }
    const auto crossings = analyzeJitter(*pulse, options);
    ASSERT_TRUE(crossings) << crossings.reason();
    const auto clock = eye::bitClock(*crossings, !loop);
    ASSERT_TRUE(clock) << clock.reason();
    const eye::FoldedRecord folded{x, pulse->firstSample(), pulse->endSample(), 0.0, kDt};
    std::vector<double> expected;
    const double lastTime = static_cast<double>(folded.end - 1) * kDt;
    // From well before the record (the clock's end segments extended) to its end.
    for (double k = -1000.0;; k += 1.0) {
      const double t = clock->timeAt(k + 0.5);
      if (t > lastTime) {
        break;
      }
      const double position = t / kDt;
      const double below = std::floor(position);
      if (below < static_cast<double>(folded.first)) {
        continue;
      }
      const auto j = static_cast<std::size_t>(below);
      if (j + 1 >= folded.end) {
        break;
      }
      expected.push_back(x[j] + (position - below) * (x[j + 1] - x[j]));
    }
    const std::vector<double> values = eye::centreValues(folded, *clock);
    EXPECT_GT(values.size(), 1100U) << "loop " << loop;
    EXPECT_EQ(values, expected) << "loop " << loop;
  }
}

}  // namespace
}  // namespace scopedsp
