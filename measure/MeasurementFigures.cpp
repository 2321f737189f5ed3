// The figure functions of the converter, jitter and eye rows of the measurement registry.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "detail/MeasurementRows.h"
#include "detail/OccurrenceStatistics.h"

namespace scopedsp::figures {

namespace {

// Quiet NaN stands for a level that does not exist. It compares unequal to everything, itself
// included, so test for it with std::isfinite or std::isnan, never with ==.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Order 2 is stored at index 0, so the valid orders run from 2 to harmonicCount + 1: with five
// harmonics, order 6 reads index 4 and order 7 gives null. A negative count is raised to 0 before
// the cast, which would otherwise turn it into a huge size.
const ToneLevel* harmonicOf(const ConverterMetrics& m, std::size_t order) {
  // order < 2 has to be tested first, because order - 2 is unsigned and would wrap for 0 and 1.
  if (order < 2 || order - 2 >= static_cast<std::size_t>(std::max(m.harmonicCount, 0))) {
    return nullptr;
  }
  return &m.harmonics[order - 2];
}

// value with the count, mean, min, max and stddev of the occurrences it summarises.
Result<Statistics> summary(const Result<Statistics>& over, double (*pick)(const Statistics&)) {
  return pulse::guarded<Statistics>([&] {
    if (!over) {
      return Result<Statistics>::failure(over.reason());
    }
    Statistics s;
    // Only value depends on pick; the other fields still describe the occurrences themselves. With
    // min -2 and max 3, rangeOf gives a value of 5, so value may lie outside min .. max.
    s.value = pick(*over);
    s.count = over->count;
    s.mean = over->mean;
    s.min = over->min;
    s.max = over->max;
    s.stddev = over->stddev;
    return Result<Statistics>(std::move(s));
  });
}

// One occurrence: the figure itself.
Result<Statistics> single(const Result<double>& value) {
  return pulse::guarded<Statistics>([&] {
    if (!value) {
      return Result<Statistics>::failure(value.reason());
    }
    Statistics s;
    // Mean, min and max all equal the one figure, so code that reads any of them gets a consistent
    // result with a count of 1 and no spread.
    s.value = s.mean = s.min = s.max = *value;
    s.count = 1;
    s.stddev = 0.0;
    return Result<Statistics>(std::move(s));
  });
}

// Serves as the rms figure of the jitter rows. A standard deviation is taken about the mean, so a
// constant offset in the errors does not add to it.
double stddevOf(const Statistics& s) {
  return s.stddev;
}
// The peak-to-peak figure: the distance between the extremes, whatever their signs.
double rangeOf(const Statistics& s) {
  return s.max - s.min;
}
// The largest deviation in either direction: min -7 and max 5 give 7, where max alone would miss
// the larger negative change.
double largestOf(const Statistics& s) {
  return std::max(std::abs(s.min), std::abs(s.max));
}

// member selects which double of the DualDirac to report; if there is none, its reason becomes the
// reason of the row. The argument of single is built before single enters its own guard, so the
// outer guard is needed to cover that step.
Result<Statistics> dualDiracPart(const JitterAnalysis& a, double DualDirac::*member) {
  return pulse::guarded<Statistics>([&] {
    return single(a.dualDirac ? Result<double>((*a.dualDirac).*member)
                              : Result<double>::failure(a.dualDirac.reason()));
  });
}

}  // namespace

// The converter figures share one signature so that they are interchangeable as function pointers;
// the parameters left unnamed are those a figure does not use.
double fundamentalFrequency(const ConverterMetrics& m, const ConverterTestSettings&, std::size_t) {
  return m.fundamental.frequency;
}
double fundamentalAmplitude(const ConverterMetrics& m, const ConverterTestSettings&, std::size_t) {
  return m.fundamental.amplitude;
}
double thd(const ConverterMetrics& m, const ConverterTestSettings&, std::size_t) {
  return m.thdDb;
}
double thdPercent(const ConverterMetrics& m, const ConverterTestSettings&, std::size_t) {
  return m.thdPercent;
}
// An order outside the measured harmonics gives NaN, not a failure; noHarmonicLevel makes the same
// lookup to put the cause into words.
double harmonic(const ConverterMetrics& m, const ConverterTestSettings&, std::size_t order) {
  const ToneLevel* level = harmonicOf(m, order);
  return level != nullptr ? level->levelDbc : kNone;
}
double snr(const ConverterMetrics& m, const ConverterTestSettings&, std::size_t) {
  return m.snrDb;
}
double sinad(const ConverterMetrics& m, const ConverterTestSettings&, std::size_t) {
  return m.sinadDb;
}
double sfdr(const ConverterMetrics& m, const ConverterTestSettings&, std::size_t) {
  return m.sfdrDbc;
}
double enob(const ConverterMetrics& m, const ConverterTestSettings& settings, std::size_t) {
  // Without a positive full-scale range, the plain enob is reported. A NaN range also takes that
  // branch, since the comparison is then false.
  return settings.fullScaleRange > 0.0 ? m.fullScaleEnob : m.enob;
}

// The reason functions return views of string literals, which stay valid for the whole run. A text
// assembled at run time could not be returned this way.
std::string_view notFinite(const ConverterMetrics&, std::size_t) {
  return "not finite";
}
std::string_view noHarmonicDistortion(const ConverterMetrics& m, std::size_t) {
  // Starts false when there are no harmonics, so an empty set is not reported as all shared. One
  // harmonic that is not shared is enough to select the noise floor text.
  bool allShared = m.harmonicCount > 0;
  // The loop has no bound of its own: it ends when harmonicOf returns null, just past the last
  // measured order.
  for (std::size_t order = 2; harmonicOf(m, order) != nullptr; ++order) {
    allShared = allShared && harmonicOf(m, order)->shared;
  }
  return allShared ? "every harmonic lands on the DC band, the fundamental or a lower harmonic"
                   : "the harmonics are below the noise floor";
}
std::string_view noHarmonicLevel(const ConverterMetrics& m, std::size_t order) {
  const ToneLevel* level = harmonicOf(m, order);
  // This case must come first, since level is dereferenced below.
  if (level == nullptr) {
    return "beyond the highest harmonic measured";
  }
  return level->shared ? "it lands on the DC band, the fundamental or a lower harmonic"
                       : "below the noise floor";
}
std::string_view noNoise(const ConverterMetrics&, std::size_t) {
  return "the record holds no noise";
}
std::string_view noNoiseOrDistortion(const ConverterMetrics&, std::size_t) {
  return "the record holds no noise or distortion";
}
std::string_view noOtherComponent(const ConverterMetrics&, std::size_t) {
  return "the record holds no other component";
}

Result<Statistics> tieRms(const JitterAnalysis& a, std::size_t) {
  return summary(a.tie, stddevOf);
}
Result<Statistics> tiePp(const JitterAnalysis& a, std::size_t) {
  return summary(a.tie, rangeOf);
}
Result<Statistics> periodJitterRms(const JitterAnalysis& a, std::size_t) {
  return summary(a.periodJitter, stddevOf);
}
Result<Statistics> periodJitterPp(const JitterAnalysis& a, std::size_t) {
  return summary(a.periodJitter, rangeOf);
}
Result<Statistics> cycleToCycleRms(const JitterAnalysis& a, std::size_t) {
  return summary(a.cycleToCycle, stddevOf);
}
Result<Statistics> cycleToCycleMax(const JitterAnalysis& a, std::size_t) {
  return summary(a.cycleToCycle, largestOf);
}
Result<Statistics> dutyCycleDistortion(const JitterAnalysis& a, std::size_t) {
  return single(a.dutyCycleDistortion);
}
// The first entry whose n matches decides. If that entry holds a failure, summary passes its
// reason on, which keeps a failed figure distinct from one that was not requested.
Result<Statistics> nPeriodError(const JitterAnalysis& a, std::size_t n) {
  for (const NPeriodError& entry : a.nPeriodErrors) {
    if (entry.n == n) {
      return summary(entry.error, stddevOf);
    }
  }
  // Reached when no entry has this n; for n = 7 the reason reads "the 7-period error was not asked
  // for".
  return pulse::guarded<Statistics>([n] {
    return Result<Statistics>::failure("the " + std::to_string(n) +
                                       "-period error was not asked for");
  });
}
Result<Statistics> rjRms(const JitterAnalysis& a, std::size_t) {
  return dualDiracPart(a, &DualDirac::rj);
}
Result<Statistics> djDd(const JitterAnalysis& a, std::size_t) {
  return dualDiracPart(a, &DualDirac::dj);
}
Result<Statistics> tj(const JitterAnalysis& a, std::size_t) {
  return dualDiracPart(a, &DualDirac::tj);
}

Result<Statistics> eyeHeight(const EyeAnalysis& eye) {
  return single(eye.height);
}
Result<Statistics> eyeWidth(const EyeAnalysis& eye) {
  return single(eye.timing.width);
}
Result<Statistics> eyeWidthAtBer(const EyeAnalysis& eye) {
  return single(eye.timing.widthAtBer);
}
Result<Statistics> eyeAmplitude(const EyeAnalysis& eye) {
  return single(eye.amplitude);
}
Result<Statistics> crossingPercent(const EyeAnalysis& eye) {
  return single(eye.crossingPercent);
}
Result<Statistics> maskHits(const EyeAnalysis& eye) {
  // The count becomes a double, exact up to 2^53, and is wrapped as a successful result, so zero
  // hits is a value and not a failure.
  return single(static_cast<double>(eye.maskHits));
}
Result<Statistics> maskHitRatio(const EyeAnalysis& eye) {
  return single(eye.maskHitRatio);
}
Result<Statistics> maskMargin(const EyeAnalysis& eye) {
  return single(eye.maskMargin);
}

}  // namespace scopedsp::figures
