// Converter-test figures: the decision. Where the fundamental starts (measure/Fundamental.h),
// which method takes the figures, the fit that refines the fundamental, and the figures both
// methods finish alike.
#include "measure/ConverterMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "detail/ConverterParts.h"
#include "internal/ArrayMemory.h"

namespace scopedsp {

namespace {

// The fit's own minimum in measure() is also 16 at a highest harmonic of 1, and grows from there.
constexpr std::size_t kShortestRecord = 16;

// A NaN fails the comparison and an infinity exceeds the largest double, so both give false.
bool isFinite(double x) {
  return std::fabs(x) <= std::numeric_limits<double>::max();
}

// A starting frequency in bins (cycles per record), not yet refined; measure() hands both fields
// on to measureFrom.
struct Start {
  double bins = 0.0;
  bool coarse = false;  // found by the coarse search (a good start for the fit already)
};

// Where the fundamental starts, in bins: the frequency given, the crossings' when their periods
// agree, or the larger of the largest component above the DC band and the best sine below it.
Result<Start> startOf(std::span<const double> record, std::span<const double> power,
                      const MeasurementWindow& window, double givenBins, double crossingBins) {
  const double top = 0.5 * static_cast<double>(record.size());
  // A given frequency wins outright: neither the crossings nor the spectrum are consulted.
  if (givenBins > 0.0) {
    return Start{givenBins, false};
  }
  // Half a bin is kept clear of DC and of n/2. The 0 that measure() passes when the periods
  // disagree fails this test too, and the search goes on to the spectrum.
  if (crossingBins >= 0.5 && crossingBins <= top - 0.5) {
    return Start{crossingBins, false};
  }
  const auto half = static_cast<std::size_t>(std::ceil(window.mainLobeHalfWidth())) + 1;
  // The low range reaches past the DC band, so the two searches overlap: a half-width of 4 gives
  // half = 5 and lowTop = 7, unless n/2 - 0.5 is smaller.
  const double lowTop = std::min(window.mainLobeHalfWidth() + 3.0, top - 0.5);
  // The zero amplitude stands when the spectrum is too short to search above DC; the coarse tone
  // then wins the comparison at the end.
  SpectralPeak above{0.0, 0.0, 0.0};
  bool lowContent = true;
  if (power.size() >= half + 3) {
    above = detail::peakNear(window, power, 0.0, half);
    lowContent = false;
    const auto lowBins = static_cast<std::size_t>(lowTop);
    // Bin 0 is skipped, so the offset's own bin does not count as low content. One bin stronger
    // than the peak's nearest bin is enough to call for the coarse search.
    for (std::size_t k = 1; k <= lowBins && k < power.size(); ++k) {
      lowContent =
          lowContent || power[k] > power[static_cast<std::size_t>(std::llround(above.bin))];
    }
  }
  // With nothing stronger near DC, the sine search over the record is spared.
  if (!lowContent) {
    return Start{above.bin, false};
  }
  const Result<CoarseTone> low = coarseTone(record, 0.5, lowTop);
  if (!low) {
    return Result<Start>::failure(low.reason());
  }
  // Amplitudes decide, and a tie goes to the low tone.
  return low->amplitude >= above.amplitude ? Start{low->bins, true} : Start{above.bin, false};
}

}  // namespace

const char* methodName(ConverterMethod method) noexcept {
  return method == ConverterMethod::spectrum ? "spectrum" : "sine fit";
}

// Returns nullptr when the settings are usable, otherwise a string literal the caller must not
// free.
const char* converterSettingsProblem(const ConverterTestSettings& settings) noexcept {
  static_assert(kHighestHarmonicOrder == 50, "the message below states the highest order");
  if (settings.highestHarmonic < 1 || settings.highestHarmonic > kHighestHarmonicOrder) {
    return "the highest harmonic must lie in 1 ... 50";
  }
  // Written as a negated condition so that a NaN is refused as well.
  if (!(settings.fullScaleRange >= 0.0 && isFinite(settings.fullScaleRange))) {
    return "the full-scale range must be 0 (not known) or positive and finite";
  }
  if (!(settings.fundamentalFrequency >= 0.0 && isFinite(settings.fundamentalFrequency))) {
    return "the fundamental frequency must be 0 (the largest tone) or positive";
  }
  return nullptr;
}

// The settings are checked before the plan is built. The plan fits this length only, and measure()
// refuses records of another.
Result<ConverterAnalysis> ConverterAnalysis::create(std::size_t length,
                                                    const ConverterTestSettings& settings) {
  using R = Result<ConverterAnalysis>;
  if (const char* problem = converterSettingsProblem(settings)) {
    return R::failure(problem);
  }
  Result<SpectrumPlan> spectrum =
      SpectrumPlan::create(length, settings.window, settings.planThreads);
  if (!spectrum) {
    return R::failure(spectrum.reason());
  }
  return ConverterAnalysis(std::move(*spectrum), settings);
}

Result<ConverterMetrics> ConverterAnalysis::measure(std::span<const double> record,
                                                    double sampleInterval) const {
  return measure(record, sampleInterval, settings_.fundamentalFrequency);
}

// The frequency passed here replaces the one in the settings for choosing the start; 0 leaves the
// choice to the crossings or the spectrum.
Result<ConverterMetrics> ConverterAnalysis::measure(std::span<const double> record,
                                                    double sampleInterval,
                                                    double fundamentalFrequency,
                                                    const CrossingEstimate& crossings) const {
  using R = Result<ConverterMetrics>;
  if (!(fundamentalFrequency >= 0.0 && isFinite(fundamentalFrequency))) {
    return R::failure("the fundamental frequency must be 0 (the largest tone) or positive");
  }
  const std::size_t n = length();
  if (record.size() != n) {
    return R::failure("the record's length differs from the plan's");
  }
  if (!(sampleInterval > 0.0 && isFinite(sampleInterval))) {
    return R::failure("the sample interval must be positive and finite");
  }
  // Four samples for each unknown of the fit: the offset, the frequency and two per harmonic. A
  // highest harmonic of 10 has 22 unknowns and needs 88 samples.
  const std::size_t fitShortest = 4 * (2 * static_cast<std::size_t>(settings_.highestHarmonic) + 2);
  if (n < std::max(kShortestRecord, fitShortest)) {
    return R::failure("record too short for the fundamental and its harmonics: needs " +
                      std::to_string(std::max(kShortestRecord, fitShortest)) + " samples");
  }
  // One NaN would spread through the transform to the whole spectrum, where comparisons between
  // bins no longer find a peak.
  for (const double x : record) {
    if (!std::isfinite(x)) {
      return R::failure("the record holds a sample that is not finite");
    }
  }
  const std::size_t bins = spectrum_.binCount();
  ScratchArray<double> powerMemory(static_cast<std::int64_t>(bins));
  if (!powerMemory) {
    return R::failure("out of memory for the spectrum");
  }
  // Computed once, then used both to find the start and by measureFrom.
  const std::span<double> power{powerMemory.get(), bins};
  if (Result<std::span<double>> computed = spectrum_.power(record, power); !computed) {
    return R::failure(computed.reason());
  }
  const double binWidth = 1.0 / (static_cast<double>(n) * sampleInterval);
  // With 1000 samples at 1 ms a bin is 1 Hz wide, so 50 Hz becomes 50 bins and the limit is 500;
  // exactly fs/2 still passes.
  const double givenBins = fundamentalFrequency / binWidth;
  const double top = 0.5 * static_cast<double>(n);
  if (givenBins > top) {
    return R::failure("the fundamental frequency given lies beyond fs/2");
  }
  const double crossingBins = periodsAgree(crossings) ? crossings.frequency / binWidth : 0.0;
  const Result<Start> start = startOf(record, power, spectrum_.window(), givenBins, crossingBins);
  if (!start) {
    return R::failure(start.reason());
  }
  return detail::measureFrom(spectrum_, settings_, record, sampleInterval, power, start->bins,
                             start->coarse);
}

// Builds a plan for this one record; for many records of equal length, keep a ConverterAnalysis
// and call its measure() instead.
Result<ConverterMetrics> measureConverter(std::span<const double> record, double sampleInterval,
                                          const ConverterTestSettings& settings) {
  Result<ConverterAnalysis> analysis = ConverterAnalysis::create(record.size(), settings);
  if (!analysis) {
    return Result<ConverterMetrics>::failure(analysis.reason());
  }
  return analysis->measure(record, sampleInterval);
}

}  // namespace scopedsp
