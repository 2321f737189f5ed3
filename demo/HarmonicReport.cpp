// The harmonic report: the fundamental and the levels of harmonics two to five of a tone with
// harmonics and of a clean tone, from doFFT of the Gaussian-weighted records.
#include <cstdio>

#include "demo/DemoRunner.h"
#include "demo/Phases.h"
#include "demo/SpectrumBins.h"

namespace {

constexpr std::int32_t kPasses = 4;
constexpr double kSignalPhase = 90.0;
// Keeps ln away from zero magnitudes.
constexpr double kLogFloor = 1e-50;
constexpr std::int32_t kHarmonics = 5;

// One analysed signal: the fundamental f as a fractional bin, the positions k * f of harmonics
// 1 to 5 (formed as f, f + f, f * 3.0, f * 4.0 and f * 5.0) and the natural logarithms of the
// magnitudes at the truncated positions.
struct Harmonics {
  double fundamental;
  double at[kHarmonics];
  double level[kHarmonics];
};

// The labels of the level lines after the first, with their spacing.
constexpr const char* kHarmonicFormats[kHarmonics - 1] = {
    "Second harmonic = %4.4f dB\n",
    "Third harmonic  = %4.4f dB\n",
    "Fourth harmonic = %4.4f dB\n",
    "Fifth harmonic  = %4.4f dB\n",
};

struct Buffers {
  RawRecord rawRecord;
  SampleVector signalVec;
  SampleVector spectrumVec;
  SampleVector windowVec;
  std::int32_t count;
  std::int32_t half;
};

// Generates, weights and analyses one signal, leaves its logarithmic spectrum in the lower half
// of spectrumVec and prints its block.
Harmonics reportSignal(const Buffers& b, Generator generator, const char* heading,
                       double dbFactor) {
  (demoRunner.*generator)(b.rawRecord, kSignalPhase, b.count);
  signalDsp.fromInt16(b.signalVec, b.rawRecord, b.count);
  signalDsp.multiplyInPlace(b.signalVec, b.windowVec, b.count);
  const double f = signalDsp.doFFT(b.spectrumVec, b.signalVec, RECTG, b.count);
  signalDsp.addScalar(b.spectrumVec, kLogFloor, b.half);
  signalDsp.lnInPlace(b.spectrumVec, b.half);

  Harmonics h{f, {f, f + f, f * 3.0, f * 4.0, f * 5.0}, {}};
  for (std::int32_t k = 0; k < kHarmonics; ++k) {
    h.level[k] = levelAtBin(b.spectrumVec, h.at[k], b.half);
  }
  std::fputs(heading, stdout);
  std::printf("Fund. frequency = %4.4f (fractional samples)\n", h.fundamental);
  for (std::int32_t k = 1; k < kHarmonics; ++k) {
    std::printf(kHarmonicFormats[k - 1], (h.level[k] - h.level[0]) * dbFactor);
  }
  return h;
}

}  // namespace

void runHarmonicReport(RawRecord rawRecord, SampleVector signalVec, SampleVector spectrumVec,
                       SampleVector windowVec, double dbFactor, std::int32_t count) {
  const Buffers buffers{rawRecord, signalVec, spectrumVec, windowVec, count, count / 2};
  signalDsp.buildGaussWindow(windowVec, count);
  // doFFT leaves its output untouched when it cannot obtain its scratch memory; the levels are
  // then read from zeros rather than from unset memory.
  signalDsp.fillVector(spectrumVec, 0.0, count);

  for (std::int32_t pass = 0; pass < kPasses; ++pass) {
    reportSignal(buffers, &DemoRunner::makeDirty, "Dirty data:\n", dbFactor);
    const Harmonics clean =
        reportSignal(buffers, &DemoRunner::makeClean, "Clean data:\n", dbFactor);

    // The clean spectrum in dB relative to its fundamental, in place.
    signalDsp.subtractScalar(spectrumVec, clean.level[0], buffers.half);
    signalDsp.multiplyScalar(spectrumVec, dbFactor, buffers.half);

    std::fputs("Clean data (pre windowed (1)) :\n", stdout);
    std::printf("Fundamental dB  = %4.4f dB\n", levelAtBin(spectrumVec, clean.at[0], buffers.half));
    for (std::int32_t k = 1; k < kHarmonics; ++k) {
      std::printf(kHarmonicFormats[k - 1], levelAtBin(spectrumVec, clean.at[k], buffers.half));
    }
  }
}
