#include "ChannelMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>

#include "MeasurementNames.h"
#include "SiFormat.h"
#include "SpectralMeasure.h"
#include "TimingMeasure.h"
#include "measure/Fundamental.h"
#include "measure/Transitions.h"

namespace scopedsp::cli {

namespace {

// Crossings marked in the picture, from the first transition on.
constexpr std::size_t kMarkedCrossings = 8;

// The measurements to report, in their order: options.only's, or the registry's.
std::vector<MeasurementName> selection(const Options& options) {
  std::vector<MeasurementName> names;
  if (options.only.empty()) {
    names.assign(std::begin(kMeasurementNames), std::end(kMeasurementNames));
    return names;
  }
  for (const std::string& wanted : options.only) {
    if (const std::optional<MeasurementName> entry = findMeasurement(wanted)) {
      names.push_back(*entry);
    }
  }
  return names;
}

bool spectral(std::string_view name) {
  for (const std::string_view spectralName : kSpectralMeasurementNames) {
    if (spectralName == name) {
      return true;
    }
  }
  return false;
}

Measurement fromStatistics(const Result<Statistics>& statistics) {
  Measurement m;
  if (!statistics) {
    m.reason = statistics.reason();
    return m;
  }
  m.value = statistics->value;
  m.count = static_cast<std::int64_t>(statistics->count);
  m.mean = statistics->mean;
  m.min = statistics->min;
  m.max = statistics->max;
  m.stddev = statistics->stddev;
  m.warnings = statistics->warnings;
  return m;
}

std::string levelLabel(const char* what, double value, std::string_view unit) {
  return std::string(what) + " " + formatSi(value, unit);
}

std::string percentLabel(double percent) {
  char text[32];
  std::snprintf(text, sizeof text, "%g %%", percent);
  return text;
}

void describeLevels(const PulseAnalysis& analysis, const ChannelSignal& signal,
                    const Options& options, ChannelOverlay& overlay) {
  const StateLevels& levels = analysis.stateLevels();
  const ReferenceValues& references = analysis.referenceValues();
  overlay.levels.push_back({levels.high, levelLabel("high", levels.high, signal.unit), false});
  overlay.levels.push_back({levels.low, levelLabel("low", levels.low, signal.unit), false});
  if (levels.amplitude > 0.0) {
    const ReferenceLevels& percent = options.pulse.levels;
    overlay.levels.push_back({references.distal, percentLabel(percent.distal), true});
    overlay.levels.push_back({references.mesial, percentLabel(percent.mesial), true});
    overlay.levels.push_back({references.proximal, percentLabel(percent.proximal), true});
  }
  for (const Transition& transition : analysis.transitions()) {
    if (overlay.crossings.size() == kMarkedCrossings) {
      break;
    }
    overlay.crossings.push_back({transition.mesialTime, references.mesial});
  }
}

// The warning frequency and period carry when the per-cycle periods disagree, or empty.
std::string cyclesDisagree(const CrossingEstimate& crossings) {
  if (!(crossings.frequency > 0.0) || !(crossings.periodSpread > kAgreeingPeriodSpread)) {
    return {};
  }
  char text[96];
  std::snprintf(text, sizeof text, "cycles disagree: periods spread %.0f %% of their mean",
                100.0 * crossings.periodSpread);
  return text;
}

// The pulse analysis warns itself where the periods disagree widely; this one speaks for a
// spread above 1 % that it leaves unsaid (the spread that keeps the crossings from leading).
std::string unsaidDisagreement(const Result<PulseAnalysis>& analysis,
                               const CrossingEstimate& crossings) {
  if (analysis) {
    for (const std::string& warning : analysis->warnings()) {
      if (warning.find("periods disagree") != std::string::npos) {
        return {};
      }
    }
  }
  return cyclesDisagree(crossings);
}

// A value that is not finite becomes none, with the reason (the name, unit, method and window
// kept).
void clearIfNotFinite(Measurement& m) {
  if (m.value && !std::isfinite(*m.value)) {
    Measurement cleared;
    cleared.name = m.name;
    cleared.unit = m.unit;
    cleared.reason = "the value is not finite";
    cleared.method = m.method;
    cleared.window = m.window;
    m = std::move(cleared);
  }
}

// The harmonic table beside THD: h2 ... h<highest> in dBc.
void appendHarmonics(std::vector<Measurement>& measurements, SpectralFigures& spectrum,
                     int highest) {
  for (int order = 2; order <= highest; ++order) {
    Measurement h = spectrum[harmonicName(order)];
    h.name = harmonicName(order);
    h.unit = "dBc";
    measurements.push_back(std::move(h));
  }
}

// delay or phase of the channel analysed against the first channel's analysis.
Measurement pairMeasurement(std::string_view name, const Result<PulseAnalysis>& reference,
                            const PulseAnalysis& analysis) {
  if (!reference) {
    Measurement m;
    m.reason = "the first channel cannot be analysed: " + reference.reason();
    return m;
  }
  return fromStatistics(measureBetween(name, *reference, analysis));
}

// Which analyses the names ask for on a channel (the pair measurements only beside a
// reference).
struct Wanted {
  bool pulse = false;
  bool spectrum = false;
};

Wanted wantedAnalyses(const std::vector<MeasurementName>& names, bool paired) {
  Wanted wanted;
  for (const MeasurementName& entry : names) {
    if (!entry.pairOnly || paired) {
      (spectral(entry.name) ? wanted.spectrum : wanted.pulse) = true;
    }
  }
  return wanted;
}

// The figure of name: from the spectrum, the channel's pulse analysis or, for delay and phase,
// the pair of it and reference (not null for them).
Measurement figureOf(const MeasurementName& entry, SpectralFigures& spectrum,
                     const AnalysedChannel& channel, const AnalysedChannel* reference) {
  const Result<PulseAnalysis>& analysis = channel.analysis;
  if (spectral(entry.name)) {
    return spectrum[std::string(entry.name)];
  }
  if (!analysis) {
    Measurement m;
    m.reason = analysis.reason();
    return m;
  }
  if (entry.pairOnly) {
    return pairMeasurement(entry.name, reference->analysis, *analysis);
  }
  return fromStatistics(analysis->measure(entry.name));
}

}  // namespace

PulseOptions pulseOptions(const Options& options) {
  return options.pulse;
}

AnalysedChannel analyseChannel(const ChannelSignal& signal, const Options& options) {
  return {&signal, PulseAnalysis::analyze({signal.samples, signal.sampleInterval, signal.startTime},
                                          options.pulse, signal.unit)};
}

std::vector<Measurement> measureChannel(const AnalysedChannel& channel,
                                        const AnalysedChannel* reference, const Options& options,
                                        const MeasureContext& context, ChannelOverlay& overlay,
                                        std::vector<std::string>& warnings) {
  const ChannelSignal& signal = *channel.signal;
  const Result<PulseAnalysis>& analysis = channel.analysis;
  const std::vector<MeasurementName> names = selection(options);
  const Wanted wanted = wantedAnalyses(names, reference != nullptr);

  if (analysis) {
    describeLevels(*analysis, signal, options, overlay);
    if (wanted.pulse) {
      warnings.insert(warnings.end(), analysis->warnings().begin(), analysis->warnings().end());
    }
  }
  // The crossings are a start for the fundamental when their periods agree; the whole choice
  // is measure/'s, made once per channel.
  const CrossingEstimate crossings = analysis ? crossingEstimate(*analysis) : CrossingEstimate{};
  const std::string disagree = unsaidDisagreement(analysis, crossings);
  SpectralFigures spectrum;
  if (wanted.spectrum) {
    spectrum = measureSpectrum(signal, options, crossings, *context.plans);
  }

  // The harmonic table follows thd_percent, or thd when thd_percent is not asked for.
  const bool listsThdPercent = std::any_of(
      names.begin(), names.end(), [](const auto& entry) { return entry.name == "thd_percent"; });
  std::vector<Measurement> measurements;
  for (const MeasurementName& entry : names) {
    if (entry.pairOnly && reference == nullptr) {
      continue;
    }
    Measurement m = figureOf(entry, spectrum, channel, reference);
    m.name = std::string(entry.name);
    m.unit = unitText(entry.unit, signal.unit);
    clearIfNotFinite(m);
    if (!disagree.empty() && (entry.name == "frequency" || entry.name == "period")) {
      m.warnings.push_back(disagree);
    }
    // A warning the channel carries already is not repeated on each measurement.
    std::erase_if(m.warnings, [&warnings](const std::string& warning) {
      return std::find(warnings.begin(), warnings.end(), warning) != warnings.end();
    });
    measurements.push_back(std::move(m));
    if (entry.name == "thd_percent" || (entry.name == "thd" && !listsThdPercent)) {
      appendHarmonics(measurements, spectrum, options.harmonics);
    }
  }
  if (options.timing.jitter || options.timing.eye) {
    for (Measurement& m : measureTiming(signal, analysis, options, overlay.timing)) {
      measurements.push_back(std::move(m));
    }
  }
  return measurements;
}

}  // namespace scopedsp::cli
