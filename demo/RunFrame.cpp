// The run frame: the output directory, the run's buffers and the order of the phases.
#include <sys/stat.h>

#include <cmath>

#include "demo/CheckedArray.h"
#include "demo/DemoRunner.h"
#include "demo/Phases.h"
#include "io/GraphFormat.h"

DemoRunner demoRunner;

namespace {

// The numbers printed when a run buffer cannot be obtained.
constexpr std::int32_t kRawRecordLine = 450;
constexpr std::int32_t kSignalVecLine = 455;
constexpr std::int32_t kSpectrumVecLine = 460;
constexpr std::int32_t kWindowVecLine = 465;
constexpr std::int32_t kRealVecLine = 588;
constexpr std::int32_t kImagVecLine = 593;

}  // namespace

std::int32_t DemoRunner::run() const {
  // An existing directory is fine; without one every file open fails and the file is skipped.
  static_cast<void>(mkdir(graphformat::kDataDirectory, 0777));

  RawRecord rawRecord = obtainCheckedArray<std::int16_t>(kRecordLength, kRawRecordLine);
  SampleVector signalVec = obtainCheckedArray<double>(kRecordLength, kSignalVecLine);
  SampleVector spectrumVec = obtainCheckedArray<double>(kRecordLength, kSpectrumVecLine);
  SampleVector windowVec = obtainCheckedArray<double>(kRecordLength, kWindowVecLine);

  // Turns a difference of natural logarithms into decibels.
  const double dbFactor = 20.0 / std::log(10.0);
  runHarmonicReport(rawRecord, signalVec, spectrumVec, windowVec, dbFactor, kRecordLength);

  SampleVector realVec = obtainCheckedArray<double>(kRecordLength, kRealVecLine);
  SampleVector imagVec = obtainCheckedArray<double>(kRecordLength, kImagVecLine);
  runSpectrumBatch(rawRecord, windowVec, realVec, imagVec, spectrumVec, dbFactor, kRecordLength);

  verifySquareWave(spectrumVec, kRecordLength);

  scopedsp::releaseArray(realVec);
  scopedsp::releaseArray(imagVec);
  scopedsp::releaseArray(rawRecord);
  scopedsp::releaseArray(windowVec);
  scopedsp::releaseArray(signalVec);
  scopedsp::releaseArray(spectrumVec);

  runAveragingDemo(kRecordLength);
  return 0;
}
