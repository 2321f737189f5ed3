// Folding a record by a recovered clock into unit intervals.
#include <algorithm>
#include <cmath>
#include <limits>

#include "detail/EyeFold.h"

namespace scopedsp::eye {

namespace {

// The segment (knot s to s + 1) that holds phase u, the end segments extended.
std::size_t segmentOfPhase(const BitClock& clock, double u) {
  const auto it = std::upper_bound(clock.index.begin() + 1, clock.index.end() - 1, u);
  return static_cast<std::size_t>(it - clock.index.begin()) - 1;
}

// Walks the segments along increasing time.
class PhaseWalker {
public:
  explicit PhaseWalker(const BitClock& clock) : clock_(clock) { load(); }
  double phaseAt(double t) noexcept {
    while (segment_ + 2 < clock_.time.size() && t >= clock_.time[segment_ + 1]) {
      ++segment_;
      load();
    }
    return index_ + (t - time_) * rate_;
  }

private:
  void load() noexcept {
    index_ = clock_.index[segment_];
    time_ = clock_.time[segment_];
    rate_ = (clock_.index[segment_ + 1] - index_) / (clock_.time[segment_ + 1] - time_);
  }
  const BitClock& clock_;
  std::size_t segment_ = 0;
  double index_ = 0.0, time_ = 0.0, rate_ = 0.0;
};

}  // namespace

double BitClock::timeAt(double u) const noexcept {
  const std::size_t s = segmentOfPhase(*this, u);
  return time[s] + (u - index[s]) * (time[s + 1] - time[s]) / (index[s + 1] - index[s]);
}

Result<BitClock> bitClock(const JitterAnalysis& crossings, bool linearFit) {
  BitClock clock;
  const auto& indices = crossings.edgeIndices;
  const auto& ideal = crossings.idealTimes;
  const std::size_t step = linearFit ? indices.size() - 1 : 1;
  const double ui = crossings.period;
  for (std::size_t i = 0; i < indices.size(); i += step) {
    // Each stretch of the clock keeps a bit period between half and twice the UI (which also
    // keeps times that round together at a long record's end from making a knot).
    const double bits = i > 0 ? static_cast<double>(indices[i] - indices[i - step]) : 0.0;
    if (i > 0 && !(ideal[i] - ideal[i - step] > 0.5 * bits * ui &&
                   ideal[i] - ideal[i - step] < 2.0 * bits * ui &&
                   std::isfinite(bits / (ideal[i] - ideal[i - step])))) {
      return Result<BitClock>::failure(
          "the recovered clock's bit period leaves half to twice the UI at crossing " +
          std::to_string(i));
    }
    clock.index.push_back(static_cast<double>(indices[i]));
    clock.time.push_back(ideal[i]);
  }
  return clock;
}

std::vector<double> centreValues(const FoldedRecord& record, const BitClock& clock) {
  const double dt = record.sampleInterval;
  const double firstTime = record.startTime + static_cast<double>(record.first) * dt;
  const double lastTime = record.startTime + static_cast<double>(record.end - 1) * dt;
  PhaseWalker walker(clock);
  const double firstPhase = walker.phaseAt(firstTime);
  std::vector<double> values;
  for (auto k = static_cast<long long>(std::floor(firstPhase));; ++k) {
    const double t = clock.timeAt(static_cast<double>(k) + 0.5);
    if (t > lastTime) {
      break;
    }
    const double position = (t - record.startTime) / dt;
    const double below = std::floor(position);
    if (below < static_cast<double>(record.first)) {
      continue;
    }
    const auto j = static_cast<std::size_t>(below);
    if (j + 1 >= record.end) {
      break;
    }
    const double a = record.samples[j];
    values.push_back(a + (position - below) * (record.samples[j + 1] - a));
  }
  return values;
}

FoldResult fold(const FoldedRecord& record, const BitClock& clock, const PreparedMask& mask,
                const FoldSettings& settings) {
  FoldResult result;
  // One UI is folded into half the time bins (timeBins is a multiple of 4); the two-UI
  // histogram is laid out from it at the end.
  const std::size_t uiBins = settings.timeBins / 2;
  std::vector<std::uint32_t> folded(uiBins * settings.levelBins, 0);
  const double range = settings.high - settings.low;
  const double levelScale = range > 0.0 ? static_cast<double>(settings.levelBins) / range : 0.0;
  const double timeScale = static_cast<double>(uiBins);
  const auto lastLevel = static_cast<long long>(settings.levelBins) - 1;
  const auto lastTime = static_cast<long long>(uiBins) - 1;
  const double inverseAmplitude = 1.0 / settings.amplitude;
  double smallest = std::numeric_limits<double>::infinity();
  // Only points within this box can enter the mask scaled by max(smallest, 1).
  PreparedMask::Box band{-smallest, smallest, -smallest, mask.empty() ? -smallest : smallest};
  PhaseWalker walker(clock);
  for (std::size_t j = record.first; j < record.end; ++j) {
    const double value = record.samples[j];
    const double u =
        walker.phaseAt(record.startTime + static_cast<double>(j) * record.sampleInterval);
    // floor(u) by a signed conversion, cheaper than std::floor without SSE4.1.
    auto whole = static_cast<long long>(u);
    whole -= static_cast<double>(whole) > u ? 1 : 0;
    const double x = u - static_cast<double>(whole);
    const long long level =
        std::clamp(static_cast<long long>((value - settings.low) * levelScale), 0LL, lastLevel);
    ++folded[static_cast<std::size_t>(level * (lastTime + 1) +
                                      std::min(lastTime, static_cast<long long>(x * timeScale)))];
    const double y = (value - settings.zeroLevel) * inverseAmplitude;
    if (band.holds(x, y)) {
      const double scale = mask.gauge(x, y, std::max(smallest, 1.0));
      if (scale < 1.0) {
        result.hits.push_back(j);
      }
      if (scale < smallest) {
        smallest = scale;
        band = mask.band(std::max(smallest, 1.0));
      }
    }
    if ((x < 0.05 || x > 0.95) && value >= settings.crossingLow && value <= settings.crossingHigh) {
      result.nearCrossing.push_back(value);
    }
  }
  EyeHistogram& histogram = result.histogram;
  histogram.timeBins = settings.timeBins;
  histogram.levelBins = settings.levelBins;
  histogram.levelLow = settings.low;
  histogram.levelHigh = settings.high;
  histogram.counts.assign(settings.timeBins * settings.levelBins, 0);
  // Phase bin b of the UI lies at b + uiBins / 2 of the two UI, and again one UI before (b in
  // the second half) or after (b in the first half).
  const std::size_t quarter = uiBins / 2;
  for (std::size_t level = 0; level < settings.levelBins; ++level) {
    const std::uint32_t* from = folded.data() + level * uiBins;
    std::uint32_t* row = histogram.counts.data() + level * settings.timeBins;
    for (std::size_t b = 0; b < uiBins; ++b) {
      row[b + quarter] += from[b];
      row[b < quarter ? b + quarter + uiBins : b - quarter] += from[b];
    }
  }
  result.samples = record.end - record.first;
  result.smallestGauge = smallest;
  return result;
}

}  // namespace scopedsp::eye
