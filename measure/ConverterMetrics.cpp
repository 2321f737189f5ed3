// Converter-test figures: bands of the windowed power spectrum claimed for DC, the fundamental
// and its (folded) harmonics, and the noise counted at the mean density of the bins left over.
#include "measure/ConverterMetrics.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "internal/ArrayMemory.h"

namespace scopedsp {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Bins a record needs, in main-lobe spans: DC, the fundamental and room for harmonics and noise.
constexpr std::size_t kShortestRecordInSpans = 8;

bool isFinite(double x) {
  return std::fabs(x) <= std::numeric_limits<double>::max();
}

double decibels(double ratio) {
  return 10.0 * std::log10(ratio);
}

// Inclusive bin range.
struct Band {
  std::size_t first;
  std::size_t last;
};

Band bandAround(std::size_t centre, std::size_t half, std::size_t bins) {
  return {centre > half ? centre - half : 0, centre + half < bins ? centre + half : bins - 1};
}

// The spectrum of one measurement, with the bins already counted for a tone.
class ClaimedSpectrum {
public:
  ClaimedSpectrum(std::span<const double> power, std::span<unsigned char> claimed)
      : power_(power), claimed_(claimed) {
    for (unsigned char& c : claimed_) {
      c = 0;
    }
  }

  // Sum of the band's bins that no tone has claimed, claiming them when `claim` is set.
  double sum(Band band, bool claim) {
    double total = 0.0;
    for (std::size_t k = band.first; k <= band.last; ++k) {
      if (claimed_[k] == 0) {
        total += power_[k];
        if (claim) {
          claimed_[k] = 1;
        }
      }
    }
    return total;
  }
  bool isClaimed(std::size_t k) const { return claimed_[k] != 0; }

private:
  std::span<const double> power_;
  std::span<unsigned char> claimed_;
};

// The bin where the fundamental peaks: the largest above the DC band, or the largest within its
// lobe around the frequency given.
std::size_t fundamentalBin(std::span<const double> power, std::size_t half, double givenBin) {
  Band search{half + 1, power.size() - 1};
  if (givenBin > 0.0) {
    search = bandAround(static_cast<std::size_t>(std::llround(givenBin)), half, power.size());
    search.first = search.first > half ? search.first : half + 1;
  }
  std::size_t best = search.first;
  for (std::size_t k = search.first; k <= search.last; ++k) {
    if (power[k] > power[best]) {
      best = k;
    }
  }
  return best;
}

// The fundamental's position between bins, from the window's response around its peak bin.
double refinedBin(const MeasurementWindow& window, std::span<const double> power, std::size_t k) {
  if (k + 1 >= power.size()) {
    return static_cast<double>(k);
  }
  const double around[] = {std::sqrt(power[k - 1]), std::sqrt(power[k]), std::sqrt(power[k + 1])};
  return static_cast<double>(k) - 1.0 + refinePeak(window, around, 1).bin;
}

// Where harmonic `order` of a fundamental at `bin` lands after sampling: folded into 0 ... n/2.
double foldedBin(double bin, int order, std::size_t length) {
  const double n = static_cast<double>(length);
  const double wrapped = std::fmod(bin * order, n);
  return wrapped > n / 2.0 ? n - wrapped : wrapped;
}

ToneLevel toneLevel(int order, double bin, double power, double binWidth) {
  return {order, bin, bin * binWidth, power, std::sqrt(2.0 * power)};
}

}  // namespace

Result<ConverterAnalysis> ConverterAnalysis::create(std::size_t length,
                                                    const ConverterTestSettings& settings) {
  using R = Result<ConverterAnalysis>;
  if (settings.highestHarmonic < 1 || settings.highestHarmonic > kHighestHarmonicOrder) {
    return R::failure("the highest harmonic must lie in 1 ... 50");
  }
  if (!(settings.fullScaleRange >= 0.0 && isFinite(settings.fullScaleRange))) {
    return R::failure("the full-scale range must be 0 (not known) or positive and finite");
  }
  if (!(settings.fundamentalFrequency >= 0.0 && isFinite(settings.fundamentalFrequency))) {
    return R::failure("the fundamental frequency must be 0 (the largest tone) or positive");
  }
  Result<SpectrumPlan> spectrum =
      SpectrumPlan::create(length, settings.window, settings.planThreads);
  if (!spectrum) {
    return R::failure(spectrum.reason());
  }
  return ConverterAnalysis(std::move(*spectrum), settings);
}

Result<ConverterMetrics> ConverterAnalysis::measure(std::span<const double> record,
                                                    double sampleInterval) const {
  return measure(record, sampleInterval, settings_.fundamentalFrequency);
}

Result<ConverterMetrics> ConverterAnalysis::measure(std::span<const double> record,
                                                    double sampleInterval,
                                                    double fundamentalFrequency) const {
  using R = Result<ConverterMetrics>;
  if (!(fundamentalFrequency >= 0.0 && isFinite(fundamentalFrequency))) {
    return R::failure("the fundamental frequency must be 0 (the largest tone) or positive");
  }
  const std::size_t n = length();
  const std::size_t bins = spectrum_.binCount();
  const MeasurementWindow& window = spectrum_.window();
  const auto half = static_cast<std::size_t>(std::ceil(window.mainLobeHalfWidth())) + 1;
  if (record.size() != n) {
    return R::failure("the record's length differs from the plan's");
  }
  if (!(sampleInterval > 0.0 && isFinite(sampleInterval))) {
    return R::failure("the sample interval must be positive and finite");
  }
  if (bins < kShortestRecordInSpans * (2 * half + 1)) {
    return R::failure("record too short for the window's main lobe: needs " +
                      std::to_string(2 * kShortestRecordInSpans * (2 * half + 1)) + " samples");
  }
  ScratchArray<double> powerMemory(static_cast<std::int64_t>(bins));
  ScratchArray<unsigned char> claimedMemory(static_cast<std::int64_t>(bins));
  if (!powerMemory || !claimedMemory) {
    return R::failure("out of memory for the spectrum");
  }
  const std::span<double> power{powerMemory.get(), bins};
  Result<std::span<double>> computed = spectrum_.power(record, power);
  if (!computed) {
    return R::failure(computed.reason());
  }

  const double binWidth = 1.0 / (static_cast<double>(n) * sampleInterval);
  const double givenBin = fundamentalFrequency / binWidth;
  if (givenBin > 0.0 &&
      (givenBin <= static_cast<double>(half) || givenBin > static_cast<double>(bins - 1))) {
    return R::failure("the fundamental frequency given lies in the DC band or beyond fs/2");
  }
  const double enbw = window.noiseBandwidth();
  ClaimedSpectrum spectrum(power, {claimedMemory.get(), bins});
  spectrum.sum({0, half}, true);  // the DC band

  ConverterMetrics m;
  const std::size_t peak = fundamentalBin(power, half, givenBin);
  const double fundamentalPower = spectrum.sum(bandAround(peak, half, bins), true) / enbw;
  m.fundamental = toneLevel(1, refinedBin(window, power, peak), fundamentalPower, binWidth);

  for (int order = 2; order <= settings_.highestHarmonic; ++order) {
    const double at = foldedBin(m.fundamental.bin, order, n);
    const auto centre = static_cast<std::size_t>(std::llround(at));
    const double p = spectrum.sum(bandAround(centre, half, bins), true) / enbw;
    m.harmonics[static_cast<std::size_t>(m.harmonicCount++)] = toneLevel(order, at, p, binWidth);
    m.distortionPower += p;
  }

  // The noise: the mean of the bins left (the Nyquist bin, which holds half a bin's share, is
  // left out of the mean), spread over the whole band of n / 2 bins.
  double leftover = 0.0;
  std::size_t leftoverBins = 0;
  std::size_t spur = 0;
  const std::size_t lastFull = n % 2 == 0 ? bins - 2 : bins - 1;
  for (std::size_t k = 1; k <= lastFull; ++k) {
    if (!spectrum.isClaimed(k)) {
      leftover += power[k];
      ++leftoverBins;
      spur = spur == 0 || power[k] > power[spur] ? k : spur;
    }
  }
  if (leftoverBins == 0) {
    return R::failure("record too short: no bins left for the noise");
  }
  m.noisePower = leftover / static_cast<double>(leftoverBins) * static_cast<double>(n) / 2.0 / enbw;

  const double rest = m.noisePower + m.distortionPower;
  if (!(fundamentalPower > rest)) {
    return R::failure("no dominant tone: the largest component does not stand above the rest");
  }
  if (!isFinite(fundamentalPower) || !isFinite(m.fundamental.amplitude)) {
    return R::failure("the record's values are too large: the tone's power exceeds the doubles");
  }
  m.thdDb = decibels(m.distortionPower / fundamentalPower);
  m.thdPercent = 100.0 * std::sqrt(m.distortionPower / fundamentalPower);
  m.snrDb = decibels(fundamentalPower / m.noisePower);
  m.sinadDb = decibels(fundamentalPower / rest);

  // The largest other component: a harmonic's lobe, or the lobe around the largest bin left.
  double spurPower = spectrum.sum(bandAround(spur, half, bins), false) / enbw;
  m.spurFrequency = static_cast<double>(spur) * binWidth;
  for (int h = 0; h < m.harmonicCount; ++h) {
    const ToneLevel& harmonic = m.harmonics[static_cast<std::size_t>(h)];
    if (harmonic.power > spurPower) {
      spurPower = harmonic.power;
      m.spurFrequency = harmonic.frequency;
    }
  }
  m.sfdrDbc = decibels(fundamentalPower / spurPower);
  m.enob = (m.sinadDb - 1.76) / 6.02;
  m.fullScaleEnob =
      settings_.fullScaleRange > 0.0
          ? (m.sinadDb +
             20.0 * std::log10(settings_.fullScaleRange / 2.0 / m.fundamental.amplitude) - 1.76) /
                6.02
          : kNaN;
  return m;
}

Result<ConverterMetrics> measureConverter(std::span<const double> record, double sampleInterval,
                                          const ConverterTestSettings& settings) {
  Result<ConverterAnalysis> analysis = ConverterAnalysis::create(record.size(), settings);
  if (!analysis) {
    return Result<ConverterMetrics>::failure(analysis.reason());
  }
  return analysis->measure(record, sampleInterval);
}

}  // namespace scopedsp
