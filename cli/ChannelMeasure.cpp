#include "ChannelMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <iterator>
#include <map>
#include <optional>

#include "MeasurementNames.h"
#include "SiFormat.h"
#include "SpectralMeasure.h"
#include "TimingMeasure.h"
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

Result<PulseAnalysis> analyze(const ChannelSignal& signal, const Options& options) {
  return PulseAnalysis::analyze({signal.samples, signal.sampleInterval, signal.startTime},
                                pulseOptions(options), signal.unit);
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
    overlay.levels.push_back({references.distal, percentLabel(options.highPercent), true});
    overlay.levels.push_back({references.mesial, percentLabel(options.middlePercent), true});
    overlay.levels.push_back({references.proximal, percentLabel(options.lowPercent), true});
  }
  for (const Transition& transition : analysis.transitions()) {
    if (overlay.crossings.size() == kMarkedCrossings) {
      break;
    }
    overlay.crossings.push_back({transition.mesialTime, references.mesial});
  }
}

// True when the spectrum's fundamental lies within two bins (or 1 %) of frequency.
bool isFundamental(const SpectralFigures& spectrum, double frequency, const ChannelSignal& signal) {
  const auto found = spectrum.find("fundamental_frequency");
  if (found == spectrum.end() || !found->second.value) {
    return false;
  }
  const double bin = 1.0 / (static_cast<double>(signal.samples.size()) * signal.sampleInterval);
  return std::fabs(*found->second.value - frequency) <= std::fmax(2.0 * bin, 0.01 * frequency);
}

}  // namespace

PulseOptions pulseOptions(const Options& options) {
  PulseOptions pulse;
  pulse.stateLevels = options.stateLevels == StateLevelMethod::minmax
                          ? scopedsp::StateLevelMethod::minMax
                          : scopedsp::StateLevelMethod::histogramMode;
  pulse.levels = {options.lowPercent, options.middlePercent, options.highPercent};
  return pulse;
}

std::vector<Measurement> measureChannel(const ChannelSignal& signal, const ChannelSignal* reference,
                                        const Options& options, const MeasureContext& context,
                                        ChannelOverlay& overlay,
                                        std::vector<std::string>& warnings) {
  const std::vector<MeasurementName> names = selection(options);
  bool wantsPulse = false;
  bool wantsSpectrum = false;
  for (const MeasurementName& entry : names) {
    if (!entry.pairOnly || reference != nullptr) {
      (spectral(entry.name) ? wantsSpectrum : wantsPulse) = true;
    }
  }

  // The spectrum is taken at its largest component, on a thread of its own while the pulse
  // analysis runs when there are cores to spare. When the pulse analysis found a frequency that
  // the largest component is not (a record of a few periods of a pulse train puts the
  // fundamental into the spectrum's DC band and a harmonic on top), the spectrum is taken again
  // at that frequency. Both ways give the same figures.
  std::future<SpectralFigures> largest;
  SpectralPlans& plans = *context.plans;
  if (wantsSpectrum && context.spareCores) {
    largest = std::async(std::launch::async, [&signal, &options, &plans] {
      return measureSpectrum(signal, options, 0.0, plans);
    });
  }
  const Result<PulseAnalysis> analysis = analyze(signal, options);
  if (analysis) {
    describeLevels(*analysis, signal, options, overlay);
    if (wantsPulse) {
      warnings.insert(warnings.end(), analysis->warnings().begin(), analysis->warnings().end());
    }
  }
  std::optional<Result<PulseAnalysis>> referenceAnalysis;
  if (reference != nullptr && wantsPulse) {
    referenceAnalysis.emplace(analyze(*reference, options));
  }
  SpectralFigures spectrum;
  if (wantsSpectrum) {
    spectrum = largest.valid() ? largest.get() : measureSpectrum(signal, options, 0.0, plans);
    double pulseFrequency = 0.0;
    if (analysis) {
      const Result<Statistics> frequency = analysis->frequency();
      pulseFrequency = frequency && std::isfinite(frequency->value) ? frequency->value : 0.0;
    }
    if (pulseFrequency > 0.0 && !isFundamental(spectrum, pulseFrequency, signal)) {
      spectrum = measureSpectrum(signal, options, pulseFrequency, plans);
    }
  }

  std::vector<Measurement> measurements;
  for (const MeasurementName& entry : names) {
    if (entry.pairOnly && reference == nullptr) {
      continue;
    }
    Measurement m;
    if (spectral(entry.name)) {
      m = spectrum[std::string(entry.name)];
    } else if (!analysis) {
      m.reason = analysis.reason();
    } else if (entry.pairOnly) {
      if (!*referenceAnalysis) {
        m.reason = "the first channel cannot be analysed: " + referenceAnalysis->reason();
      } else {
        m = fromStatistics(measureBetween(entry.name, referenceAnalysis->value(), *analysis));
      }
    } else {
      m = fromStatistics(analysis->measure(entry.name));
    }
    m.name = std::string(entry.name);
    m.unit = unitText(entry.unit, signal.unit);
    if (m.value && !std::isfinite(*m.value)) {
      Measurement notFinite;
      notFinite.name = m.name;
      notFinite.unit = m.unit;
      notFinite.reason = "the value is not finite";
      m = std::move(notFinite);
    }
    // A warning the channel carries already is not repeated on each measurement.
    std::erase_if(m.warnings, [&warnings](const std::string& warning) {
      return std::find(warnings.begin(), warnings.end(), warning) != warnings.end();
    });
    measurements.push_back(std::move(m));
  }
  if (options.timing.jitter || options.timing.eye) {
    for (Measurement& m : measureTiming(signal, analysis, options, overlay.timing)) {
      measurements.push_back(std::move(m));
    }
  }
  return measurements;
}

}  // namespace scopedsp::cli
