// The averaging demo: noise suppression by averaging repeated noisy acquisitions, in two ways,
// with each result written as a graph data file and shown in the viewer.
#include <cstdio>

#include "demo/CheckedArray.h"
#include "demo/DemoRunner.h"
#include "demo/GraphFiles.h"
#include "demo/Phases.h"
#include "io/GraphFormat.h"
#include "measure/WaveMeasure.h"

namespace {

constexpr std::int32_t kRounds = 4096;
// The running average halves the weight of everything before the newest acquisition.
constexpr double kRunningDivisor = 2.0;
constexpr double kSumDivisor = 4096.0;

// The numbers printed when one of the three vectors cannot be obtained.
constexpr std::int32_t kAcquiredVecLine = 700;
constexpr std::int32_t kPreviousVecLine = 705;
constexpr std::int32_t kFilteredVecLine = 710;

constexpr char kNoisyAnnouncement[] = "Creating a noisy data file, %s\n";
constexpr char kFilteredAnnouncement[] = "Creating a filtered data file, %s\n";

}  // namespace

void runAveragingDemo(std::int32_t count) {
  SampleVector acquiredVec = obtainCheckedArray<double>(count, kAcquiredVecLine);
  SampleVector previousVec = obtainCheckedArray<double>(count, kPreviousVecLine);
  SampleVector filteredVec = obtainCheckedArray<double>(count, kFilteredVecLine);
  // The path entry is fbuf itself, so every launch gets the file just written.
  const char* const cmds[] = {graphformat::kViewerProgram, graphformat::kViewerOption, fbuf,
                              nullptr};

  demoRunner.acquireNoisy(filteredVec, count);
  writeNamedFile("Noisy.dat", kNoisyAnnouncement, kGeneratedDataTitles, filteredVec, count, cmds);

  // Each round combines a fresh acquisition with the result of the round before, kept in
  // filteredVec; the rounds run a block of the record at a time. acquiredVec and previousVec,
  // which held an acquisition's doubles and the round before's result when the rounds went one
  // after the other, are still obtained in their turn: their allocation numbers and failure
  // messages are part of the run's behaviour.
  std::fputs("Filtering the data\n", stdout);
  demoRunner.averageNoisyRounds(filteredVec, kRunningDivisor, kRounds, count);
  writeNamedFile("Filter.dat", kFilteredAnnouncement, kFilteredDataTitles, filteredVec, count,
                 cmds);

  // The sum starts from the running average, not from zero.
  std::fputs("Filtering the data another way\n", stdout);
  demoRunner.sumNoisyRounds(filteredVec, kRounds, count);
  signalDsp.divideScalar(filteredVec, kSumDivisor, count);
  writeNamedFile("OtherFilter.dat", kFilteredAnnouncement, kFilteredDataTitles, filteredVec, count,
                 cmds);

  scopedsp::releaseArray(acquiredVec);
  scopedsp::releaseArray(previousVec);
  scopedsp::releaseArray(filteredVec);
}
