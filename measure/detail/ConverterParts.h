// The two methods of the converter figures and what they share (measure/ConverterMetrics.h).
#pragma once

#include <span>

#include "dsp/Result.h"
#include "dsp/Spectra.h"
#include "measure/ConverterMetrics.h"
#include "measure/HarmonicFit.h"

namespace scopedsp::detail {

// The fundamental as refined: bins of the record, the fit's amplitude, and the fit itself.
struct RefinedFundamental {
  double bins = 0.0;
  double amplitude = 0.0;
  const HarmonicFit* fit = nullptr;  // null when the fit did not settle (spectrum method only)
};

// The largest bin within `half` bins of `around` (or, for around 0, above the DC band of half
// bins), refined between bins by the window's response; its amplitude in peak units.
SpectralPeak peakNear(const MeasurementWindow& window, std::span<const double> power, double around,
                      std::size_t half);

// The method, the refinement and the figures from a start at startBins (found by the coarse
// search when `coarse`); power is the record's spectrum under spectrum.window().
Result<ConverterMetrics> measureFrom(const SpectrumPlan& spectrum,
                                     const ConverterTestSettings& settings,
                                     std::span<const double> record, double sampleInterval,
                                     std::span<const double> power, double startBins, bool coarse);

// Spectrum method: bands of `power` (the record's spectrum under spectrum.window()).
Result<ConverterMetrics> spectrumFigures(const SpectrumPlan& spectrum,
                                         std::span<const double> power,
                                         const RefinedFundamental& fundamental,
                                         const ConverterTestSettings& settings,
                                         double sampleInterval);

// Fit method: the fitted terms and what they leave.
Result<ConverterMetrics> fitFigures(const SpectrumPlan& spectrum, std::span<const double> record,
                                    const HarmonicFit& fit, const ConverterTestSettings& settings,
                                    double sampleInterval);

// From the fundamental's and the harmonics' powers, the noise power and the power of noise and
// distortion together: THD, SNR, SINAD, SFDR (against spurPower unless a harmonic is larger),
// ENOB, the harmonics' levels and the noise-limited warning. Fails without a dominant tone.
Result<ConverterMetrics> finishFigures(ConverterMetrics m, double noiseAndDistortion,
                                       double spurPower, const ConverterTestSettings& settings);

}  // namespace scopedsp::detail
