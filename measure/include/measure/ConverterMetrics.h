// Converter-test figures of a record holding one dominant tone, as IEEE 1241 defines them: the
// fundamental, THD, SNR, SINAD, SFDR and ENOB, by one of two methods chosen by the record.
//
// The fundamental is found (measure/Fundamental.h), then refined by the harmonic fit
// (measure/HarmonicFit.h) whatever the method: its frequency, amplitude and phase are the fit's.
// The rest comes from the windowed spectrum when the fundamental lies at least the window's
// main-lobe half-width + 2 bins above DC and as far below fs/2 (and the record holds the DC band,
// the tones' bands and some noise); otherwise from the fit itself (method sineFit): THD from
// the fitted harmonics, SINAD from what is left after the offset and the fundamental, SNR from
// what is left after every fitted term, SFDR from the largest fitted harmonic or the largest
// component of the residual's spectrum.
//
// Spectrum method: every tone's power is the sum of the windowed power spectrum (dsp/Spectra.h)
// over its main lobe, ceil(half-width) + 1 bins either side of its centre bin, divided by the
// window's equivalent noise bandwidth: a cosine of amplitude A gives A^2 / 2 wherever it falls
// between bins. The noise is everything outside the DC band, the fundamental's band and the
// harmonics' bands; under those bands it is counted at the mean density of the remaining bins, so
// the noise power covers the whole band 0 ... fs/2.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "dsp/MeasurementWindows.h"
#include "dsp/PlanThreads.h"
#include "dsp/Result.h"
#include "dsp/Spectra.h"
#include "measure/Fundamental.h"
#include "measure/HarmonicFit.h"

namespace scopedsp {

// The way the figures were (or are to be) taken.
enum class ConverterMethod { spectrum, sineFit };
enum class MethodChoice { automatic, spectrum, sineFit };

// "spectrum" or "sine fit".
const char* methodName(ConverterMethod method) noexcept;

struct ConverterTestSettings {
  // Default: the periodic 7-term Blackman-Harris window, whose sidelobes (-170 dB) lie below the
  // noise per bin of any record met; its wider main lobe sends records of few cycles to the fit.
  WindowChoice window{WindowShape::blackmanHarris7, WindowSymmetry::periodic};
  // automatic: by the record (see above); spectrum or sineFit forces one (spectrum then fails
  // where it cannot resolve the fundamental).
  MethodChoice method = MethodChoice::automatic;
  // Harmonics 2 ... highestHarmonic (at most kHighestHarmonicOrder); 1 takes none.
  int highestHarmonic = 6;
  // The converter's full-scale range, peak to peak, in record units; 0 when not known.
  double fullScaleRange = 0.0;
  // The fundamental's frequency in Hz when known (the fit then starts there, and the spectrum
  // method seeks the peak within its main lobe); 0 finds it (measure/Fundamental.h).
  double fundamentalFrequency = 0.0;
  // The threads ConverterAnalysis::create (and measureConverter) may use to build the window
  // and the transform plan (SpectrumPlan::create): default 1, the calling thread alone. The
  // plan, and so every figure, is bit for bit the same for every count; a thread that cannot be
  // started leaves its work to the calling thread. The measurement itself runs on the caller's
  // thread.
  PlanThreads planThreads{};
};

// Why ConverterAnalysis::create refuses settings, whatever the length: a highestHarmonic
// outside 1 ... kHighestHarmonicOrder, a negative or non-finite full-scale range or fundamental
// frequency; null when it accepts them.
const char* converterSettingsProblem(const ConverterTestSettings& settings) noexcept;

// One tone of the record.
struct ToneLevel {
  int order = 0;           // 1 for the fundamental, 2 ... for harmonics
  double bin = 0.0;        // position in bins, folded back into 0 ... n/2 for a harmonic
  double frequency = 0.0;  // Hz, folded as bin
  // Mean square in unit^2: A^2 / 2 for a cosine of amplitude A. For a harmonic, its band's
  // power (or its fitted term's) less the noise expected there at the measured noise density,
  // never below 0.
  double power = 0.0;
  double amplitude = 0.0;  // peak units: sqrt(2 * power); the fit's for the fundamental
  // 10 log10(power / fundamental power); NaN when power is 0 (below the noise floor, or shared).
  double levelDbc = 0.0;
  // The power measured (before the noise is taken off) stands above three times the noise
  // expected in its band.
  bool aboveFloor = true;
  // The harmonic lands on the DC band, the fundamental or a lower harmonic (its bins are
  // counted there, or the fit cannot tell it from them): power 0.
  bool shared = false;
};

struct ConverterMetrics {
  ConverterMethod method = ConverterMethod::spectrum;
  double cycles = 0.0;  // record length times the fundamental's frequency
  ToneLevel fundamental;
  // Harmonics 2 ... settings.highestHarmonic in order, harmonicCount of them. A harmonic that
  // folds onto the DC band, the fundamental or an earlier harmonic's band keeps only the bins
  // not counted already (power 0 when it lands on them entirely).
  std::array<ToneLevel, kHighestHarmonicOrder - 1> harmonics{};
  int harmonicCount = 0;
  double noisePower = 0.0;       // unit^2 over 0 ... fs/2, neither DC, fundamental nor harmonic
  double distortionPower = 0.0;  // unit^2, sum of the harmonics' powers
  // 10 log10(distortion / fundamental power); -inf when every harmonic is below the noise.
  double thdDb = 0.0;
  double thdPercent = 0.0;  // 100 sqrt(distortion / fundamental power)
  double snrDb = 0.0;       // 10 log10(fundamental / noise)
  double sinadDb = 0.0;     // 10 log10(fundamental / (noise + distortion))
  // Fundamental over the larger of the largest harmonic (as measured) and the largest other
  // component (its lobe in the record's, or the fit residual's, spectrum).
  double sfdrDbc = 0.0;
  double spurFrequency = 0.0;  // Hz, the centre bin of that component
  double enob = 0.0;           // (SINAD - 1.76) / 6.02
  // (SINAD + 20 log10(fullScaleRange / 2 / fundamental amplitude) - 1.76) / 6.02: the bits of
  // a full-scale tone with the same noise; NaN when no full-scale range is given.
  double fullScaleEnob = 0.0;
  // What is doubtful about the figures, one sentence each ("noise-limited: harmonics 4, 5, 6
  // are below the noise floor; THD is uncertain"); empty when nothing is.
  std::vector<std::string> warnings;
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
  // finite, the record is shorter than 16 samples, a sample is not finite, the record holds
  // fewer than one cycle of the fundamental (the reason gives the cycles found), the largest
  // component does not stand above all the rest together or another component is as large (no
  // dominant tone: a zero, constant or pure-noise record), the tone's power exceeds the range of
  // doubles, the method forced cannot resolve the fundamental, or scratch memory cannot be had.
  Result<ConverterMetrics> measure(std::span<const double> record, double sampleInterval) const;

  // As measure(record, sampleInterval), with the fundamental sought at fundamentalFrequency (Hz;
  // 0 for the largest component) in place of settings().fundamentalFrequency, so that one plan
  // serves records whose fundamental is known only when each is measured. Fails also for a
  // negative or non-finite fundamentalFrequency, or one beyond fs/2. crossings, when their
  // periods agree (periodsAgree), are where the fundamental is sought without a frequency
  // given.
  Result<ConverterMetrics> measure(std::span<const double> record, double sampleInterval,
                                   double fundamentalFrequency,
                                   const CrossingEstimate& crossings = {}) const;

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
