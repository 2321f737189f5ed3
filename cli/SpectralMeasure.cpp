/*
 * Measures one channel's spectrum and files each figure under its name. The options become
 * converter settings, the shared cache supplies a plan for that record length, and the plan
 * measures the samples. Success and failure both fill in the same set of names, so a caller finds
 * either a value or a reason under each.
 */
#include "SpectralMeasure.h"

#include <cmath>

#include "SiFormat.h"
#include "measure/ConverterMetrics.h"

namespace scopedsp::cli {

namespace {

// Wraps a record-wide figure as a single occurrence: mean, min and max equal the value and the
// deviation is 0. A non-finite figure keeps count 0 and empty statistics, and carries only the
// reason.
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

SpectralFigures measureSpectrum(const ChannelSignal& signal, const Options& options,
                                double fundamentalHint, SpectralPlans& plans) {
  SpectralFigures figures;
  ConverterTestSettings settings;
  // An unknown name leaves the window the settings start with.
  if (const std::optional<WindowChoice> window = spectralWindow(options.window)) {
    settings.window = *window;
  }
  settings.highestHarmonic = options.harmonics;
  settings.fullScaleRange = options.fullScale.value_or(0.0);
  // Holding the shared pointer keeps the plan alive during the measurement, even if the cache
  // drops its entry meanwhile.
  const SharedConverterPlan plan = plans.get(signal.samples.size(), settings);
  const Result<ConverterMetrics> metrics =
      *plan ? (*plan)->measure(signal.samples, signal.sampleInterval, fundamentalHint)
            : Result<ConverterMetrics>::failure(plan->reason());
  // A plan that could not be made was turned into failed metrics above, so both kinds of failure
  // end here. With a hint of 1000 the reason begins "at the measured frequency of 1.000 kHz: ".
  if (!metrics) {
    // Say where the fundamental was sought when it came from the pulse analysis.
    const std::string reason = fundamentalHint > 0.0
                                   ? "at the measured frequency of " +
                                         formatSi(fundamentalHint, "Hz") + ": " + metrics.reason()
                                   : metrics.reason();
    for (const std::string_view name : kSpectralMeasurementNames) {
      Measurement m;
      m.reason = reason;
      figures.emplace(name, std::move(m));
    }
    return figures;
  }
  const ConverterMetrics& m = *metrics;
  figures.emplace("fundamental_frequency", single(m.fundamental.frequency, "not finite"));
  figures.emplace("fundamental_amplitude", single(m.fundamental.amplitude, "not finite"));
  figures.emplace("thd", single(m.thdDb, "the harmonics hold no power"));
  figures.emplace("thd_percent", single(m.thdPercent, "the harmonics hold no power"));
  figures.emplace("snr", single(m.snrDb, "the record holds no noise"));
  figures.emplace("sinad", single(m.sinadDb, "the record holds no noise or distortion"));
  figures.emplace("sfdr", single(m.sfdrDbc, "the record holds no other component"));
  // The full-scale figure is used only when a range was given; otherwise the settings hold 0.0 as
  // the range.
  if (options.fullScale) {
    figures.emplace("enob", single(m.fullScaleEnob, "the record holds no noise or distortion"));
  } else {
    figures.emplace("enob", single(m.enob, "the record holds no noise or distortion"));
  }
  return figures;
}

}  // namespace scopedsp::cli
