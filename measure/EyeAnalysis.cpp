// The eye analysis: crossings and recovered clock, the eye-centre figures, the fold, the mask
// figures and the timing figures from the crossings.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "detail/EyeFold.h"
#include "detail/EyeMask.h"
#include "detail/JitterMath.h"
#include "detail/OccurrenceStatistics.h"
#include "measure/Eye.h"

namespace scopedsp {

namespace {

// Gives the reason for the first unusable option, or an empty string when all pass; analyze stops
// on it before computing anything.
std::string optionProblem(const EyeOptions& options) {
  // The test is negated so that NaN, which fails each comparison, is refused along with negative
  // and infinite rates.
  if (!(options.bitRate >= 0.0 && std::isfinite(options.bitRate))) {
    return "the bit rate must be positive and finite (0 to estimate it)";
  }
  // The fold halves the time bins to get one UI and the layout halves again for its shift: 8 bins
  // give 4 per UI, moved by 2.
  if (options.timeBins == 0 || options.timeBins % 4 != 0 || options.levelBins == 0) {
    return "the eye histogram needs a multiple of 4 time bins and at least one level bin";
  }
  // The cap also keeps bin numbers within the int in which the fold stores them.
  if (options.timeBins > 100000 || options.levelBins > 100000) {
    return "the eye histogram takes at most 100000 bins each way";
  }
  if (options.bathtubPoints < 2) {
    return "the bathtub curve needs at least 2 points";
  }
  if (std::string problem = maskProblem(options.mask); !problem.empty()) {
    return "mask: " + problem;
  }
  return {};
}

// The eye-centre figures: levels, height and amplitude.
void centreFigures(const std::vector<double>& values, double mesial, EyeAnalysis& eye) {
  eye.centreValues = values.size();
  double oneSum = 0.0, zeroSum = 0.0;
  std::size_t ones = 0, zeros = 0;
  // Infinite starting values let the first value of each group replace them; the early return
  // below keeps them out of the height.
  double smallestOne = std::numeric_limits<double>::infinity();
  double largestZero = -std::numeric_limits<double>::infinity();
  for (const double v : values) {
    if (v >= mesial) {
      oneSum += v;
      ++ones;
      smallestOne = std::min(smallestOne, v);
    } else {
      zeroSum += v;
      ++zeros;
      largestZero = std::max(largestZero, v);
    }
  }
  // With one group empty its mean would be 0/0, so the dependent figures carry the reason instead.
  // The caller still folds the histogram.
  if (ones == 0 || zeros == 0) {
    const char* reason =
        ones == 0 ? "no 'one' bit at the eye centre" : "no 'zero' bit at the eye centre";
    eye.height = eye.amplitude = eye.crossingPercent = eye.maskMargin =
        Result<double>::failure(reason);
    return;
  }
  eye.oneLevel = oneSum / static_cast<double>(ones);
  eye.zeroLevel = zeroSum / static_cast<double>(zeros);
  // Height takes the worst values, amplitude the means: with mesial 0.5 and values 0.9, 1.1, 0.1
  // and -0.1, height is 0.8 and amplitude 1.0.
  eye.height = smallestOne - largestZero;
  eye.amplitude = eye.oneLevel - eye.zeroLevel;
}

// Needs at least one value. The vector is taken by value because the selection reorders it.
double median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (values.size() % 2 == 1) {
    return *middle;
  }
  // nth_element leaves nothing larger before the middle, so the largest there is the lower median:
  // 4, 1, 3, 2 gives (3 + 2) / 2 = 2.5.
  return 0.5 * (*middle + *std::max_element(values.begin(), middle));
}

// A failure returned from here loses the whole analysis; a figure that alone cannot be had stores
// its own reason in the eye, and the rest goes on.
Result<EyeAnalysis> analyze(const Record& record, const PulseAnalysis& pulse,
                            const EyeOptions& options) {
  if (const std::string problem = optionProblem(options); !problem.empty()) {
    return Result<EyeAnalysis>::failure(problem);
  }
  JitterOptions jitterOptions;
  // Rising and falling transitions both bound bits, so both feed the clock.
  jitterOptions.edges = EdgeSelection::both;
  jitterOptions.clock = options.clock;
  jitterOptions.bitRate = options.bitRate;
  jitterOptions.ber = options.ber;
  jitterOptions.minimumTailEdges = options.minimumTailEdges;
  jitterOptions.tailFraction = options.tailFraction;
  jitterOptions.nPeriods.clear();
  jitterOptions.spectrum = false;
  auto crossings = analyzeJitter(pulse, jitterOptions);
  if (!crossings) {
    return Result<EyeAnalysis>::failure(crossings.reason());
  }
  EyeAnalysis eye;
  eye.crossings = std::move(*crossings);
  eye.unitInterval = eye.crossings.period;
  eye.bitRate = 1.0 / eye.unitInterval;
  eye.timing = eyeTiming(eye.crossings, options.bathtubPoints);
  const double recordSpan =
      static_cast<double>(pulse.endSample() - pulse.firstSample()) * record.sampleInterval;
  // Negation also catches a NaN period or span. The bound keeps phases far below 2^51, where the
  // fold's rounding by adding a large constant stops working.
  if (!(eye.unitInterval > 0.0) || !(recordSpan / eye.unitInterval < 0x1p40)) {
    return Result<EyeAnalysis>::failure("the record spans more than 2^40 unit intervals");
  }
  // A linear fit needs just the first and last crossing as knots, one straight segment; other
  // clocks get a knot at each crossing.
  auto clock = eye::bitClock(eye.crossings, options.clock.kind == ClockModel::Kind::linearFit);
  if (!clock) {
    return Result<EyeAnalysis>::failure(clock.reason());
  }
  const eye::FoldedRecord folded{record.samples, pulse.firstSample(), pulse.endSample(),
                                 record.startTime, record.sampleInterval};
  // Must run before the fold, whose mask ordinate and crossing band are built from the zero level
  // and amplitude found here.
  centreFigures(eye::centreValues(folded, *clock), pulse.referenceValues().mesial, eye);
  const bool levels = eye.amplitude.ok() && *eye.amplitude > 0.0;
  // Applies only when an amplitude exists, so the more specific missing-bit reason from
  // centreFigures is not overwritten.
  if (eye.amplitude.ok() && !levels) {
    eye.crossingPercent = eye.maskMargin =
        Result<double>::failure("the eye is closed: mean 'one' not above mean 'zero'");
  }
  eye::FoldSettings settings;
  settings.timeBins = options.timeBins;
  settings.levelBins = options.levelBins;
  settings.low = pulse.minimum()->value;
  settings.high = pulse.maximum()->value;
  settings.zeroLevel = eye.zeroLevel;
  // The fold divides by the amplitude, so 1.0 stands in when there are no usable levels; mask and
  // crossing results are then not used.
  settings.amplitude = levels ? *eye.amplitude : 1.0;
  // The middle half of the amplitude keeps settled bits out of the crossing level: zero level 0.2
  // and amplitude 1.0 accept 0.45 to 0.95.
  settings.crossingLow = eye.zeroLevel + 0.25 * settings.amplitude;
  settings.crossingHigh = eye.zeroLevel + 0.75 * settings.amplitude;
  // Without levels the mask has no scale, and an empty one makes the fold skip the test, leaving
  // zero hits.
  const eye::PreparedMask mask(levels ? std::span<const MaskPolygon>(options.mask)
                                      : std::span<const MaskPolygon>());
  eye::FoldResult result = eye::fold(folded, *clock, mask, settings);
  eye.histogram = std::move(result.histogram);
  eye.samplesFolded = result.samples;
  // Counted before the hits are moved out below.
  eye.maskHits = result.hits.size();
  eye.maskHitRatio = static_cast<double>(eye.maskHits) /
                     static_cast<double>(std::max<std::size_t>(1, result.samples));
  eye.hitSamples = std::move(result.hits);
  if (levels) {
    if (options.mask.empty()) {
      eye.maskMargin = Result<double>::failure("the mask has no polygon");
    } else {
      // Gauge 1 is the limit below which a sample counts as a hit, so 1.25 gives a margin of 25 %
      // and 0.8 gives -20 %.
      eye.maskMargin = (result.smallestGauge - 1.0) * 100.0;
    }
    if (result.nearCrossing.empty()) {
      eye.crossingPercent = Result<double>::failure("no sample near a crossing");
    } else {
      // The median resists stray samples in the band: a median of 0.7 over zero level 0.2 with
      // amplitude 1.0 gives 50 %.
      eye.crossingPercent =
          (median(std::move(result.nearCrossing)) - eye.zeroLevel) / *eye.amplitude * 100.0;
    }
  }
  return eye;
}

}  // namespace

// Uses the crossings alone, no samples, so it works without a fold.
EyeTiming eyeTiming(const JitterAnalysis& crossings, std::size_t bathtubPoints) {
  EyeTiming timing;
  timing.unitInterval = crossings.period;
  if (!crossings.tiePp) {
    timing.width = timing.widthAtBer = Result<double>::failure(crossings.tiePp.reason());
    return timing;
  }
  // Not clamped: a peak-to-peak error of 15 in a period of 100 leaves 85, and one beyond the
  // period gives a negative width.
  timing.width = crossings.period - *crossings.tiePp;
  // The plain width stays valid here; only the figures extrapolated from the dual-Dirac model
  // fail.
  if (!crossings.dualDirac) {
    timing.widthAtBer = Result<double>::failure(crossings.dualDirac.reason());
    timing.bathtub = Result<std::vector<BathtubPoint>>::failure(crossings.dualDirac.reason());
    return timing;
  }
  timing.widthAtBer = crossings.period - crossings.dualDirac->tj;
  std::vector<BathtubPoint> curve;
  // At least two points keep the divisor below nonzero for direct callers too; 5 points give x =
  // 0, 0.25, 0.5, 0.75 and 1.
  const std::size_t points = std::max<std::size_t>(2, bathtubPoints);
  for (std::size_t i = 0; i < points; ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(points - 1);
    curve.push_back({x, jitter::bathtubBer(*crossings.dualDirac, crossings.period, x)});
  }
  timing.bathtub = std::move(curve);
  return timing;
}

// The pulse analysis must come from this same record, since its sample range indexes the record's
// samples.
Result<EyeAnalysis> analyzeEye(const Record& record, const PulseAnalysis& pulse,
                               const EyeOptions& options) {
  return pulse::guarded<EyeAnalysis>([&] { return analyze(record, pulse, options); });
}

Result<EyeAnalysis> analyzeEye(const Record& record, const EyeOptions& options,
                               const PulseOptions& pulseOptions) {
  // A failed pulse analysis passes its reason on unchanged.
  auto pulse = PulseAnalysis::analyze(record, pulseOptions);
  if (!pulse) {
    return Result<EyeAnalysis>::failure(pulse.reason());
  }
  return analyzeEye(record, *pulse, options);
}

}  // namespace scopedsp
