/*
 * Turns one channel's samples into named converter figures. measureSpectrum fetches the plan for
 * the record length and settings, runs it once, and then applies each registry row's own functions
 * to the shared metrics, so the figures describe the same measurement. When the plan or the
 * measurement fails, each row still appears, with the failure's reason in place of a value.
 */
#include "SpectralMeasure.h"

#include <cmath>
#include <variant>
#include <vector>

#include "SiFormat.h"
#include "measure/ConverterMetrics.h"
#include "measure/MeasurementRegistry.h"

namespace scopedsp::cli {

namespace {

Measurement single(double value, std::string_view whenNotFinite) {
  Measurement m;
  if (!std::isfinite(value)) {
    m.reason = std::string(whenNotFinite);
    return m;
  }
  m.value = value;
  m.count = 1;
  m.mean = value;
  m.min = value;
  m.max = value;
  m.stddev = 0.0;
  return m;
}

// The converter rows of the registry, each family expanded to its names up to harmonics: the
// entry, the name and the family's N (0 for a plain row).
struct ConverterRow {
  // Points at the registry's own entry, which must outlive the row.
  const MeasurementEntry* entry;
  std::string name;
  std::size_t number;
};

std::vector<ConverterRow> converterRows(int harmonics) {
  std::vector<ConverterRow> rows;
  for (const MeasurementEntry& entry : measurements()) {
    if (entry.family != Family::converter) {
      continue;
    }
    if (!entry.isPattern()) {
      rows.push_back({&entry, std::string(entry.name), 0});
      continue;
    }
    // With harmonics = 5 a pattern row becomes four rows, N = 2 to 5; below 2 it adds none.
    for (int order = 2; order <= harmonics; ++order) {
      const auto n = static_cast<std::size_t>(order);
      rows.push_back({&entry, patternName(entry, n), n});
    }
  }
  return rows;
}

// The warnings of the metrics that concern a figure: those about the harmonics are THD's, the
// others concern every figure but the fundamental and the harmonics' own levels.
void addWarnings(const ConverterMetrics& m, const std::string& name, Measurement& figure) {
  for (const std::string& warning : m.warnings) {
    const bool thd = name == "thd" || name == "thd_percent";
    // rfind with position 0 can match only at the start, so these are prefix tests: rewording the
    // beginning of a warning changes which figures receive it.
    const bool fundamental = name.rfind("fundamental", 0) == 0;
    const bool harmonics =
        warning.rfind("noise-limited", 0) == 0 || warning.rfind("folded", 0) == 0;
    if (harmonics ? thd : !fundamental) {
      figure.warnings.push_back(warning);
    }
  }
}

}  // namespace

// The entry found under "h2" serves as the pattern for whichever order is asked; without it the
// name is empty.
std::string harmonicName(int order) {
  const MeasurementEntry* family = findMeasurement("h2");
  return family != nullptr ? patternName(*family, static_cast<std::size_t>(order)) : std::string();
}

SpectralFigures measureSpectrum(const ChannelSignal& signal, const Options& options,
                                const CrossingEstimate& crossings, SpectralPlans& plans) {
  SpectralFigures figures;
  const ConverterTestSettings settings = converterSettings(options);
  // Holding this shared pointer keeps the analysis alive even if the cache forgets it during the
  // measurement.
  const SharedConverterPlan plan = plans.get(signal.samples.size(), settings);
  const Result<ConverterMetrics> metrics =
      *plan ? (*plan)->measure(signal.samples, signal.sampleInterval, 0.0, crossings)
            : Result<ConverterMetrics>::failure(plan->reason());
  const std::vector<ConverterRow> rows = converterRows(options.harmonics);
  for (const ConverterRow& row : rows) {
    Measurement figure;
    if (!metrics) {
      figure.reason = metrics.reason();
      if (!row.entry->isPattern()) {
        figure.window = options.window;
      }
      figures.emplace(row.name, std::move(figure));
      continue;
    }
    const ConverterMetrics& m = *metrics;
    const ConverterFigure& compute = std::get<ConverterFigure>(row.entry->compute);
    // whyNone runs for each figure, even one with a value; single uses its text only when the
    // value is not finite.
    figure = single(compute.value(m, settings, row.number), compute.whyNone(m, row.number));
    figure.method = methodName(m.method);
    figure.window = options.window;
    if (!row.entry->isPattern()) {
      addWarnings(m, row.name, figure);
    } else if (figure.value && !m.harmonics[row.number - 2].aboveFloor) {
      // The metrics' harmonics start at order 2, so h3 reads element 1.
      figure.warnings.push_back("below the noise floor: the level is uncertain");
    }
    figures.emplace(row.name, std::move(figure));
  }
  if (metrics) {
    // The cycle count goes on this figure alone; operator[] would add an empty figure if no row
    // had that name.
    figures["fundamental_frequency"].cycles = metrics->cycles;
  }
  return figures;
}

}  // namespace scopedsp::cli
