// Converter figures by the harmonic fit: the fitted harmonics less the noise a fitted term
// picks up (2 s^2 / n of power for residual variance s^2), the noise from the residual after
// every term, and the largest component of the residual's spectrum for SFDR.
#include <cmath>
#include <cstdint>

#include "detail/ConverterParts.h"
#include "internal/ArrayMemory.h"

namespace scopedsp::detail {

Result<ConverterMetrics> fitFigures(const SpectrumPlan& spectrum, std::span<const double> record,
                                    const HarmonicFit& fit, const ConverterTestSettings& settings,
                                    double sampleInterval) {
  using R = Result<ConverterMetrics>;
  const std::size_t n = record.size();
  const std::size_t bins = spectrum.binCount();
  ScratchArray<double> residualMemory(static_cast<std::int64_t>(n));
  ScratchArray<double> powerMemory(static_cast<std::int64_t>(bins));
  if (!residualMemory || !powerMemory) {
    return R::failure("out of memory for the residual");
  }
  const std::span<double> residual{residualMemory.get(), n};
  const Result<FitResiduals> left = fitResiduals(record, sampleInterval, fit, residual);
  if (!left) {
    return R::failure(left.reason());
  }
  const auto nn = static_cast<double>(n);
  const double binWidth = 1.0 / (nn * sampleInterval);
  // The unknowns fitted: the offset, two per term and the frequency.
  const double unknowns = 2.0 * fit.fittedTerms + 2.0;
  const double residualNoise = left->afterAll * nn / (nn - unknowns);
  const double perTerm = 2.0 * residualNoise / nn;
  // Harmonics fitted beyond the ones counted are noise (as the spectrum counts them) and spurs.
  double noise = residualNoise;
  double beyond = 0.0;
  double beyondFrequency = 0.0;
  for (int order = settings.highestHarmonic + 1; order <= fit.termCount; ++order) {
    const HarmonicTerm& term = fit.terms[static_cast<std::size_t>(order - 1)];
    const double power = term.fitted ? 0.5 * term.amplitude * term.amplitude : 0.0;
    noise += power;
    if (power > beyond) {
      beyond = power;
      beyondFrequency = term.frequency;
    }
  }

  ConverterMetrics m;
  m.method = ConverterMethod::sineFit;
  const HarmonicTerm& first = fit.terms[0];
  m.fundamental = {1, fit.bins, fit.frequency, 0.5 * first.amplitude * first.amplitude,
                   first.amplitude};
  m.noisePower = noise;

  double spurPower = beyond;
  m.spurFrequency = beyondFrequency;
  for (int order = 2; order <= settings.highestHarmonic; ++order) {
    const HarmonicTerm& term = fit.terms[static_cast<std::size_t>(order - 1)];
    const double measured = term.fitted ? 0.5 * term.amplitude * term.amplitude : 0.0;
    ToneLevel level{order, term.bins, term.frequency, 0.0, 0.0, 0.0, true, !term.fitted};
    level.power = std::fmax(0.0, measured - perTerm);
    level.amplitude = std::sqrt(2.0 * level.power);
    level.aboveFloor = term.fitted && measured > 3.0 * perTerm;
    if (measured > spurPower) {
      spurPower = measured;
      m.spurFrequency = term.frequency;
    }
    m.distortionPower += level.power;
    m.harmonics[static_cast<std::size_t>(m.harmonicCount++)] = level;
  }

  // The largest component the model left: the lobe around the residual spectrum's largest bin.
  const std::span<double> power{powerMemory.get(), bins};
  const Result<std::span<double>> computed = spectrum.power(residual, power);
  if (!computed) {
    return R::failure(computed.reason());
  }
  const MeasurementWindow& window = spectrum.window();
  const auto half = static_cast<std::size_t>(std::ceil(window.mainLobeHalfWidth())) + 1;
  std::size_t peak = 0;
  for (std::size_t k = 1; k < bins; ++k) {
    peak = power[k] > power[peak] ? k : peak;
  }
  double lobe = 0.0;
  for (std::size_t k = peak > half ? peak - half : 0; k <= peak + half && k < bins; ++k) {
    lobe += power[k];
  }
  lobe /= window.noiseBandwidth();
  if (lobe > spurPower) {
    spurPower = lobe;
    m.spurFrequency = static_cast<double>(peak) * binWidth;
  }
  // Noise and distortion: the noise and the fitted harmonics' powers (on a record of few cycles
  // the terms are not orthogonal, so the residual after the fundamental alone would count their
  // overlap with it).
  const double noiseAndDistortion = m.noisePower + m.distortionPower;
  return finishFigures(std::move(m), noiseAndDistortion, spurPower, settings);
}

}  // namespace scopedsp::detail
