// Converter figures by the windowed spectrum: bands claimed for DC, the fundamental and its
// (folded) harmonics, and the noise counted at the mean density of the bins left over; each
// harmonic's band less the noise expected in it.
#include <cmath>
#include <cstdint>

#include "detail/ConverterParts.h"
#include "internal/ArrayMemory.h"

namespace scopedsp::detail {

namespace {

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

  // Sum of the band's bins that no tone has claimed, claiming them when `claim` is set; the
  // bins summed in `count`.
  double sum(Band band, bool claim, std::size_t* count = nullptr) {
    double total = 0.0;
    std::size_t taken = 0;
    for (std::size_t k = band.first; k <= band.last; ++k) {
      if (claimed_[k] == 0) {
        total += power_[k];
        ++taken;
        if (claim) {
          claimed_[k] = 1;
        }
      }
    }
    if (count != nullptr) {
      *count = taken;
    }
    return total;
  }
  bool isClaimed(std::size_t k) const { return claimed_[k] != 0; }

private:
  std::span<const double> power_;
  std::span<unsigned char> claimed_;
};

// Where harmonic `order` of a fundamental at `bin` lands after sampling: folded into 0 ... n/2.
double foldedBin(double bin, int order, std::size_t length) {
  const double n = static_cast<double>(length);
  const double wrapped = std::fmod(bin * order, n);
  return wrapped > n / 2.0 ? n - wrapped : wrapped;
}

// The fundamental's leakage at `offset` bins, as a power spectrum bin: its power times the
// window's response squared, its image at -f included.
double leakage(const MeasurementWindow& window, double power, double bin, double at) {
  const double near = window.response(at - bin);
  const double image = window.response(at + bin);
  return power * (near * near + image * image);
}

// True when the window's sidelobes put a tenth or more of what a harmonic's band measured, or
// of the noise in the bins beside the fundamental's band, there from the fundamental alone
// (windows with a closed-form response only: the others would cost a pass per bin).
bool windowLimited(const MeasurementWindow& window, const ConverterMetrics& m,
                   const double* measured, double perBin, std::size_t half, double enbw,
                   std::size_t n) {
  if (!window.hasClosedFormResponse()) {
    return false;
  }
  const double p = m.fundamental.power;
  const double f = m.fundamental.bin;
  for (int h = 0; h < m.harmonicCount; ++h) {
    const ToneLevel& harmonic = m.harmonics[static_cast<std::size_t>(h)];
    if (harmonic.shared) {
      continue;
    }
    const double centre = std::round(harmonic.bin);
    double leaked = 0.0;
    const auto span = static_cast<int>(half);
    for (int d = -span; d <= span; ++d) {
      leaked += leakage(window, p, f, centre + d);
    }
    if (leaked / enbw > 0.1 * measured[h] && measured[h] > 0.0) {
      return true;
    }
  }
  // The bins just beyond the fundamental's band, where the sidelobes are highest.
  constexpr int kBeside = 32;
  double leaked = 0.0;
  int counted = 0;
  for (int d = static_cast<int>(half) + 1; d <= static_cast<int>(half) + kBeside; ++d) {
    for (const double k : {std::round(f) + d, std::round(f) - d}) {
      if (k > static_cast<double>(half) && k < static_cast<double>(n) / 2.0) {
        leaked += leakage(window, p, f, k);
        ++counted;
      }
    }
  }
  return counted > 0 && leaked > 0.1 * perBin * counted;
}

}  // namespace

Result<ConverterMetrics> spectrumFigures(const SpectrumPlan& spectrum,
                                         std::span<const double> power,
                                         const RefinedFundamental& fundamental,
                                         const ConverterTestSettings& settings,
                                         double sampleInterval) {
  using R = Result<ConverterMetrics>;
  const std::size_t n = spectrum.length();
  const std::size_t bins = spectrum.binCount();
  const MeasurementWindow& window = spectrum.window();
  const auto half = static_cast<std::size_t>(std::ceil(window.mainLobeHalfWidth())) + 1;
  ScratchArray<unsigned char> claimedMemory(static_cast<std::int64_t>(bins));
  if (!claimedMemory) {
    return R::failure("out of memory for the spectrum");
  }
  const double binWidth = 1.0 / (static_cast<double>(n) * sampleInterval);
  const double enbw = window.noiseBandwidth();
  ClaimedSpectrum claimed(power, {claimedMemory.get(), bins});
  claimed.sum({0, half}, true);  // the DC band

  ConverterMetrics m;
  m.method = ConverterMethod::spectrum;
  const auto centre = static_cast<std::size_t>(std::llround(fundamental.bins));
  const double fundamentalPower = claimed.sum(bandAround(centre, half, bins), true) / enbw;
  m.fundamental = {1, fundamental.bins, fundamental.bins * binWidth, fundamentalPower,
                   fundamental.amplitude};

  // Each harmonic's band as measured, and the bins it holds that no lower tone took.
  double measured[kHighestHarmonicOrder] = {};
  std::size_t bandBins[kHighestHarmonicOrder] = {};
  for (int order = 2; order <= settings.highestHarmonic; ++order) {
    const double at = foldedBin(fundamental.bins, order, n);
    const auto i = static_cast<std::size_t>(m.harmonicCount++);
    const auto c = static_cast<std::size_t>(std::llround(at));
    measured[i] = claimed.sum(bandAround(c, half, bins), true, &bandBins[i]) / enbw;
    // A harmonic on DC is at 0 Hz whatever the bin width (which overflows for a sample interval
    // near the smallest doubles).
    const double hertz = at > 0.0 ? at * binWidth : 0.0;
    m.harmonics[i] = {order, at, hertz, 0.0, 0.0, 0.0, true, bandBins[i] == 0};
  }

  // The noise: the mean of the bins left (the Nyquist bin, which holds half a bin's share, is
  // left out of the mean), spread over the whole band of n / 2 bins.
  double leftover = 0.0;
  std::size_t leftoverBins = 0;
  std::size_t spur = 0;
  const std::size_t lastFull = n % 2 == 0 ? bins - 2 : bins - 1;
  for (std::size_t k = 1; k <= lastFull; ++k) {
    if (!claimed.isClaimed(k)) {
      leftover += power[k];
      ++leftoverBins;
      spur = spur == 0 || power[k] > power[spur] ? k : spur;
    }
  }
  if (leftoverBins == 0) {
    return R::failure("record too short: no bins left for the noise");
  }
  const double perBin = leftover / static_cast<double>(leftoverBins);
  m.noisePower = perBin * static_cast<double>(n) / 2.0 / enbw;

  // Harmonics less the noise their bands hold; the largest other component.
  double spurPower = claimed.sum(bandAround(spur, half, bins), false) / enbw;
  m.spurFrequency = static_cast<double>(spur) * binWidth;
  for (int h = 0; h < m.harmonicCount; ++h) {
    const auto i = static_cast<std::size_t>(h);
    const double expected = perBin * static_cast<double>(bandBins[i]) / enbw;
    ToneLevel& harmonic = m.harmonics[i];
    harmonic.power = std::fmax(0.0, measured[i] - expected);
    harmonic.amplitude = std::sqrt(2.0 * harmonic.power);
    harmonic.aboveFloor = !harmonic.shared && measured[i] > 3.0 * expected;
    if (measured[i] > spurPower) {
      spurPower = measured[i];
      m.spurFrequency = harmonic.frequency;
    }
    m.distortionPower += harmonic.power;
  }
  if (windowLimited(window, m, measured, perBin, half, enbw, n)) {
    m.warnings.push_back(
        "window-limited: the window's sidelobes leak the fundamental above the noise or into the "
        "harmonics' bands; THD, SNR and SINAD are doubtful (blackman_harris7 holds them below)");
  }
  const double noiseAndDistortion = m.noisePower + m.distortionPower;
  return finishFigures(std::move(m), noiseAndDistortion, spurPower, settings);
}

}  // namespace scopedsp::detail
