/*
 * Prepares the data that the pictures and the report show: base64 text of number arrays,
 * histograms, a min/max pyramid for zoomed-out views, and spectra thinned to a bounded number of
 * columns. For the stored samples, storesCodes tells whether the integer codes reproduce them
 * exactly, and storedBlock then encodes one block as codes or as floats. For the spectra,
 * shownSpectra makes one plan, shownSpectrum finds the fundamental and decides what may be shown,
 * and channelSpectrum computes curve, noise floor and tones. Where a spectrum or its tones are
 * missing, the reason travels with the result.
 */
#include "ReportData.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "SpectralMeasure.h"
#include "dsp/Spectra.h"
#include "measure/ConverterMetrics.h"

namespace scopedsp::cli {

// arrayBase64 encodes raw memory, so with another byte order the same text would decode to
// different numbers.
static_assert(std::endian::native == std::endian::little,
              "the report stores its arrays little-endian as they are in memory");

namespace {

// The position of a character is the six-bit value it stands for, so the order must not change.
constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The float32 nearest below (or above) value, so that the bucket's range holds it.
float floatBelow(double value) {
  // The cast may round either way, so a result above value is moved one float down. For 0.1 the
  // cast gives about 0.1000000015, and the step down gives about 0.0999999940.
  float f = static_cast<float>(value);
  if (static_cast<double>(f) > value) {
    f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  }
  return f;
}

float floatAbove(double value) {
  float f = static_cast<float>(value);
  if (static_cast<double>(f) < value) {
    f = std::nextafter(f, std::numeric_limits<float>::infinity());
  }
  return f;
}

// Viewing an array through unsigned char pointers is allowed for these plain number types; no copy
// is made before the encoding.
template <class T>
std::string arrayBase64(std::span<const T> values) {
  return base64({reinterpret_cast<const unsigned char*>(values.data()), values.size_bytes()});
}

}  // namespace

// Three bytes become four characters, and a rest of one or two bytes is filled up with "=". The
// single byte 77 gives the six-bit values 19 and 16, hence "TQ==". Empty input gives an empty
// text.
std::string base64(std::span<const unsigned char> bytes) {
  std::string text;
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned triple = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    text += kDigits[(triple >> 18) & 63];
    text += kDigits[(triple >> 12) & 63];
    text += kDigits[(triple >> 6) & 63];
    text += kDigits[triple & 63];
  }
  if (i < bytes.size()) {
    // The rest is shifted to the top of the 24 bits, so the digits are taken out as in a full
    // group and the missing bits are zero.
    const unsigned rest = bytes.size() - i == 2 ? (bytes[i] << 16) | (bytes[i + 1] << 8)
                                                : static_cast<unsigned>(bytes[i] << 16);
    text += kDigits[(rest >> 18) & 63];
    text += kDigits[(rest >> 12) & 63];
    text += bytes.size() - i == 2 ? kDigits[(rest >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

std::string float32Base64(std::span<const float> values) {
  return arrayBase64(values);
}

std::string float64Base64(std::span<const double> values) {
  return arrayBase64(values);
}

std::string uint32Base64(std::span<const std::uint32_t> values) {
  return arrayBase64(values);
}

// Takes two passes: the first finds the range of the finite values, the second counts them. NaN
// and infinities are left out, and without a finite value the histogram comes back as constructed.
ValueHistogram valueHistogram(std::span<const double> values) {
  ValueHistogram histogram;
  std::size_t finite = 0;
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const double v : values) {
    if (std::isfinite(v)) {
      ++finite;
      low = std::fmin(low, v);
      high = std::fmax(high, v);
    }
  }
  if (finite == 0) {
    return histogram;
  }
  histogram.low = low;
  histogram.high = high;
  // The Rice rule, kept between 10 and 200 bins: 5000 values give 2 * 17.1 = 34.2, so 35 bins. If
  // all finite values are equal, the range has no width and one bin takes them.
  const double rice = std::ceil(2.0 * std::cbrt(static_cast<double>(finite)));
  const std::size_t bins = high > low ? static_cast<std::size_t>(std::clamp(rice, 10.0, 200.0)) : 1;
  histogram.counts.assign(bins, 0);
  const double span = high - low;
  for (const double v : values) {
    if (std::isfinite(v)) {
      const double at = span > 0.0 ? std::floor((v - low) / span * static_cast<double>(bins)) : 0.0;
      // The largest value falls on the upper edge and would get index bins, so min puts it into
      // the last bin. fmax turns a NaN into 0 before the conversion to an unsigned index.
      ++histogram.counts[std::min(bins - 1, static_cast<std::size_t>(std::fmax(at, 0.0)))];
    }
  }
  return histogram;
}

// Keeps the largest bin of each group, so a narrow peak survives the thinning, and gives that
// bin's own frequency. Fewer than two amplitudes or zero columns give an empty result.
ReducedSpectrum largestPerColumn(std::span<const double> amplitudes, double binWidth,
                                 std::size_t columns) {
  ReducedSpectrum reduced;
  if (amplitudes.size() < 2 || columns == 0) {
    return reduced;
  }
  const std::size_t bins = amplitudes.size() - 1;  // past DC
  // Rounded up so that the result never exceeds columns: 1000 bins in 300 columns makes groups of
  // 4, hence 250 points.
  const std::size_t perColumn = (bins + columns - 1) / columns;
  for (std::size_t first = 1; first < amplitudes.size(); first += perColumn) {
    std::size_t best = first;
    for (std::size_t k = first; k < std::min(amplitudes.size(), first + perColumn); ++k) {
      best = amplitudes[k] > amplitudes[best] ? k : best;
    }
    reduced.frequencies.push_back(static_cast<double>(best) * binWidth);
    reduced.amplitudes.push_back(amplitudes[best]);
  }
  return reduced;
}

// largestError is overwritten, not accumulated over calls. It covers finite samples only.
std::vector<float> toFloat32(std::span<const double> samples, double& largestError) {
  std::vector<float> out(samples.size());
  largestError = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    out[i] = static_cast<float>(samples[i]);
    if (std::isfinite(samples[i])) {
      const double error = std::fabs(static_cast<double>(out[i]) - samples[i]);
      // A finite sample beyond the float range has an infinite error; it is left out so that the
      // figure stays finite.
      largestError = std::isfinite(error) ? std::fmax(largestError, error) : largestError;
    }
  }
  return out;
}

// Codes qualify only if the scale gives back each sample bit for bit, so storing them loses
// nothing. One mismatch rejects the whole channel.
bool storesCodes(const ChannelSignal& signal) {
  if (signal.codes.size() != signal.samples.size() || signal.codes.empty() ||
      !(signal.codeBits == 8 || signal.codeBits == 16 || signal.codeBits == -8)) {
    return false;
  }
  for (std::size_t i = 0; i < signal.codes.size(); ++i) {
    const std::int32_t code = signal.codes[i];
    const double value = signal.codeScale.value(static_cast<double>(code));
    // storedBlock narrows codes to 16 signed bits, hence the range check. Comparing bits also
    // tells 0.0 from -0.0 and accepts a NaN of the same pattern, which == would not.
    if (code < -32768 || code > 32767 ||
        std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(signal.samples[i])) {
      return false;
    }
  }
  return true;
}

// Pass codes as true only after storesCodes has accepted the signal, since the narrowing here is
// unchecked.
std::string storedBlock(const ChannelSignal& signal, bool codes, std::size_t b) {
  const std::size_t first = b * kSampleBlock;
  // The last block may be short, and a block past the end is empty; without the test the unsigned
  // subtraction would wrap.
  const std::size_t count =
      first < signal.samples.size() ? std::min(kSampleBlock, signal.samples.size() - first) : 0;
  if (codes) {
    std::vector<std::int16_t> stored(count);
    for (std::size_t i = 0; i < count; ++i) {
      stored[i] = static_cast<std::int16_t>(signal.codes[first + i]);
    }
    return arrayBase64(std::span<const std::int16_t>(stored));
  }
  std::vector<float> stored(count);
  for (std::size_t i = 0; i < count; ++i) {
    stored[i] = static_cast<float>(signal.samples[first + i]);
  }
  return float32Base64(stored);
}

// Each level holds pairs, the minimum of bucket b at 2b and its maximum at 2b + 1. Each further
// level merges two buckets into one until at most kCoarsestBuckets remain. No samples give one
// level without buckets.
std::vector<PyramidLevel> minMaxPyramid(std::span<const double> samples) {
  std::vector<PyramidLevel> levels;
  const float none = std::numeric_limits<float>::quiet_NaN();
  PyramidLevel first;
  first.bucket = kFirstBucket;
  const std::size_t buckets = (samples.size() + kFirstBucket - 1) / kFirstBucket;
  first.extremes.assign(2 * buckets, none);
  for (std::size_t b = 0; b < buckets; ++b) {
    // fmin and fmax ignore a NaN operand, so the first real sample replaces the start value, and a
    // bucket of NaN samples stays NaN.
    double lowest = std::numeric_limits<double>::quiet_NaN();
    double highest = lowest;
    const std::size_t end = std::min(samples.size(), (b + 1) * kFirstBucket);
    for (std::size_t i = b * kFirstBucket; i < end; ++i) {
      lowest = std::fmin(lowest, samples[i]);
      highest = std::fmax(highest, samples[i]);
    }
    // An infinite extreme leaves the bucket marked as NaN. Finite ones are rounded outwards, so
    // the float range still encloses the samples.
    if (std::isfinite(lowest) && std::isfinite(highest)) {
      first.extremes[2 * b] = floatBelow(lowest);
      first.extremes[2 * b + 1] = floatAbove(highest);
    }
  }
  levels.push_back(std::move(first));
  while (levels.back().extremes.size() / 2 > kCoarsestBuckets) {
    // This reference points into levels, so next must be complete before push_back may move the
    // elements.
    const PyramidLevel& finer = levels.back();
    PyramidLevel next;
    next.bucket = finer.bucket * 2;
    const std::size_t finerBuckets = finer.extremes.size() / 2;
    next.extremes.resize(2 * ((finerBuckets + 1) / 2));
    for (std::size_t b = 0; b < next.extremes.size() / 2; ++b) {
      float lowest = finer.extremes[4 * b];
      float highest = finer.extremes[4 * b + 1];
      // With an odd count the last bucket has no partner and is carried over alone: 5 buckets
      // become 3.
      if (2 * b + 1 < finerBuckets) {
        lowest = std::fmin(lowest, finer.extremes[4 * b + 2]);
        highest = std::fmax(highest, finer.extremes[4 * b + 3]);
      }
      next.extremes[2 * b] = lowest;
      next.extremes[2 * b + 1] = highest;
    }
    levels.push_back(std::move(next));
  }
  return levels;
}

namespace {

// Takes the window from the converter settings so that the curve and the converter figures use the
// same one.
WindowChoice windowOf(const Options& options) {
  return converterSettings(options).window;
}

}  // namespace

// Works in two stages. If the first fails, the result has only a reason; if the tone measurement
// fails, curve and noise floor are kept and the reason explains the missing tones.
ChannelSpectrum channelSpectrum(const ChannelSignal& signal, const Options& options,
                                double fundamentalHint, SpectralPlans& plans,
                                const Result<SpectrumPlan>* shared) {
  ChannelSpectrum spectrum;
  const std::size_t n = signal.samples.size();
  const WindowChoice window = windowOf(options);
  // A shared plan fits only a record of its own length. When it fits, a placeholder failure fills
  // own, which saves building a second plan.
  const Result<SpectrumPlan> own =
      shared != nullptr && *shared && (*shared)->length() == n
          ? Result<SpectrumPlan>::failure("not built: the shared plan is used")
          : SpectrumPlan::create(n, window);
  const Result<SpectrumPlan>& plan =
      shared != nullptr && *shared && (*shared)->length() == n ? *shared : own;
  if (!plan || n < 4) {
    spectrum.reason = plan ? std::string("too few samples for a spectrum") : plan.reason();
    return spectrum;
  }
  std::vector<double> bins(plan->binCount());
  const Result<std::span<double>> amplitude =
      plan->amplitude(signal.samples, AmplitudeScale::peakDb, bins);
  if (!amplitude) {
    spectrum.reason = amplitude.reason();
    return spectrum;
  }
  // The bin width is one over the record's duration: 20000 samples at 100 ns last 2 ms, so bins
  // are 500 Hz apart.
  spectrum.binWidth = 1.0 / (static_cast<double>(n) * signal.sampleInterval);
  spectrum.nyquist = spectrum.binWidth * static_cast<double>(bins.size() - 1);
  // Per column of a logarithmic axis from bin 1 to the last, its largest bin.
  const double last = static_cast<double>(bins.size() - 1);
  std::size_t bin = 1;
  for (std::size_t column = 0; column < kSpectrumColumns && bin < bins.size(); ++column) {
    // Equal steps in the exponent give equal widths on the logarithmic axis. With last = 10000,
    // the edge halfway through the columns is bin 100.
    const double edge = std::pow(last, static_cast<double>(column + 1) / kSpectrumColumns);
    // Low columns can be narrower than a bin, so each takes at least one and the loop advances. In
    // the last column the exponent is 1, so the end reaches the last bin.
    const std::size_t end =
        std::min(bins.size(), std::max(bin + 1, static_cast<std::size_t>(edge) + 1));
    std::size_t best = bin;
    for (std::size_t k = bin; k < end; ++k) {
      best = bins[k] > bins[best] ? k : best;
    }
    spectrum.frequencies.push_back(static_cast<double>(best) * spectrum.binWidth);
    // A bin with zero amplitude is minus infinity in dB; a very low finite level takes its place.
    spectrum.levels.push_back(std::isfinite(bins[best]) ? bins[best] : -400.0);
    bin = end;
  }
  // The noise floor is the median level past DC, which a few strong tones hardly move. nth_element
  // reorders its input, so it works on a copy; for an even count the upper middle value is taken.
  std::vector<double> sorted(bins.begin() + 1, bins.end());
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                   sorted.end());
  spectrum.noiseFloor = sorted[sorted.size() / 2];

  ConverterTestSettings settings;
  settings.window = window;
  settings.highestHarmonic = options.harmonics;
  const SharedConverterPlan converter = plans.get(n, settings);
  const Result<ConverterMetrics> metrics =
      *converter ? (*converter)->measure(signal.samples, signal.sampleInterval, fundamentalHint)
                 : Result<ConverterMetrics>::failure(converter->reason());
  if (!metrics) {
    spectrum.reason = metrics.reason();
    return spectrum;
  }
  const double reference = metrics->fundamental.amplitude;
  const auto tone = [&](const ToneLevel& level) {
    // With an amplitude of 0.01 and a fundamental of 2, the level is -40 dB and the distance from
    // the fundamental about -46 dBc.
    const double dB = 20.0 * std::log10(level.amplitude);
    return SpectrumTone{level.order, level.frequency, dB,
                        20.0 * std::log10(level.amplitude / reference)};
  };
  spectrum.tones.push_back(tone(metrics->fundamental));
  for (int h = 0; h < metrics->harmonicCount; ++h) {
    // The logarithm of a zero amplitude is not finite, so such a harmonic gets no tone.
    if (metrics->harmonics[static_cast<std::size_t>(h)].amplitude > 0.0) {
      spectrum.tones.push_back(tone(metrics->harmonics[static_cast<std::size_t>(h)]));
    }
  }
  return spectrum;
}

ChannelSpectrum shownSpectrum(const FileReport& report, const ChannelReport& channel,
                              const ChannelSignal& signal, const Options& options,
                              SpectralPlans& plans, const Result<SpectrumPlan>* shared) {
  if (report.xUnit != "s") {
    ChannelSpectrum none;
    none.reason = "the record's x axis is not time (" + report.xUnit + ")";
    return none;
  }
  const Measurement* fundamental = nullptr;
  for (const Measurement& m : channel.measurements) {
    fundamental = m.name == "fundamental_frequency" ? &m : fundamental;
  }
  // 0 stands for no known fundamental, whether it was not measured or has no value.
  const double hint = fundamental != nullptr && fundamental->value ? *fundamental->value : 0.0;
  ChannelSpectrum spectrum = channelSpectrum(signal, options, hint, plans, shared);
  // Tones found without a known fundamental are dropped, but the curve stays. A reason already set
  // by channelSpectrum takes precedence.
  if (hint == 0.0) {
    spectrum.tones.clear();
    if (spectrum.reason.empty()) {
      spectrum.reason = fundamental != nullptr
                            ? "no fundamental: " + fundamental->reason
                            : std::string("the spectral figures were not asked for");
    }
  }
  return spectrum;
}

// Returns one spectrum per signal, in the same order, even for those that fail, so callers can
// pair them with channels by index.
std::vector<ChannelSpectrum> shownSpectra(const FileReport& report,
                                          std::span<const ChannelSignal> signals,
                                          const Options& options, SpectralPlans& plans) {
  std::vector<ChannelSpectrum> spectra;
  if (signals.empty()) {
    return spectra;
  }
  // Planned for the first signal's length; a channel of another length builds its own plan. For
  // another x axis the failure goes unused, as shownSpectrum returns before it looks at the plan.
  const Result<SpectrumPlan> shared =
      report.xUnit == "s" ? SpectrumPlan::create(signals[0].samples.size(), windowOf(options))
                          : Result<SpectrumPlan>::failure("the x axis is not time");
  for (std::size_t i = 0; i < signals.size(); ++i) {
    spectra.push_back(
        shownSpectrum(report, report.channels[i], signals[i], options, plans, &shared));
  }
  return spectra;
}

}  // namespace scopedsp::cli
