// The data an interactive report carries for its plots, in compact forms a browser decodes
// quickly: samples as little-endian float32 in blocks, a min/max decimation pyramid, and a
// channel's amplitude spectrum reduced to a few thousand points; base64 for all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ChannelMeasure.h"
#include "Options.h"
#include "Report.h"
#include "SpectralPlans.h"
#include "dsp/Spectra.h"

namespace scopedsp::cli {

// Samples per block of stored samples, and per bucket of the pyramid's first level.
inline constexpr std::size_t kSampleBlock = 65536;
inline constexpr std::size_t kFirstBucket = 16;
// The pyramid stops at the first level with at most this many buckets.
inline constexpr std::size_t kCoarsestBuckets = 1024;

// The base64 text (RFC 4648, with padding) of bytes.
std::string base64(std::span<const unsigned char> bytes);

// values as float32, little-endian, in base64.
std::string float32Base64(std::span<const float> values);
std::string float64Base64(std::span<const double> values);
std::string uint32Base64(std::span<const std::uint32_t> values);

// A histogram of values for the report's TIE pane: counts.size() equal bins from low to high
// (the smallest and the largest finite value; seconds for a TIE), value v in bin
// min(floor((v - low) / (high - low) * bins), bins - 1). bins = ceil(2 * cbrt(n)) for n finite
// values, within 10 ... 200; one bin with low == high when they are all equal; no bin when none
// is finite. The counts sum to the finite values (non-finite ones are left out).
struct ValueHistogram {
  double low = 0.0;
  double high = 0.0;
  std::vector<std::uint32_t> counts;
};
ValueHistogram valueHistogram(std::span<const double> values);

// A spectrum of amplitudes[k] at k * binWidth reduced for a linear frequency axis: per column
// of bins (bins 1 ... the last in `columns` equal runs, DC left out) its largest bin, at that
// bin's frequency. A spectrum of at most `columns` bins past DC is kept whole.
struct ReducedSpectrum {
  std::vector<double> frequencies;
  std::vector<double> amplitudes;
};
ReducedSpectrum largestPerColumn(std::span<const double> amplitudes, double binWidth,
                                 std::size_t columns);

// One level of the pyramid: for bucket b (samples [b * bucket, (b + 1) * bucket), the last one
// shorter) its smallest and largest finite sample, interleaved (min0, max0, min1, ...), as
// float32 rounded outwards so that no sample lies outside its bucket's range; NaN for a bucket
// without a finite sample. Level 0 has buckets of kFirstBucket samples, each next level
// buckets twice as long, until one has at most kCoarsestBuckets buckets (a record of at most
// that many first-level buckets has one level).
struct PyramidLevel {
  std::size_t bucket = 0;
  std::vector<float> extremes;
};
std::vector<PyramidLevel> minMaxPyramid(std::span<const double> samples);

// True when the signal's samples are stored as its 16-bit codes: it has codes that fit 16 signed
// bits, and every sample is exactly codeScale.value(code) as a browser computes it (gain *
// (code - centre) + offset in double, no fused operation), so the report shows the values read.
bool storesCodes(const ChannelSignal& signal);

// Block b (samples [b * kSampleBlock, ...)) of the signal as stored: its codes as little-endian
// int16 when storesCodes, else its samples as float32, in base64.
std::string storedBlock(const ChannelSignal& signal, bool codes, std::size_t b);

// samples rounded to float32, and the largest |sample - float32(sample)| over the finite ones.
std::vector<float> toFloat32(std::span<const double> samples, double& largestError);

// A channel's amplitude spectrum for the report's spectrum pane: frequencies (Hz) and peak
// amplitudes in dB re 1 unit, reduced to at most about 2 * kSpectrumColumns points (per
// column of a logarithmic frequency axis from the first bin to Nyquist, the largest bin in
// it); the fundamental and the harmonics counted with their frequency, level (dB re 1 unit)
// and level relative to the fundamental (dBc); the noise floor as the median bin level. reason
// is set, and the rest empty, when there is no spectrum (too short a record, no memory) or no
// dominant tone (then the points are given and the tones are not).
inline constexpr std::size_t kSpectrumColumns = 2000;
struct SpectrumTone {
  int order = 0;
  double frequency = 0.0;
  double level = 0.0;
  double dbc = 0.0;
};
struct ChannelSpectrum {
  std::vector<double> frequencies;
  std::vector<double> levels;
  std::vector<SpectrumTone> tones;
  double noiseFloor = 0.0;
  double binWidth = 0.0;
  double nyquist = 0.0;
  std::string reason;
};
// fundamentalHint: the frequency the measurement took its fundamental at (Hz; 0 for the
// largest component).
// shared: a plan to use when it is for records of the signal's length (one per file serves all
// its channels); null or another length: one is built.
ChannelSpectrum channelSpectrum(const ChannelSignal& signal, const Options& options,
                                double fundamentalHint, SpectralPlans& plans,
                                const Result<SpectrumPlan>* shared = nullptr);

// The spectrum the pictures and the report show of channel: its tones marked only where the
// measurement found its fundamental (and sought at the frequency it found it at), so that no
// picture names a tone the table does not; otherwise reason says why there are none.
// A record whose x axis is not time has none (reason says so).
ChannelSpectrum shownSpectrum(const FileReport& report, const ChannelReport& channel,
                              const ChannelSignal& signal, const Options& options,
                              SpectralPlans& plans, const Result<SpectrumPlan>* shared = nullptr);

// shownSpectrum of every channel (signals[i] of report.channels[i]) on one plan.
std::vector<ChannelSpectrum> shownSpectra(const FileReport& report,
                                          std::span<const ChannelSignal> signals,
                                          const Options& options, SpectralPlans& plans);

}  // namespace scopedsp::cli
