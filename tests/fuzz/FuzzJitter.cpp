// analyzeJitter and analyzeEye on arbitrary records (raw numbers, a jittered clock, or NRZ data
// with noise) of up to 4000 samples, with any sample interval, edge selection, clock model (a
// fitted line or a loop of any order and bandwidth), bit rate (none, estimated or any), n-period
// list, BER, tail settings and mask polygons (any points, so that invalid masks are refused).
// Checked: every call gives an analysis or a non-empty reason; the TIE has one value per used
// edge and, against the fitted line, sums to about 0; 0 <= tie_rms <= tie_pp; tj = dj +
// 2 Q(ber) rj; no figure reported as a value is NaN; mask_hits <= samples folded, the hits are
// in order inside the record, the ratio is hits / samples and the histogram counts every folded
// sample twice.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "FuzzInput.h"
#include "measure/Eye.h"
#include "measure/Jitter.h"

namespace {

using scopedsp::ClockModel;
using scopedsp::EdgeSelection;
using scopedsp::Result;

constexpr std::int32_t kMaxCount = 4000;

// A clock of `period` samples with a duty of 20 .. 80 % and edges moved by up to `jitter`
// samples, as straight ramps of `ramp` samples.
std::vector<double> clock(fuzz::Input& in, std::int32_t count) {
  const double period = in.integer(4, 200);
  const double duty = in.integer(20, 80) * 0.01;
  const double jitter = in.integer(0, 100) * 0.01;
  const double ramp = in.integer(0, 8) + 0.5;
  std::vector<double> x(static_cast<std::size_t>(count));
  double shift = 0.0;
  for (std::int32_t i = 0; i < count; ++i) {
    const double phase = std::fmod(i + shift, period);
    if (phase < 1.0) {
      shift = jitter * (in.byte() / 127.5 - 1.0);
    }
    const double up = std::clamp((phase - 0.0) / ramp, 0.0, 1.0);
    const double down = std::clamp((phase - duty * period) / ramp, 0.0, 1.0);
    x[static_cast<std::size_t>(i)] = up - down;
  }
  return x;
}

// NRZ data from the input's bits, `perUi` samples per bit, with noise.
std::vector<double> data(fuzz::Input& in, std::int32_t count) {
  const std::int32_t perUi = in.integer(2, 40);
  const double noise = in.integer(0, 30) * 0.01;
  std::vector<double> x(static_cast<std::size_t>(count));
  std::uint8_t bits = in.byte();
  for (std::int32_t i = 0; i < count; ++i) {
    if (i % (8 * perUi) == 0) {
      bits = in.byte();
    }
    const double level = (bits >> ((i / perUi) % 8)) & 1U;
    x[static_cast<std::size_t>(i)] = level + noise * (in.byte() / 127.5 - 1.0);
  }
  return x;
}

void checkFigure(const Result<double>& figure) {
  FUZZ_CHECK(figure.ok() ? !std::isnan(*figure) : !figure.reason().empty());
}

void checkStatistics(const Result<scopedsp::Statistics>& s) {
  if (!s) {
    FUZZ_CHECK(!s.reason().empty());
    return;
  }
  FUZZ_CHECK(s->count == s->occurrences.size() && s->count > 0);
  FUZZ_CHECK(!std::isnan(s->mean) && !std::isnan(s->stddev) && s->stddev >= 0.0);
}

void checkJitter(const scopedsp::JitterAnalysis& j, const scopedsp::JitterOptions& options) {
  FUZZ_CHECK(j.tie.ok());
  FUZZ_CHECK(j.tie->count == j.edgeTimes.size() && j.idealTimes.size() == j.edgeTimes.size());
  FUZZ_CHECK(j.edgeIndices.size() == j.edgeTimes.size());
  checkStatistics(j.tie);
  FUZZ_CHECK(*j.tieRms >= 0.0);
  FUZZ_CHECK(*j.tieRms <= *j.tiePp * (1.0 + 1e-9));
  if (options.clock.kind == ClockModel::Kind::linearFit) {
    double scale = 0.0;
    for (const double t : j.edgeTimes) {
      scale = std::max(scale, std::abs(t));
    }
    if (std::isfinite(scale) && scale < 1e150) {
      FUZZ_CHECK(std::abs(j.tie->mean) <= 1e-6 * *j.tiePp + 1e-9 * scale);
    }
  }
  for (const auto* figure : {&j.tieRms, &j.tiePp, &j.periodJitterRms, &j.periodJitterPp,
                             &j.cycleToCycleRms, &j.cycleToCycleMax, &j.dutyCycleDistortion}) {
    checkFigure(*figure);
  }
  checkStatistics(j.periodJitter);
  checkStatistics(j.cycleToCycle);
  FUZZ_CHECK(j.nPeriodErrors.size() == options.nPeriods.size());
  for (const auto& entry : j.nPeriodErrors) {
    checkStatistics(entry.error);
  }
  if (j.dualDirac) {
    const scopedsp::DualDirac& f = *j.dualDirac;
    FUZZ_CHECK(!std::isnan(f.rj) && !std::isnan(f.dj) && !std::isnan(f.tj) && f.rj > 0.0);
    FUZZ_CHECK(std::abs(f.tj - (f.dj + 2.0 * scopedsp::qOfBer(options.ber) * f.rj)) <=
               1e-9 * (std::abs(f.tj) + std::abs(f.dj)) + 1e-300);
  } else {
    FUZZ_CHECK(!j.dualDirac.reason().empty());
  }
  if (j.spectrum) {
    for (const auto& line : j.spectrum->lines) {
      FUZZ_CHECK(!std::isnan(line.frequency) && !std::isnan(line.amplitude));
    }
  }
}

void checkEye(const scopedsp::EyeAnalysis& e, std::size_t count) {
  FUZZ_CHECK(e.maskHits <= e.samplesFolded && e.samplesFolded <= count);
  FUZZ_CHECK(e.hitSamples.size() == e.maskHits);
  FUZZ_CHECK(std::is_sorted(e.hitSamples.begin(), e.hitSamples.end()));
  FUZZ_CHECK(e.hitSamples.empty() || e.hitSamples.back() < count);
  FUZZ_CHECK(e.maskHitRatio == static_cast<double>(e.maskHits) /
                                   static_cast<double>(std::max<std::size_t>(1, e.samplesFolded)));
  const std::uint64_t total =
      std::accumulate(e.histogram.counts.begin(), e.histogram.counts.end(), std::uint64_t{0});
  FUZZ_CHECK(total == 2 * e.samplesFolded);
  for (const auto* figure : {&e.height, &e.amplitude, &e.crossingPercent, &e.maskMargin,
                             &e.timing.width, &e.timing.widthAtBer}) {
    checkFigure(*figure);
  }
}

std::vector<scopedsp::MaskPolygon> mask(fuzz::Input& in) {
  if (in.byte() < 128) {
    return scopedsp::defaultEyeMask();
  }
  std::vector<scopedsp::MaskPolygon> polygons(static_cast<std::size_t>(in.integer(0, 3)));
  for (auto& polygon : polygons) {
    polygon.resize(static_cast<std::size_t>(in.integer(0, 6)));
    for (auto& point : polygon) {
      point = {in.byte() < 32 ? in.number() : in.integer(-20, 120) * 0.01,
               in.byte() < 32 ? in.number() : in.integer(-20, 120) * 0.01};
    }
  }
  return polygons;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t kind = in.byte();
  const std::int32_t count = in.integer(0, kMaxCount);
  const std::vector<double> x =
      kind < 64 ? in.numbers(count) : (kind < 160 ? clock(in, count) : ::data(in, count));
  const double dt = in.byte() < 16 ? in.number() : 1e-10 * in.integer(1, 1000);

  scopedsp::JitterOptions options;
  const std::uint8_t edges = in.byte() % 4;
  if (edges < 3) {
    options.edges = static_cast<EdgeSelection>(edges);
  }
  const std::uint8_t model = in.byte();
  if (model >= 128) {
    options.clock =
        ClockModel::pll(model % 4, in.byte() < 32 ? in.number() : in.integer(1, 1000) * 1e3,
                        in.byte() < 32 ? in.number() : 0.707);
  }
  const std::uint8_t rate = in.byte();
  if (rate >= 128) {
    options.bitRate = rate < 160 ? 0.0 : (rate < 176 ? in.number() : in.integer(1, 2000) * 1e6);
  }
  options.nPeriods.clear();
  for (std::int32_t n = in.integer(0, 3); n > 0; --n) {
    options.nPeriods.push_back(static_cast<std::size_t>(in.integer(0, 60)));
  }
  options.ber = in.byte() < 32 ? in.number() : 1e-12;
  options.tailFraction = in.byte() < 32 ? in.number() : 0.1;
  options.minimumTailEdges = static_cast<std::size_t>(in.integer(0, 64));
  options.spectrum = in.byte() < 128;

  const scopedsp::Record record{x, dt, 0.0};
  const auto jitter = scopedsp::analyzeJitter(record, options);
  if (jitter) {
    checkJitter(*jitter, options);
  } else {
    FUZZ_CHECK(!jitter.reason().empty());
  }

  scopedsp::EyeOptions eye;
  eye.bitRate = options.bitRate.value_or(0.0);
  eye.clock = options.clock;
  eye.ber = options.ber;
  eye.minimumTailEdges = options.minimumTailEdges;
  eye.tailFraction = options.tailFraction;
  eye.timeBins = static_cast<std::size_t>(in.integer(0, 64)) * 4 + (in.byte() < 16 ? 1 : 0);
  eye.levelBins = static_cast<std::size_t>(in.integer(0, 256));
  eye.mask = mask(in);
  const auto folded = scopedsp::analyzeEye(record, eye);
  if (folded) {
    checkEye(*folded, x.size());
  } else {
    FUZZ_CHECK(!folded.reason().empty());
  }
  return 0;
}
