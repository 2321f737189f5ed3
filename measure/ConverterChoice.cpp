// Converter figures: the method a record gets, the fit that refines its fundamental, and the
// figures both methods finish alike.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "detail/ConverterParts.h"
#include "detail/HarmonicProjection.h"

namespace scopedsp::detail {

namespace {

using detail::Model;
using detail::Projections;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Bins a spectrum needs, in main-lobe spans: DC, the fundamental and room for harmonics and
// noise.
constexpr std::size_t kShortestRecordInSpans = 8;
// The spectrum method's refinement: passes of the fit from the interpolated peak.
constexpr int kSpectrumPasses = 3;
// Passes the fit with the higher harmonics takes at most from the counted fit's frequency.
constexpr int kWiderPasses = 6;
// Bins either side of a start that the coarse search looks.
constexpr double kCoarseReach = 1.5;

bool isFinite(double x) {
  return std::fabs(x) <= std::numeric_limits<double>::max();
}

double decibels(double ratio) {
  return 10.0 * std::log10(ratio);
}

std::string number(const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string tooFewCycles(double cycles) {
  return "the record holds " + number("%.2g", cycles) +
         " cycles of the fundamental; at least 1 is needed";
}

// "harmonic 4 is" or "harmonics 4, 5, 6 are" for the harmonics `pick` selects, or empty.
template <class Pick>
std::string harmonicsWhere(const ConverterMetrics& m, Pick pick) {
  std::string orders;
  int count = 0;
  for (int h = 0; h < m.harmonicCount; ++h) {
    const ToneLevel& level = m.harmonics[static_cast<std::size_t>(h)];
    if (pick(level)) {
      orders += (count++ == 0 ? "" : ", ") + std::to_string(level.order);
    }
  }
  if (count == 0) {
    return {};
  }
  return "harmonic" + std::string(count == 1 ? " " : "s ") + orders + (count == 1 ? " is" : " are");
}

// The warnings about the harmonics THD counts: below the noise floor, or landing on other tones.
void harmonicWarnings(ConverterMetrics& m) {
  if (const std::string below =
          harmonicsWhere(m, [](const ToneLevel& t) { return !t.aboveFloor && !t.shared; });
      !below.empty()) {
    m.warnings.push_back("noise-limited: " + below + " below the noise floor; THD is uncertain");
  }
  if (const std::string shared = harmonicsWhere(m, [](const ToneLevel& t) { return t.shared; });
      !shared.empty()) {
    m.warnings.push_back("folded: " + shared +
                         " on the DC band, the fundamental or a lower harmonic; THD leaves "
                         "them out");
  }
}

Result<ConverterMetrics> bySpectrum(const SpectrumPlan& spectrum,
                                    const ConverterTestSettings& settings,
                                    std::span<const double> record, double sampleInterval,
                                    std::span<const double> power, double startBins) {
  const MeasurementWindow& window = spectrum.window();
  const auto half = static_cast<std::size_t>(std::ceil(window.mainLobeHalfWidth())) + 1;
  const SpectralPeak peak = peakNear(window, power, startBins, half);
  HarmonicFitOptions options;
  options.highestHarmonic = settings.highestHarmonic;
  options.mostPasses = kSpectrumPasses;
  const Result<HarmonicFit> fit = fitHarmonicsFromBins(record, sampleInterval, peak.bin, options);
  if (!fit && fit.reason().rfind("out of memory", 0) == 0) {
    return Result<ConverterMetrics>::failure(fit.reason());
  }
  RefinedFundamental fundamental{peak.bin, peak.amplitude, nullptr};
  if (fit) {
    fundamental = {fit->bins, fit->terms[0].amplitude, &*fit};
  }
  Result<ConverterMetrics> m =
      spectrumFigures(spectrum, power, fundamental, settings, sampleInterval);
  if (m && !fit) {
    m->warnings.push_back("the fit of the fundamental did not settle (" + fit.reason() +
                          "): its frequency and amplitude are the spectrum's");
  }
  return m;
}

// The harmonics the fit method fits: those counted, and beyond them every harmonic below fs/2
// up to kHighestHarmonicOrder that the record has samples for. On a record of few cycles a
// harmonic left out of the model pulls the fundamental (a square wave's seventh and higher by
// 1 % over two cycles); those beyond the ones counted are noise and spurs in the figures.
int fittedHarmonics(std::size_t n, double bins, int counted) {
  int k = counted;
  while (k < kHighestHarmonicOrder && (k + 1) * bins <= 0.5 * static_cast<double>(n) - 1.0 &&
         4 * (2 * static_cast<std::size_t>(k + 1) + 2) <= n) {
    ++k;
  }
  return k;
}

// The highest harmonic beyond the counted ones (up to fittedHarmonics) that the record holds
// above -80 dBc and above three times the noise a fitted term picks up, from one pass of
// projections at the fitted frequency; `counted` when there is none.
int significantHarmonics(std::span<const double> record, const HarmonicFit& fit, int counted) {
  const std::size_t n = record.size();
  const double bins = fit.radiansPerSample * static_cast<double>(n) / (2.0 * 3.141592653589793);
  const int most = fittedHarmonics(n, bins, counted);
  if (most <= counted) {
    return counted;
  }
  Model model;
  for (int k = counted + 1; k <= most; ++k) {
    model.orders[model.count++] = k;
  }
  Projections p;
  project(record, static_cast<long double>(fit.radiansPerSample), model, p);
  const auto nn = static_cast<double>(n);
  // The counted fit's residual variance, from its terms' power against the record's.
  double power = fit.offset * fit.offset;
  for (int k = 0; k < fit.termCount; ++k) {
    const HarmonicTerm& term = fit.terms[static_cast<std::size_t>(k)];
    power += term.fitted ? 0.5 * term.amplitude * term.amplitude : 0.0;
  }
  const double variance = std::fmax(0.0, static_cast<double>(p.squares) / nn - power);
  const double floor =
      std::fmax(1e-4 * fit.terms[0].amplitude, 3.0 * std::sqrt(4.0 * variance / nn));
  int highest = counted;
  for (int i = 0; i < model.count; ++i) {
    const double amplitude = 2.0 * static_cast<double>(std::hypot(p.c[i], p.s[i])) / nn;
    highest = amplitude > floor ? model.orders[i] : highest;
  }
  return highest;
}

Result<ConverterMetrics> byFit(const SpectrumPlan& spectrum, const ConverterTestSettings& settings,
                               std::span<const double> record, double sampleInterval,
                               double startBins, bool coarse) {
  using R = Result<ConverterMetrics>;
  const double top = 0.5 * static_cast<double>(record.size());
  double bins = startBins;
  if (!coarse) {
    const double lo = std::clamp(startBins - kCoarseReach, 0.5, top - 0.5);
    const double hi = std::clamp(startBins + kCoarseReach, lo, top - 0.5);
    const Result<CoarseTone> found = coarseTone(record, lo, hi);
    if (!found) {
      return R::failure(found.reason());
    }
    bins = found->bins;
  }
  // The harmonics counted first (cheap passes from the coarse start), then every harmonic the
  // record holds from there (a few passes more).
  HarmonicFitOptions options;
  options.highestHarmonic = settings.highestHarmonic;
  Result<HarmonicFit> fit = fitHarmonicsFromBins(record, sampleInterval, bins, options);
  if (!fit) {
    return R::failure(bins < 1.0 ? tooFewCycles(bins) : "no dominant tone: " + fit.reason());
  }
  if (fit->bins < 1.0) {
    return R::failure(tooFewCycles(fit->bins));
  }
  options.highestHarmonic = significantHarmonics(record, *fit, settings.highestHarmonic);
  options.mostPasses = kWiderPasses;
  if (options.highestHarmonic > settings.highestHarmonic) {
    // Where the record cannot tell the higher harmonics apart, the counted ones stand.
    if (Result<HarmonicFit> wider =
            fitHarmonicsFromBins(record, sampleInterval, fit->bins, options);
        wider && wider->bins >= 1.0) {
      fit = std::move(wider);
    }
  }
  return fitFigures(spectrum, record, *fit, settings, sampleInterval);
}

}  // namespace

// The largest bin within `half` of `around` (or, around 0, above the DC band), refined between
// bins by the window's response.
SpectralPeak peakNear(const MeasurementWindow& window, std::span<const double> power, double around,
                      std::size_t half) {
  std::size_t first = half + 1;
  std::size_t last = power.size() - 2;
  if (around > 0.0) {
    const auto c = static_cast<std::size_t>(std::llround(around));
    first = std::max(first, c > half ? c - half : 0);
    last = std::min(last, c + half);
  }
  std::size_t best = first;
  for (std::size_t k = first; k <= last; ++k) {
    best = power[k] > power[best] ? k : best;
  }
  const double amplitudes[] = {std::sqrt(power[best - 1]), std::sqrt(power[best]),
                               std::sqrt(power[best + 1])};
  const RefinedTone tone = refinePeak(window, amplitudes, 1);
  // The power spectrum holds A^2 / 2 for a cosine of amplitude A: the peak amplitude is sqrt(2)
  // times the root of the bin.
  return {static_cast<double>(best) - 1.0 + tone.bin, 0.0, std::sqrt(2.0) * tone.amplitude};
}

Result<ConverterMetrics> measureFrom(const SpectrumPlan& spectrum,
                                     const ConverterTestSettings& settings,
                                     std::span<const double> record, double sampleInterval,
                                     std::span<const double> power, double startBins, bool coarse) {
  using R = Result<ConverterMetrics>;
  const MeasurementWindow& window = spectrum.window();
  const double lobe = window.mainLobeHalfWidth();
  const auto half = static_cast<std::size_t>(std::ceil(lobe)) + 1;
  const double top = 0.5 * static_cast<double>(record.size());
  const bool roomy = spectrum.binCount() >= kShortestRecordInSpans * (2 * half + 1);
  // The DC band, the fundamental's band and the (adjacent) harmonics' bands must lie apart: a
  // fundamental closer to DC (or fs/2) than the window's main-lobe half-width + 2 bins, or than
  // one band's width, shares bins with them.
  const double apart = std::max(lobe + 2.0, 2.0 * static_cast<double>(half) + 1.0);
  const bool resolved = roomy && startBins >= apart && startBins <= top - apart;
  const ConverterMethod method =
      settings.method == MethodChoice::spectrum  ? ConverterMethod::spectrum
      : settings.method == MethodChoice::sineFit ? ConverterMethod::sineFit
      : resolved                                 ? ConverterMethod::spectrum
                                                 : ConverterMethod::sineFit;
  if (method == ConverterMethod::spectrum && !resolved) {
    return R::failure(
        !roomy ? "record too short for the window's main lobe: needs " +
                     std::to_string(2 * kShortestRecordInSpans * (2 * half + 1)) + " samples"
               : "the spectrum cannot resolve a fundamental " + number("%.3g", startBins) +
                     " bins from DC or fs/2 with this window: it needs " + number("%.3g", apart) +
                     " (the sine fit can)");
  }
  Result<ConverterMetrics> m =
      method == ConverterMethod::spectrum
          ? bySpectrum(spectrum, settings, record, sampleInterval, power, startBins)
          : byFit(spectrum, settings, record, sampleInterval, startBins, coarse);
  if (m) {
    m->cycles = m->fundamental.bin;
  }
  return m;
}

Result<ConverterMetrics> finishFigures(ConverterMetrics m, double noiseAndDistortion,
                                       double spurPower, const ConverterTestSettings& settings) {
  using R = Result<ConverterMetrics>;
  const double fundamentalPower = m.fundamental.power;
  if (!(fundamentalPower > noiseAndDistortion)) {
    return R::failure("no dominant tone: the largest component does not stand above the rest");
  }
  if (!(spurPower < fundamentalPower)) {
    return R::failure("no dominant tone: another component (at " + number("%.6g", m.spurFrequency) +
                      " Hz) is as large as the fundamental");
  }
  if (!isFinite(fundamentalPower) || !isFinite(m.fundamental.amplitude)) {
    return R::failure("the record's values are too large: the tone's power exceeds the doubles");
  }
  for (int h = 0; h < m.harmonicCount; ++h) {
    ToneLevel& level = m.harmonics[static_cast<std::size_t>(h)];
    level.levelDbc = level.power > 0.0 ? decibels(level.power / fundamentalPower) : kNaN;
  }
  m.thdDb = decibels(m.distortionPower / fundamentalPower);
  m.thdPercent = 100.0 * std::sqrt(m.distortionPower / fundamentalPower);
  m.snrDb = decibels(fundamentalPower / m.noisePower);
  m.sinadDb = decibels(fundamentalPower / noiseAndDistortion);
  m.sfdrDbc = decibels(fundamentalPower / spurPower);
  m.enob = (m.sinadDb - 1.76) / 6.02;
  m.fullScaleEnob =
      settings.fullScaleRange > 0.0
          ? (m.sinadDb +
             20.0 * std::log10(settings.fullScaleRange / 2.0 / m.fundamental.amplitude) - 1.76) /
                6.02
          : kNaN;
  harmonicWarnings(m);
  return m;
}

}  // namespace scopedsp::detail
