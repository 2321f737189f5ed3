// Folding a record by a recovered clock into unit intervals.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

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

namespace {

// floor(v) for |v| < 2^51 by rounding to the nearest integer (no library call without SSE4.1);
// std::floor beyond.
double floorOf(double v) noexcept {
  constexpr double kLimit = 0x1p51;
  if (!(std::abs(v) < kLimit)) {
    return std::floor(v);
  }
  const double nearest = (v + 6755399441055744.0) - 6755399441055744.0;
  return nearest > v ? nearest - 1.0 : nearest;
}

}  // namespace

std::vector<double> centreValues(const FoldedRecord& record, const BitClock& clock) {
  const double dt = record.sampleInterval;
  const double firstTime = record.startTime + static_cast<double>(record.first) * dt;
  const double lastTime = record.startTime + static_cast<double>(record.end - 1) * dt;
  PhaseWalker walker(clock);
  const double firstPhase = walker.phaseAt(firstTime);
  std::vector<double> values;
  // About one value per UI of the record (never more than its samples).
  const double ui =
      (clock.time.back() - clock.time.front()) / (clock.index.back() - clock.index.front());
  const double expected = (lastTime - firstTime) / ui + 2.0;
  if (expected > 0.0 && expected < static_cast<double>(record.end - record.first)) {
    values.reserve(static_cast<std::size_t>(expected));
  }
  // The samples 16 UI ahead are asked for early: one pair per UI, a stride the processor's
  // own prefetch does not follow, so each load would otherwise wait for memory.
  const double ahead = std::clamp(16.0 * ui / dt, 0.0, 1e6);
  const auto reach = static_cast<std::size_t>(ahead);
  // The segment of each centre, walked forward as timeAt would find it.
  std::size_t s = 0;
  for (auto k = static_cast<long long>(std::floor(firstPhase));; ++k) {
    const double u = static_cast<double>(k) + 0.5;
    while (s + 2 < clock.index.size() && clock.index[s + 1] <= u) {
      ++s;
    }
    const double t = clock.time[s] + (u - clock.index[s]) * (clock.time[s + 1] - clock.time[s]) /
                                         (clock.index[s + 1] - clock.index[s]);
    if (t > lastTime) {
      break;
    }
    const double position = (t - record.startTime) / dt;
    const double below = floorOf(position);
    if (below < static_cast<double>(record.first)) {
      continue;
    }
    const auto j = static_cast<std::size_t>(below);
    if (j + 1 >= record.end) {
      break;
    }
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(record.samples.data() + std::min(j + reach, record.end - 1));
#endif
    const double a = record.samples[j];
    values.push_back(a + (position - below) * (record.samples[j + 1] - a));
  }
  return values;
}

namespace {

// Samples a block of the fold takes at once: their phases, bins and candidates stay in the
// first-level cache while the block's steps run over them.
constexpr std::size_t kBlock = 512;
// 1.5 * 2^52: (u + kRound) - kRound is u rounded to the nearest integer for |u| < 2^51 (the
// phases stay below 2^40 unit intervals).
constexpr double kRound = 6755399441055744.0;

// The per-sample factors of the fold, computed once.
struct BinFactors {
  double low = 0.0;
  double levelScale = 0.0;  // level bins per signal unit
  double lastLevel = 0.0;   // the top level bin, as a double
  double timeScale = 0.0;   // phase bins per UI
  int lastTime = 0;         // the last phase bin of the UI
  std::size_t uiBins = 0;
};

// One block's values: phase within the UI, histogram bins, near-crossing flags and values.
struct Block {
  double x[kBlock];
  int level[kBlock];
  int time[kBlock];
  std::uint64_t near[kBlock];  // 64-bit flags: no narrowing in the vector steps
  double kept[kBlock];
  std::uint64_t maybe[kBlock];
  std::uint32_t candidates[kBlock];
};

// The phase u = index + (t - time) * rate of a clock of one segment at t = start + j * dt for
// the samples j = first .. first + count - 1.
struct LinePhase {
  double start = 0.0, dt = 1.0, index = 0.0, time = 0.0, rate = 0.0;
};
[[gnu::always_inline]] inline void linePhasesBody(const LinePhase& line, double first, int count,
                                                  double* u) {
  // i < kBlock: an int converts to double in vector registers, a size_t does not.
  for (int i = 0; i < count; ++i) {
    const double t = line.start + (first + static_cast<double>(i)) * line.dt;
    u[i] = line.index + (t - line.time) * line.rate;
  }
}

// From the phases in block.x: the phase within the UI (u - floor(u)), the histogram's level bin
// (clamped to the bins) and phase bin.
[[gnu::always_inline]] inline void binsBody(const double* values, std::size_t count,
                                            const BinFactors& f, Block& block) {
  for (std::size_t i = 0; i < count; ++i) {
    // u - floor(u), without a comparison (which would keep the loop out of vector registers):
    // d = u - round(u) is exact, and 1 is added where it is negative. (+0.0 turns a -0 phase
    // into +0, which falls in the same bins.)
    const double u = block.x[i] + 0.0;
    const double d = u - ((u + kRound) - kRound);
    const double x = d + (0.5 - std::copysign(0.5, d));
    block.x[i] = x;
    double level = (values[i] - f.low) * f.levelScale;
    level = std::min(std::max(0.0, level), f.lastLevel);  // NaN to 0 as well
    const int time = static_cast<int>(x * f.timeScale);
    block.level[i] = static_cast<int>(level);
    block.time[i] = std::min(time, f.lastTime);
  }
}

// 1 when d is negative (its sign bit), else 0: a comparison with 0 that leaves a loop in vector
// registers (a compare that can raise a floating-point exception does not).
std::uint64_t negative(double d) noexcept {
  return std::bit_cast<std::uint64_t>(d) >> 63;
}

// Whether each sample of a block is near a crossing (see nearCrossings).
[[gnu::always_inline]] inline void nearFlagsBody(const double* values, std::size_t count,
                                                 double low, double high, Block& block) {
  for (std::size_t i = 0; i < count; ++i) {
    const double x = block.x[i];
    const double v = values[i] + 0.0;
    const std::uint64_t nearX = negative(x - 0.05) | negative(0.95 - x);
    block.near[i] = nearX & ~(negative(v - low) | negative(high - v));
  }
}

// The ordinate y = (value - zeroLevel) / amplitude of the mask test.
struct MaskOrdinate {
  double zeroLevel = 0.0, inverseAmplitude = 1.0;
};

// Whether each sample of a block may lie in `band` (0 only where it cannot): outside is a
// negative difference to one of its sides, exact for finite values once -0 is made +0 (the
// band's sides: finite or infinite); a y that is not finite is kept for the exact test.
[[gnu::always_inline]] inline void bandFlagsBody(const double* values, std::size_t count,
                                                 const MaskOrdinate& o,
                                                 const PreparedMask::Box& band, Block& block) {
  const double xLow = band.xLow + 0.0, xHigh = band.xHigh + 0.0;
  const double yLow = band.yLow + 0.0, yHigh = band.yHigh + 0.0;
  constexpr std::uint64_t kExponent = 0x7ff0000000000000;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = block.x[i];
    const double y = (values[i] - o.zeroLevel) * o.inverseAmplitude + 0.0;
    const std::uint64_t outside =
        negative(x - xLow) | negative(xHigh - x) | negative(y - yLow) | negative(yHigh - y);
    const std::uint64_t finite = (std::bit_cast<std::uint64_t>(y) & kExponent) != kExponent;
    block.maybe[i] = 1 - (outside & finite);
  }
}

// The vector steps of a block, built twice: for the processor's baseline and, where the
// compiler can target it, for AVX2 (the same operations on wider registers: the same bits).
struct VectorSteps {
  void (*linePhases)(const LinePhase&, double, int, double*);
  void (*bins)(const double*, std::size_t, const BinFactors&, Block&);
  void (*nearFlags)(const double*, std::size_t, double, double, Block&);
  void (*bandFlags)(const double*, std::size_t, const MaskOrdinate&, const PreparedMask::Box&,
                    Block&);
};
void linePhasesBase(const LinePhase& line, double first, int count, double* u) {
  linePhasesBody(line, first, count, u);
}
void binsBase(const double* values, std::size_t count, const BinFactors& f, Block& block) {
  binsBody(values, count, f, block);
}
void nearFlagsBase(const double* values, std::size_t count, double low, double high, Block& block) {
  nearFlagsBody(values, count, low, high, block);
}
void bandFlagsBase(const double* values, std::size_t count, const MaskOrdinate& o,
                   const PreparedMask::Box& band, Block& block) {
  bandFlagsBody(values, count, o, band, block);
}
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) void bandFlagsAvx2(const double* values, std::size_t count,
                                                   const MaskOrdinate& o,
                                                   const PreparedMask::Box& band, Block& block) {
  bandFlagsBody(values, count, o, band, block);
}
__attribute__((target("avx2"))) void linePhasesAvx2(const LinePhase& line, double first, int count,
                                                    double* u) {
  linePhasesBody(line, first, count, u);
}
__attribute__((target("avx2"))) void binsAvx2(const double* values, std::size_t count,
                                              const BinFactors& f, Block& block) {
  binsBody(values, count, f, block);
}
__attribute__((target("avx2"))) void nearFlagsAvx2(const double* values, std::size_t count,
                                                   double low, double high, Block& block) {
  nearFlagsBody(values, count, low, high, block);
}
#endif

// The widest steps the processor runs, or the baseline ones when asked.
const VectorSteps& vectorSteps(bool baseline) noexcept {
  static const VectorSteps base{linePhasesBase, binsBase, nearFlagsBase, bandFlagsBase};
  static const VectorSteps best = [] {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
      return VectorSteps{linePhasesAvx2, binsAvx2, nearFlagsAvx2, bandFlagsAvx2};
    }
#endif
    return base;
  }();
  return baseline ? base : best;
}

// The phase of samples j .. j + count - 1 into u, by the walker (the clock's segments) or, for
// a clock of one segment, by the same expression without it.
void phases(const VectorSteps& steps, const FoldedRecord& record, const BitClock& clock,
            PhaseWalker& walker, std::size_t j, std::size_t count, double* u) {
  auto position = static_cast<double>(j);
  if (clock.index.size() == 2) {
    LinePhase line{record.startTime, record.sampleInterval, clock.index[0], clock.time[0], 0.0};
    line.rate = (clock.index[1] - line.index) / (clock.time[1] - line.time);
    steps.linePhases(line, position, static_cast<int>(count), u);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    u[i] = walker.phaseAt(record.startTime + position * record.sampleInterval);
    position += 1.0;
  }
}

// The samples near a crossing (within 0.05 UI, at a level in [crossingLow, crossingHigh]) of a
// block, appended in order. The comparisons are signs of differences, exact for finite values
// once -0 is made +0 (the band's ends have no -0 then either; a NaN end has no sample between,
// caught by the caller), and the kept values are compacted without a branch.
void nearCrossings(const VectorSteps& steps, const double* values, std::size_t count, double low,
                   double high, Block& block, std::vector<double>& out) {
  steps.nearFlags(values, count, low, high, block);
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    block.kept[n] = values[i];
    n += block.near[i];
  }
  out.insert(out.end(), block.kept, block.kept + n);
}

// The mask's state along the pass: the smallest gauge so far and the box outside which no
// sample can matter at it.
struct MaskState {
  double smallest = std::numeric_limits<double>::infinity();
  PreparedMask::Box band{-smallest, smallest, -smallest, smallest};
};

// The mask test of a block starting at record index j, in order: the gauge of each sample
// (ordinate y = (value - zeroLevel) / amplitude) in the band of the smallest gauge so far. The
// band only shrinks, so the samples that may lie in the band at the block's start are the only
// ones to test.
void maskBlock(const VectorSteps& steps, const PreparedMask& mask, const double* values,
               std::size_t j, std::size_t count, const MaskOrdinate& o, Block& block,
               MaskState& state, std::vector<std::size_t>& hits) {
  steps.bandFlags(values, count, o, state.band, block);
  std::size_t candidates = 0;
  for (std::size_t i = 0; i < count; ++i) {
    block.candidates[candidates] = static_cast<std::uint32_t>(i);
    candidates += block.maybe[i];
  }
  for (std::size_t c = 0; c < candidates; ++c) {
    const std::size_t i = block.candidates[c];
    const double x = block.x[i];
    const double y = (values[i] - o.zeroLevel) * o.inverseAmplitude;
    if (!state.band.holds(x, y)) {
      continue;
    }
    const double scale = mask.gauge(x, y, std::max(state.smallest, 1.0));
    if (scale < 1.0) {
      hits.push_back(j + i);
    }
    if (scale < state.smallest) {
      state.smallest = scale;
      state.band = mask.band(std::max(state.smallest, 1.0));
    }
  }
}

// The two-UI histogram laid out from the one-UI counts: phase bin b of the UI lies at
// b + uiBins / 2 of the two UI, and again one UI before (b in the second half) or after (b in
// the first half).
void layOut(const std::vector<std::uint32_t>& folded, const FoldSettings& settings,
            EyeHistogram& histogram) {
  const std::size_t uiBins = settings.timeBins / 2;
  histogram.timeBins = settings.timeBins;
  histogram.levelBins = settings.levelBins;
  histogram.levelLow = settings.low;
  histogram.levelHigh = settings.high;
  histogram.counts.assign(settings.timeBins * settings.levelBins, 0);
  const std::size_t quarter = uiBins / 2;
  for (std::size_t level = 0; level < settings.levelBins; ++level) {
    const std::uint32_t* from = folded.data() + level * uiBins;
    std::uint32_t* row = histogram.counts.data() + level * settings.timeBins;
    for (std::size_t b = 0; b < uiBins; ++b) {
      row[b + quarter] += from[b];
      row[b < quarter ? b + quarter + uiBins : b - quarter] += from[b];
    }
  }
}

}  // namespace

FoldResult fold(const FoldedRecord& record, const BitClock& clock, const PreparedMask& mask,
                const FoldSettings& settings) {
  FoldResult result;
  // One UI is folded into half the time bins (timeBins is a multiple of 4); the two-UI
  // histogram is laid out from it at the end.
  const std::size_t uiBins = settings.timeBins / 2;
  std::vector<std::uint32_t> folded(uiBins * settings.levelBins, 0);
  BinFactors factors;
  const double range = settings.high - settings.low;
  factors.low = settings.low;
  factors.levelScale = range > 0.0 ? static_cast<double>(settings.levelBins) / range : 0.0;
  factors.lastLevel = static_cast<double>(settings.levelBins - 1);
  factors.timeScale = static_cast<double>(uiBins);
  factors.lastTime = static_cast<int>(uiBins) - 1;
  factors.uiBins = uiBins;
  const MaskOrdinate ordinate{settings.zeroLevel, 1.0 / settings.amplitude};
  MaskState state;
  const bool crossingBand = settings.crossingLow <= settings.crossingHigh;
  PhaseWalker walker(clock);
  const VectorSteps& steps = vectorSteps(settings.baselineSteps);
  const auto block = std::make_unique<Block>();
  for (std::size_t j = record.first; j < record.end; j += kBlock) {
    const std::size_t count = std::min(kBlock, record.end - j);
    const double* values = record.samples.data() + j;
    phases(steps, record, clock, walker, j, count, block->x);
    steps.bins(values, count, factors, *block);
    for (std::size_t i = 0; i < count; ++i) {
      ++folded[static_cast<std::size_t>(block->level[i]) * uiBins +
               static_cast<std::size_t>(block->time[i])];
    }
    if (!mask.empty()) {
      maskBlock(steps, mask, values, j, count, ordinate, *block, state, result.hits);
    }
    if (crossingBand) {
      nearCrossings(steps, values, count, settings.crossingLow + 0.0, settings.crossingHigh + 0.0,
                    *block, result.nearCrossing);
    }
  }
  layOut(folded, settings, result.histogram);
  result.samples = record.end - record.first;
  result.smallestGauge = state.smallest;
  return result;
}

}  // namespace scopedsp::eye
