#include "ChannelMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <variant>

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

// One row to report: its registry entry, its name and its family's N (0 for a plain row).
struct Selected {
  const MeasurementEntry* entry;
  std::string name;
  std::size_t number;
};

bool spectral(const Selected& row) {
  return row.entry->family == Family::converter;
}
bool pairOnly(const Selected& row) {
  return row.entry->family == Family::pair;
}
// The jitter and eye rows are measureTiming's (--jitter, --eye).
bool timing(const MeasurementEntry& entry) {
  return entry.family == Family::jitter || entry.family == Family::eye;
}

// harmonics's h2 ... hN, the harmonic table.
void appendHarmonics(const MeasurementEntry& family, int harmonics, std::vector<Selected>& rows) {
  for (int order = 2; order <= harmonics; ++order) {
    const auto n = static_cast<std::size_t>(order);
    rows.push_back({&family, patternName(family, n), n});
  }
}

// The measurements to report, in their order: options.only's, or the registry's. Without a
// harmonic named in options.only, the harmonic table follows thd_percent, or thd when
// thd_percent is not asked for.
std::vector<Selected> selection(const Options& options) {
  std::vector<Selected> rows;
  if (options.only.empty()) {
    for (const MeasurementEntry& entry : kMeasurementNames) {
      if (timing(entry)) {
        continue;
      }
      if (entry.isPattern()) {
        appendHarmonics(entry, options.harmonics, rows);
      } else {
        rows.push_back({&entry, std::string(entry.name), 0});
      }
    }
    return rows;
  }
  const MeasurementEntry* harmonicTable = nullptr;
  for (const std::string& wanted : options.only) {
    const MeasurementEntry* entry = findMeasurement(wanted);
    if (entry == nullptr || timing(*entry)) {
      continue;
    }
    if (entry->isPattern()) {
      harmonicTable = entry;
    }
    rows.push_back({entry, wanted, patternNumber(*entry, wanted)});
  }
  if (harmonicTable != nullptr) {
    return rows;
  }
  const auto named = [&rows](std::string_view name) {
    return std::find_if(rows.begin(), rows.end(),
                        [name](const Selected& row) { return row.name == name; });
  };
  auto after = named("thd_percent");
  if (after == rows.end()) {
    after = named("thd");
  }
  const MeasurementEntry* family = findMeasurement("h2");
  if (after != rows.end() && family != nullptr) {
    std::vector<Selected> table;
    appendHarmonics(*family, options.harmonics, table);
    rows.insert(after + 1, table.begin(), table.end());
  }
  return rows;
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

// What a row is measured from: the channel's analysis, the first channel's (for the pair rows;
// null on the first channel) and the channel's converter figures.
struct RowSources {
  const Result<PulseAnalysis>& analysis;
  const AnalysedChannel* reference;
  SpectralFigures& spectrum;
};

// The figures of row (without its name and unit), or the reason it has none.
Measurement measureRow(const Selected& row, const RowSources& from) {
  Measurement m;
  if (spectral(row)) {
    m = from.spectrum[row.name];
  } else if (!from.analysis) {
    m.reason = from.analysis.reason();
  } else if (pairOnly(row)) {
    const Result<PulseAnalysis>& reference = from.reference->analysis;
    if (!reference) {
      m.reason = "the first channel cannot be analysed: " + reference.reason();
    } else {
      const PairFunction between = std::get<PairFunction>(row.entry->compute);
      m = fromStatistics(between(*reference, *from.analysis));
    }
  } else {
    m = fromStatistics(((*from.analysis).*std::get<PulseAccessor>(row.entry->compute))());
  }
  return m;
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

// Which analyses the rows ask for on a channel (the pair rows only beside a reference).
struct Wanted {
  bool pulse = false;
  bool spectrum = false;
};

Wanted wantedAnalyses(const std::vector<Selected>& rows, bool paired) {
  Wanted wanted;
  for (const Selected& row : rows) {
    if (!pairOnly(row) || paired) {
      (spectral(row) ? wanted.spectrum : wanted.pulse) = true;
    }
  }
  return wanted;
}

std::string levelLabel(const char* what, double value, std::string_view unit) {
  return std::string(what) + " " + formatSi(value, unit);
}

// %g drops trailing zeros: 10.0 becomes "10 %" and 12.5 becomes "12.5 %". Its six significant
// digits keep the text well within the buffer.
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
  const std::vector<Selected> rows = selection(options);
  const Wanted wanted = wantedAnalyses(rows, reference != nullptr);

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

  std::vector<Measurement> measurements;
  for (const Selected& row : rows) {
    if (pairOnly(row) && reference == nullptr) {
      continue;
    }
    Measurement m = measureRow(row, {analysis, reference, spectrum});
    m.name = row.name;
    m.unit = unitText(row.entry->unit, signal.unit);
    clearIfNotFinite(m);
    if (!disagree.empty() && (row.name == "frequency" || row.name == "period")) {
      m.warnings.push_back(disagree);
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
