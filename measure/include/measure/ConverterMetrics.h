// Converter-test figures of a record holding one dominant tone, as IEEE 1241 defines them: the
// fundamental, THD, SNR, SINAD, SFDR and ENOB, all from one windowed power spectrum.
//
// Every tone's power is the sum of the windowed power spectrum (dsp/Spectra.h) over its main
// lobe, ceil(half-width) + 1 bins either side of its centre bin, divided by the window's
// equivalent noise bandwidth: a cosine of amplitude A gives A^2 / 2 wherever it falls between
// bins. The noise is everything outside the DC band, the fundamental's band and the harmonics'
// bands; under those bands it is counted at the mean density of the remaining bins, so the noise
// power covers the whole band 0 ... fs/2.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "dsp/MeasurementWindows.h"
#include "dsp/PlanThreads.h"
#include "dsp/Result.h"
#include "dsp/Spectra.h"

namespace scopedsp {

// The highest harmonic order the measurement takes.
inline constexpr int kHighestHarmonicOrder = 50;

struct ConverterTestSettings {
  // Default: the periodic 4-term Blackman-Harris window (sidelobes -92 dB). An off-bin tone of
  // a converter above about 14 bits needs lower sidelobes: WindowShape::blackmanHarris7.
  WindowChoice window{WindowShape::blackmanHarris4, WindowSymmetry::periodic};
  // Harmonics 2 ... highestHarmonic (at most kHighestHarmonicOrder); 1 takes none.
  int highestHarmonic = 6;
  // The converter's full-scale range, peak to peak, in record units; 0 when not known.
  double fullScaleRange = 0.0;
  // The fundamental's frequency in Hz when known (it is then sought within its main lobe of
  // that frequency); 0 takes the largest component above the DC band.
  double fundamentalFrequency = 0.0;
  // The threads ConverterAnalysis::create (and measureConverter) may use to build the window
  // and the transform plan (SpectrumPlan::create): default 1, the calling thread alone. The
  // plan, and so every figure, is bit for bit the same for every count; a thread that cannot be
  // started leaves its work to the calling thread. The measurement itself runs on the caller's
  // thread.
  PlanThreads planThreads{};
};

// One tone of the record.
struct ToneLevel {
  int order = 0;           // 1 for the fundamental, 2 ... for harmonics
  double bin = 0.0;        // position in bins, folded back into 0 ... n/2 for a harmonic
  double frequency = 0.0;  // Hz, folded as bin
  double power = 0.0;      // mean square in unit^2: A^2 / 2 for a cosine of amplitude A
  double amplitude = 0.0;  // peak units: sqrt(2 * power)
};

struct ConverterMetrics {
  ToneLevel fundamental;
  // Harmonics 2 ... settings.highestHarmonic in order, harmonicCount of them. A harmonic that
  // folds onto the DC band, the fundamental or an earlier harmonic's band keeps only the bins
  // not counted already (power 0 when it lands on them entirely).
  std::array<ToneLevel, kHighestHarmonicOrder - 1> harmonics{};
  int harmonicCount = 0;
  double noisePower = 0.0;       // unit^2 over 0 ... fs/2, neither DC, fundamental nor harmonic
  double distortionPower = 0.0;  // unit^2, sum of the harmonics' powers
  double thdDb = 0.0;            // 10 log10(distortion / fundamental power); -inf without any
  double thdPercent = 0.0;       // 100 sqrt(distortion / fundamental power)
  double snrDb = 0.0;            // 10 log10(fundamental / noise)
  double sinadDb = 0.0;          // 10 log10(fundamental / (noise + distortion))
  double sfdrDbc = 0.0;          // fundamental over the largest other component (its lobe)
  double spurFrequency = 0.0;    // Hz, the centre bin of that component
  double enob = 0.0;             // (SINAD - 1.76) / 6.02
  // (SINAD + 20 log10(fullScaleRange / 2 / fundamental amplitude) - 1.76) / 6.02: the bits of
  // a full-scale tone with the same noise; NaN when no full-scale range is given.
  double fullScaleEnob = 0.0;
};

// The measurement for records of one length: window and transform plan built once, read-only
// while used (safe to share between threads).
class ConverterAnalysis {
public:
  // Fails for an empty length, a window that cannot be built, a highestHarmonic outside
  // 1 ... kHighestHarmonicOrder, a negative or non-finite full-scale range or fundamental
  // frequency, or memory that cannot be had. The window and the transform plan are built on
  // up to settings.planThreads threads: the same analysis, bit for bit, for every count.
  static Result<ConverterAnalysis> create(std::size_t length,
                                          const ConverterTestSettings& settings = {});

  std::size_t length() const noexcept { return spectrum_.length(); }
  const ConverterTestSettings& settings() const noexcept { return settings_; }

  // The figures of `record` (length() samples, taken every sampleInterval seconds). Fails when
  // the record's length differs from the plan's, the sample interval is not positive and
  // finite, the record is too short for the DC band, the fundamental's band and some noise bins
  // (fewer than 8 main-lobe spans of bins), the largest component does not stand above all the
  // rest together (no dominant tone: a zero, constant or pure-noise record), the tone's power
  // exceeds the range of doubles (samples near the largest double), or scratch memory cannot be
  // had.
  Result<ConverterMetrics> measure(std::span<const double> record, double sampleInterval) const;

  // As measure(record, sampleInterval), with the fundamental sought at fundamentalFrequency (Hz;
  // 0 for the largest component) in place of settings().fundamentalFrequency, so that one plan
  // serves records whose fundamental is known only when each is measured. Fails also for a
  // negative or non-finite fundamentalFrequency.
  Result<ConverterMetrics> measure(std::span<const double> record, double sampleInterval,
                                   double fundamentalFrequency) const;

private:
  ConverterAnalysis(SpectrumPlan spectrum, const ConverterTestSettings& settings)
      : spectrum_(std::move(spectrum)), settings_(settings) {}

  SpectrumPlan spectrum_;
  ConverterTestSettings settings_;
};

// One measurement without keeping the plan: ConverterAnalysis::create(record.size(), settings)
// (the plan built on up to settings.planThreads threads) and measure, failing as either does.
Result<ConverterMetrics> measureConverter(std::span<const double> record, double sampleInterval,
                                          const ConverterTestSettings& settings = {});

}  // namespace scopedsp
