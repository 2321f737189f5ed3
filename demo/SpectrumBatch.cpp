// The spectrum batch: the time record, the spectrum in dB relative to the fundamental and the
// phase spectrum of every test case, written as graph data files.
#include <cstdio>

#include "demo/GraphFiles.h"
#include "demo/Phases.h"
#include "demo/SpectrumBins.h"
#include "demo/TestCases.h"

namespace {

constexpr std::int32_t kFilesPerTestCase = 3;
// Keeps ln away from zero magnitudes.
constexpr double kLogFloor = 0.1;
// The spectral files hold the bins below ten times the fundamental.
constexpr double kHarmonicSpan = 10.0;

struct Buffers {
  RawRecord rawRecord;
  SampleVector windowVec;
  SampleVector realVec;
  SampleVector imagVec;
  SampleVector spectrumVec;
  std::int32_t count;
  std::int32_t sizeExponent;  // count = 2^sizeExponent
  std::int32_t half;
};

// Writes the three files of a test case. windowVec already holds the test case's window when
// windowReady is true (the case before it used the same one; nothing else writes windowVec).
void writeTestCase(const Buffers& b, const TestCase& testCase, bool windowReady, double dbFactor) {
  signalDsp.fillVector(b.imagVec, 0.0, b.count);
  (demoRunner.*testCase.generator)(b.rawRecord, testCase.phase, b.count);
  if (!windowReady) {
    (signalDsp.*testCase.window)(b.windowVec, b.count);
  }
  signalDsp.fromInt16(b.realVec, b.rawRecord, b.count);
  writeTestCaseFile(testCase.name, ".RAW", nullptr, b.realVec, b.count);

  signalDsp.multiplyInPlace(b.realVec, b.windowVec, b.count);
  signalDsp.fft(b.realVec, b.imagVec, b.sizeExponent, 0);
  signalDsp.computeMagnitude(b.spectrumVec, b.realVec, b.imagVec, b.half);
  signalDsp.addScalar(b.spectrumVec, kLogFloor, b.half);
  signalDsp.lnInPlace(b.spectrumVec, b.half);

  // The fundamental is sought in the logarithmic spectrum; the spectrum becomes dB relative to
  // the bin it truncates to.
  const double f = signalDsp.findPeak(b.spectrumVec, b.half);
  const std::int32_t rows = spectralRows(f, kHarmonicSpan, b.half);
  if (rows > 0) {
    signalDsp.subtractScalar(b.spectrumVec, b.spectrumVec[truncatedBin(f, b.half)], b.half);
    signalDsp.multiplyScalar(b.spectrumVec, dbFactor, b.half);
  }
  writeTestCaseFile(testCase.name, ".DAT", &kSpectrumTitles, b.spectrumVec, rows);

  signalDsp.computePhase(b.spectrumVec, b.realVec, b.imagVec, b.half);
  writeTestCaseFile(testCase.name, ".PHA", &kPhaseTitles, b.spectrumVec, rows);
}

}  // namespace

void runSpectrumBatch(RawRecord rawRecord, SampleVector windowVec, SampleVector realVec,
                      SampleVector imagVec, SampleVector spectrumVec, double dbFactor,
                      std::int32_t count) {
  std::printf("Writing %d files....", kFilesPerTestCase * kTestCaseCount);
  std::fflush(stdout);

  // The smallest power of two not below count; the record is transformed as it is, so only a
  // count that is a power of two itself can be processed.
  std::int32_t m = 0;
  std::int64_t n = 1;
  while (m < 32 && n < count) {
    ++m;
    n *= 2;
  }
  if (n == count) {
    const Buffers buffers{rawRecord, windowVec, realVec, imagVec, spectrumVec, count, m, count / 2};
    // The table groups its cases by window, so most cases reuse the window of the case before.
    const TestCase* previous = nullptr;
    for (const TestCase& testCase : kTestCases) {
      writeTestCase(buffers, testCase, previous != nullptr && previous->window == testCase.window,
                    dbFactor);
      previous = &testCase;
    }
  }
  std::fputs("Done!\n", stdout);
}
