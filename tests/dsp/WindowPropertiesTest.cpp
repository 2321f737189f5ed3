// The figures that describe each window of the array API, measured with the library's own
// radix-2 transform of the zero-padded weights: coherent gain, equivalent noise bandwidth,
// highest sidelobe and scallop loss. The same table stands beside WindowKind in SignalDsp.h.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/SignalDsp.h"

namespace {

constexpr std::int32_t kLength = 1024;
constexpr std::int32_t kPadding = 64;  // transform bins per window bin
constexpr std::int32_t kLog2Padded = 16;
constexpr std::int32_t kPadded = kLength * kPadding;

struct Figures {
  double coherentGain;
  double noiseBandwidth;   // bins
  double highestSidelobe;  // dB relative to the main lobe's peak
  double scallopLoss;      // dB, response half a bin away from a tone
  double firstNull;        // bins from the centre to the first minimum of the response
};

Figures measure(WindowKind kind) {
  std::vector<double> re(kPadded, 0.0);
  std::vector<double> im(kPadded, 0.0);
  for (std::int32_t j = 0; j < kLength; ++j) {
    re[j] = 1.0;
  }
  signalDsp.applyWindow(re.data(), kind, kLength);
  signalDsp.fft(re.data(), im.data(), kLog2Padded, 0);

  std::vector<double> magnitude(kPadded / 2 + 1);
  double energy = 0.0;  // sum over all bins of |W|^2, which is kPadded * sum of w^2
  for (std::int32_t k = 0; k < kPadded; ++k) {
    const double power = re[k] * re[k] + im[k] * im[k];
    energy += power;
    if (k <= kPadded / 2) {
      magnitude[k] = std::sqrt(power);
    }
  }
  const double peak = magnitude[0];
  std::int32_t null = 1;
  while (null + 1 < static_cast<std::int32_t>(magnitude.size()) &&
         magnitude[null + 1] < magnitude[null]) {
    ++null;
  }
  double sidelobe = 0.0;
  for (std::size_t k = null; k < magnitude.size(); ++k) {
    sidelobe = std::fmax(sidelobe, magnitude[k]);
  }
  return {
      peak / kLength,
      kLength * (energy / kPadded) / (peak * peak),
      20.0 * std::log10(sidelobe / peak),
      -20.0 * std::log10(magnitude[kPadding / 2] / peak),
      static_cast<double>(null) / kPadding,
  };
}

struct Expected {
  const char* name;
  WindowKind kind;
  Figures figures;
  double bandwidthTolerance;  // bins
  double sidelobeTolerance;   // dB
};

// Well-known figures where they exist (rectangular -13.3 dB / 1.00 bin, Hann -31.5 dB / 1.50,
// Hamming -42.7 dB / 1.36, 4-term Blackman-Harris -92 dB / 2.00), measured ones for the rest.
// The Gaussian's sidelobes lie under the transform's rounding floor: it is only held below
// -200 dB.
const Expected kWindows[] = {
    {"COSIN", COSIN, {0.999, 1.5015, -31.47, 1.421, 2.0}, 0.001, 0.05},
    {"HAMMG", HAMMG, {0.5396, 1.36, -42.7, 1.749, 2.0}, 0.005, 0.1},
    {"HANNG", HANNG, {0.4995, 1.50, -31.5, 1.421, 2.0}, 0.005, 0.1},
    {"RECTG", RECTG, {1.0, 1.00, -13.3, 3.922, 1.0}, 0.001, 0.1},
    {"KBDER", KBDER, {0.5614, 1.5866, -16.48, 1.283, 1.78}, 0.001, 0.05},
    {"KBDHN", KBDHN, {0.4279, 1.8597, -22.13, 0.911, 2.27}, 0.001, 0.05},
    {"GAUSS", GAUSS, {0.1652, 4.2805, -250.0, 0.186, 19.39}, 0.001, 50.0},
    {"BKHAR", BKHAR, {0.3584, 2.00, -92.0, 0.824, 4.0}, 0.01, 0.1},
    {"BKMAN", BKMAN, {0.5149, 1.4681, -34.22, 1.492, 2.0}, 0.001, 0.05},
    {"NUTTL", NUTTL, {0.3554, 2.0232, -93.32, 0.810, 4.0}, 0.001, 0.05},
    {"BKNUT", BKNUT, {0.3632, 1.9780, -97.96, 0.849, 4.02}, 0.001, 0.05},
    {"LANCZ", LANCZ, {0.5889, 1.3003, -26.41, 1.888, 1.64}, 0.001, 0.05},
    {"NOWIN", NOWIN, {1.0, 1.00, -13.3, 3.922, 1.0}, 0.001, 0.1},
};

TEST(WindowProperties, MeasuredFiguresMatchTheTable) {
  for (const Expected& e : kWindows) {
    const Figures m = measure(e.kind);
    EXPECT_NEAR(m.coherentGain, e.figures.coherentGain, 0.001) << e.name;
    EXPECT_NEAR(m.noiseBandwidth, e.figures.noiseBandwidth, e.bandwidthTolerance) << e.name;
    EXPECT_NEAR(m.highestSidelobe, e.figures.highestSidelobe, e.sidelobeTolerance) << e.name;
    EXPECT_NEAR(m.scallopLoss, e.figures.scallopLoss, 0.01) << e.name;
    EXPECT_NEAR(m.firstNull, e.figures.firstNull, 0.05) << e.name;
  }
}

}  // namespace
