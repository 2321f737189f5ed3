#include "SpectralMeasure.h"

#include <cmath>
#include <cstdio>

#include "SiFormat.h"
#include "measure/ConverterMetrics.h"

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

}  // namespace

std::string harmonicName(int order) {
  char name[16];
  std::snprintf(name, sizeof name, "h%d", order);
  return name;
}

SpectralFigures measureSpectrum(const ChannelSignal& signal, const Options& options,
                                const CrossingEstimate& crossings, SpectralPlans& plans) {
  SpectralFigures figures;
  ConverterTestSettings settings;
  if (const std::optional<WindowChoice> window = spectralWindow(options.window)) {
    settings.window = *window;
  }
  settings.highestHarmonic = options.harmonics;
  settings.fullScaleRange = options.fullScale.value_or(0.0);
  const SharedConverterPlan plan = plans.get(signal.samples.size(), settings);
  const Result<ConverterMetrics> metrics =
      *plan ? (*plan)->measure(signal.samples, signal.sampleInterval, 0.0, crossings)
            : Result<ConverterMetrics>::failure(plan->reason());
  if (!metrics) {
    for (const std::string_view name : kSpectralMeasurementNames) {
      Measurement m;
      m.reason = metrics.reason();
      m.window = options.window;
      figures.emplace(name, std::move(m));
    }
    for (int order = 2; order <= options.harmonics; ++order) {
      Measurement m;
      m.reason = metrics.reason();
      figures.emplace(harmonicName(order), std::move(m));
    }
    return figures;
  }
  const ConverterMetrics& m = *metrics;
  bool allShared = m.harmonicCount > 0;
  for (int h = 0; h < m.harmonicCount; ++h) {
    allShared = allShared && m.harmonics[static_cast<std::size_t>(h)].shared;
  }
  const char* thdReason =
      allShared ? "every harmonic lands on the DC band, the fundamental or a lower harmonic"
                : "the harmonics are below the noise floor";
  figures.emplace("fundamental_frequency", single(m.fundamental.frequency, "not finite"));
  figures.emplace("fundamental_amplitude", single(m.fundamental.amplitude, "not finite"));
  figures.emplace("thd", single(m.thdDb, thdReason));
  figures.emplace("thd_percent", single(m.thdPercent, thdReason));
  figures.emplace("snr", single(m.snrDb, "the record holds no noise"));
  figures.emplace("sinad", single(m.sinadDb, "the record holds no noise or distortion"));
  figures.emplace("sfdr", single(m.sfdrDbc, "the record holds no other component"));
  figures.emplace("enob", single(options.fullScale ? m.fullScaleEnob : m.enob,
                                 "the record holds no noise or distortion"));
  for (auto& [name, figure] : figures) {
    figure.method = methodName(m.method);
    figure.window = options.window;
    // The warnings about the harmonics are THD's; the others concern every figure but the
    // fundamental.
    for (const std::string& warning : m.warnings) {
      const bool thd = name == "thd" || name == "thd_percent";
      const bool fundamental = name.rfind("fundamental", 0) == 0;
      const bool harmonics =
          warning.rfind("noise-limited", 0) == 0 || warning.rfind("folded", 0) == 0;
      if (harmonics ? thd : !fundamental) {
        figure.warnings.push_back(warning);
      }
    }
  }
  figures["fundamental_frequency"].cycles = m.cycles;
  for (int h = 0; h < m.harmonicCount; ++h) {
    const ToneLevel& level = m.harmonics[static_cast<std::size_t>(h)];
    Measurement figure = single(level.levelDbc, level.shared ? "it lands on the DC band, the "
                                                               "fundamental or a lower harmonic"
                                                             : "below the noise floor");
    figure.method = methodName(m.method);
    figure.window = options.window;
    if (figure.value && !level.aboveFloor) {
      figure.warnings.push_back("below the noise floor: the level is uncertain");
    }
    figures.emplace(harmonicName(level.order), std::move(figure));
  }
  return figures;
}

}  // namespace scopedsp::cli
