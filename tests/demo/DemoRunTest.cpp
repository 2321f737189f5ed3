// Whole runs of the built demo, each in a fresh directory with a stub viewer first on PATH:
// a normal run (over a Data directory with stale files), a run whose Data cannot be a
// directory, and a run in which one file cannot be written. The three run once, side by side,
// and every test below checks what they left.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DemoTestSupport.h"
#include "demo/DemoRunner.h"
#include "demo/TestCases.h"

namespace {

using demo_test::readFile;
using demo_test::splitLines;

struct DemoRun {
  std::string name;
  std::string dir;  // working directory of the run
  std::string log;  // launches of its stub viewer
  std::string out, err;
  int status = -1;
};

std::string dataPath(const DemoRun& run, const std::string& file) {
  return run.dir + "/Data/" + file;
}

std::set<std::string> dataFiles(const DemoRun& run) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(run.dir + "/Data")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// "<index>\t<value>" rows, checked for their numbering; returns the values' texts.
std::vector<std::string> rowValues(const std::vector<std::string>& lines, std::size_t first,
                                   const std::string& file) {
  std::vector<std::string> values;
  for (std::size_t i = first; i < lines.size(); ++i) {
    const std::string prefix = std::to_string(i - first) + "\t";
    if (lines[i].compare(0, prefix.size(), prefix) != 0) {
      ADD_FAILURE() << file << ": row " << i - first << " reads \"" << lines[i] << "\"";
      return values;
    }
    values.push_back(lines[i].substr(prefix.size()));
  }
  return values;
}

const char kSpectrumHeader[] =
    "#@graph.title  Spectrum\n#@graph.xaxis.title Frequency\n"
    "#@graph.yaxis.title Amplitude decibels\n";
const char kPhaseHeader[] =
    "#@graph.title  Phase\n#@graph.xaxis.title Frequency\n#@graph.yaxis.title Angle\n";
const char kGeneratedHeader[] =
    "#@graph.title Generated data\n#@graph.xaxis.title Time\n#@graph.yaxis.title Amplitude\n";
const char kFilteredHeader[] =
    "#@graph.title Filtered data\n#@graph.xaxis.title Time\n#@graph.yaxis.title Amplitude\n";
const char* const kNamedFiles[] = {"Noisy.dat", "Filter.dat", "OtherFilter.dat"};

class DemoRuns : public testing::Test {
protected:
  static void SetUpTestSuite() {
    root_ = new demo_test::TemporaryDirectory();
    normal_ = prepare("normal");
    withoutData_ = prepare("without-data");
    fullFile_ = prepare("full-file");

    // Stale files: a longer spectrum file to be truncated, and a link where a named file goes,
    // which must be removed rather than written through.
    mkdir((normal_.dir + "/Data").c_str(), 0777);
    demo_test::writeFile(dataPath(normal_, "CLEAN-00-NOWIN.DAT"), std::string(600000, '7'));
    symlink("/dev/full", dataPath(normal_, "Noisy.dat").c_str());
    // Data as a plain file: no directory can be made and no file opened under it.
    demo_test::writeFile(withoutData_.dir + "/Data", "not a directory\n");
    // Every write to this one file fails.
    mkdir((fullFile_.dir + "/Data").c_str(), 0777);
    symlink("/dev/full", dataPath(fullFile_, "CLEAN-00-NOWIN.RAW").c_str());

    std::string command;
    for (const DemoRun* run : {&normal_, &withoutData_, &fullFile_}) {
      command += "(cd '" + run->dir + "' && PATH='" + root_->path() + "/" + run->name +
                 "-bin':\"$PATH\" '" SCOPEDSP_DEMO_EXECUTABLE "' >'" + root_->path() + "/" +
                 run->name + ".out' 2>'" + root_->path() + "/" + run->name + ".err'; echo $? >'" +
                 root_->path() + "/" + run->name + ".status') & ";
    }
    command += "wait";
    const int shell = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(shell) && WEXITSTATUS(shell) == 0) << command;

    for (DemoRun* run : {&normal_, &withoutData_, &fullFile_}) {
      const std::string base = root_->path() + "/" + run->name;
      run->out = readFile(base + ".out");
      run->err = readFile(base + ".err");
      run->status = std::atoi(readFile(base + ".status").c_str());
    }
    // Each run has started its viewers before it ended; the launched ones record themselves
    // shortly after.
    demo_test::waitForLaunches(normal_.log, 3);
    demo_test::waitForLaunches(fullFile_.log, 3);
  }

  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  static DemoRun prepare(const std::string& name) {
    DemoRun run;
    run.name = name;
    run.dir = root_->path() + "/" + name;
    run.log = root_->path() + "/" + name + ".log";
    mkdir(run.dir.c_str(), 0777);
    const std::string bin = run.dir + "-bin";
    mkdir(bin.c_str(), 0777);
    demo_test::writeStubViewer(bin, run.log);
    return run;
  }

  static demo_test::TemporaryDirectory* root_;
  static DemoRun normal_;
  static DemoRun withoutData_;
  static DemoRun fullFile_;
};

demo_test::TemporaryDirectory* DemoRuns::root_ = nullptr;
DemoRun DemoRuns::normal_;
DemoRun DemoRuns::withoutData_;
DemoRun DemoRuns::fullFile_;

TEST_F(DemoRuns, CompleteRunEndsWithStatusZeroAndNothingOnStandardError) {
  EXPECT_EQ(normal_.status, 0);
  EXPECT_EQ(normal_.err, "");
}

// Parses "<label><number> dB" and returns the number.
double levelOf(const std::string& line, const std::string& label) {
  EXPECT_EQ(line.compare(0, label.size(), label), 0) << line;
  EXPECT_EQ(line.substr(line.size() - 3), " dB") << line;
  return std::stod(line.substr(label.size()));
}

TEST_F(DemoRuns, HarmonicReportPrintsFourIdenticalPasses) {
  const std::vector<std::string> lines = splitLines(normal_.out);
  ASSERT_GE(lines.size(), 72u);
  for (std::size_t i = 18; i < 72; ++i) {
    EXPECT_EQ(lines[i], lines[i % 18]) << "line " << i;
  }
  EXPECT_EQ(lines[0], "Dirty data:");
  EXPECT_EQ(lines[1], "Fund. frequency = 32.0000 (fractional samples)");
  const char* const labels[] = {
      "Second harmonic = ", "Third harmonic  = ", "Fourth harmonic = ", "Fifth harmonic  = "};
  for (int k = 0; k < 3; ++k) {
    // Harmonics of a tenth of the fundamental's amplitude.
    EXPECT_NEAR(levelOf(lines[2 + k], labels[k]), -20.0, 0.05);
  }
  EXPECT_LT(levelOf(lines[5], labels[3]), -60.0);

  EXPECT_EQ(lines[6], "Clean data:");
  EXPECT_EQ(lines[7], "Fund. frequency = 32.0000 (fractional samples)");
  EXPECT_EQ(lines[12], "Clean data (pre windowed (1)) :");
  EXPECT_EQ(lines[13], "Fundamental dB  = 0.0000 dB");
  for (int k = 0; k < 4; ++k) {
    EXPECT_LT(levelOf(lines[8 + k], labels[k]), -60.0);
    // The same subtraction and factor applied to the same stored levels.
    EXPECT_EQ(lines[14 + k], lines[8 + k]);
  }
}

TEST_F(DemoRuns, BatchSelfCheckAndAveragingPrintTheirLinesInOrder) {
  const std::vector<std::string> lines = splitLines(normal_.out);
  const std::vector<std::string> expected = {
      "Writing 201 files....Done!",
      "The square wave is verified to have 32 cycles",
      "Period from MeasurePeriod() = 0.03125",
      "Frequency from MeasureFrequency = 32.0",
      "Frequency from doFFT() = 32.0",
      "This is 32.0 cycles in 16384 samples.",
      "With a sample rate of 16384.0 Hz, the frequency is 32.0 Hz",
      "Creating a noisy data file, Data/Noisy.dat",
      "Filtering the data",
      "Creating a filtered data file, Data/Filter.dat",
      "Filtering the data another way",
      "Creating a filtered data file, Data/OtherFilter.dat",
  };
  ASSERT_EQ(lines.size(), 72 + expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 72, lines.end()), expected);
  EXPECT_EQ(normal_.out.back(), '\n');
}

TEST_F(DemoRuns, DataHoldsTheThreeFilesOfEveryTestCaseAndTheThreeNamedFiles) {
  std::set<std::string> expected(std::begin(kNamedFiles), std::end(kNamedFiles));
  for (const TestCase& testCase : kTestCases) {
    for (const char* extension : {".RAW", ".DAT", ".PHA"}) {
      expected.insert(std::string(testCase.name) + extension);
    }
  }
  ASSERT_EQ(expected.size(), 204u);
  EXPECT_EQ(dataFiles(normal_), expected);
  EXPECT_TRUE(expected.count("DIST0-00-BKMAN.RAW"));
}

TEST_F(DemoRuns, TimeRecordsHoldEverySampleWithoutHeader) {
  for (const TestCase& testCase : kTestCases) {
    const std::string file = std::string(testCase.name) + ".RAW";
    const std::vector<std::string> lines = splitLines(readFile(dataPath(normal_, file)));
    ASSERT_EQ(lines.size(), 16384u) << file;
    rowValues(lines, 0, file);
  }
  // The clean tone at phase 0, sample for sample.
  std::vector<std::int16_t> clean(kRecordLength);
  demoRunner.makeClean(clean.data(), 0.0, kRecordLength);
  std::string expected;
  char row[64];
  for (std::int32_t i = 0; i < kRecordLength; ++i) {
    std::snprintf(row, sizeof row, "%d\t%f\n", i, static_cast<double>(clean[i]));
    expected += row;
  }
  const std::string raw = readFile(dataPath(normal_, "CLEAN-00-NOWIN.RAW"));
  EXPECT_EQ(raw.substr(0, 15), "0\t32767.000000\n");
  EXPECT_EQ(raw, expected);
}

TEST_F(DemoRuns, SpectraHoldTheBinsBelowTenTimesTheFundamental) {
  // In these noisy rows bin 0 outweighs the tone, so the peak is bin 0 and no row is written.
  const std::set<std::int32_t> dcWins = {10, 11, 13, 31, 32, 34, 54, 55, 56};
  for (std::int32_t row = 0; row < kTestCaseCount; ++row) {
    const std::string name = kTestCases[row].name;
    const std::string spectrum = readFile(dataPath(normal_, name + ".DAT"));
    const std::string phase = readFile(dataPath(normal_, name + ".PHA"));
    if (dcWins.count(row)) {
      EXPECT_EQ(spectrum, kSpectrumHeader) << name;
      EXPECT_EQ(phase, kPhaseHeader) << name;
      continue;
    }
    ASSERT_EQ(spectrum.compare(0, sizeof kSpectrumHeader - 1, kSpectrumHeader), 0) << name;
    ASSERT_EQ(phase.compare(0, sizeof kPhaseHeader - 1, kPhaseHeader), 0) << name;
    const std::vector<std::string> levels = rowValues(splitLines(spectrum), 3, name + ".DAT");
    const std::vector<std::string> angles = rowValues(splitLines(phase), 3, name + ".PHA");
    // f within 0.1 of 32: 319 rows put (int) f at 31, 320 rows at 32; that bin reads 0 dB.
    ASSERT_TRUE(levels.size() == 319 || levels.size() == 320) << name << ": " << levels.size();
    EXPECT_EQ(angles.size(), levels.size()) << name;
    EXPECT_EQ(levels[levels.size() / 10], "0.000000") << name;
    for (const std::string& angle : angles) {
      const double degrees = std::stod(angle);
      ASSERT_TRUE(degrees >= -180.0 && degrees <= 180.0) << name << ": " << angle;
    }
  }
  // Away from its tone the clean, unwindowed spectrum holds rounding noise only.
  const std::vector<std::string> clean =
      rowValues(splitLines(readFile(dataPath(normal_, "CLEAN-00-NOWIN.DAT"))), 3, "CLEAN");
  ASSERT_EQ(clean.size(), 320u);
  for (std::size_t bin = 0; bin < clean.size(); ++bin) {
    if (bin != 32) {
      ASSERT_LT(std::stod(clean[bin]), -60.0) << "bin " << bin;
    }
  }
}

// Mean, smallest and largest value of a named file's rows, after checking its header.
struct RowSummary {
  double mean, smallest, largest;
  std::string first;
};

RowSummary summarise(const DemoRun& run, const char* file, const char* header) {
  const std::string text = readFile(dataPath(run, file));
  EXPECT_EQ(text.compare(0, std::char_traits<char>::length(header), header), 0) << file;
  const std::vector<std::string> values = rowValues(splitLines(text), 3, file);
  EXPECT_EQ(values.size(), 16384u) << file;
  RowSummary summary{0.0, 1e300, -1e300, splitLines(text).at(3)};
  for (const std::string& value : values) {
    const double v = std::stod(value);
    summary.mean += v;
    summary.smallest = std::min(summary.smallest, v);
    summary.largest = std::max(summary.largest, v);
  }
  summary.mean /= static_cast<double>(values.size());
  return summary;
}

TEST_F(DemoRuns, AveragingFilesHoldTheirAcquisitionsAndAverages) {
  // The pseudo-random sequence runs through the fifteen noisy test cases first; then the noisy
  // acquisition discards its odd draws and adds half of the next one to 16384.
  demo_test::ReferenceRandom random;
  for (int noisyRow = 0; noisyRow < 15; ++noisyRow) {
    while (random.next() % 2 != 0) {
    }
    for (std::int32_t i = 0; i < kRecordLength; ++i) {
      random.next();
    }
  }
  while (random.next() % 2 != 0) {
  }
  const std::string firstRow = "0\t" + std::to_string(16384 + random.next() / 2) + ".000000";

  const RowSummary noisy = summarise(normal_, "Noisy.dat", kGeneratedHeader);
  const RowSummary filter = summarise(normal_, "Filter.dat", kFilteredHeader);
  const RowSummary other = summarise(normal_, "OtherFilter.dat", kFilteredHeader);
  EXPECT_EQ(noisy.first, firstRow);
  // Weighted means of acquisitions stay within one acquisition's range; the tone averages to
  // zero over its whole cycles and leaves the noise's mean.
  for (const RowSummary* s : {&noisy, &filter}) {
    EXPECT_GE(s->smallest, -16383.0);
    EXPECT_LE(s->largest, 32767.0);
  }
  for (const RowSummary* s : {&noisy, &filter, &other}) {
    EXPECT_NEAR(s->mean, 8192.0, 100.0);
  }
  // The link that stood at Noisy.dat was replaced by the file.
  struct stat status;
  ASSERT_EQ(lstat(dataPath(normal_, "Noisy.dat").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
}

TEST_F(DemoRuns, ViewerIsStartedOnEachNamedFileInOrder) {
  const std::vector<demo_test::Launch> launches = demo_test::readLaunches(normal_.log);
  ASSERT_EQ(launches.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(launches[i].program, "Grafor.exe");
    EXPECT_EQ(launches[i].args,
              (std::vector<std::string>{"-xy", std::string("Data/") + kNamedFiles[i]}));
  }
}

TEST_F(DemoRuns, WithoutDataDirectoryTheRunPrintsTheSameAndWritesNothing) {
  EXPECT_EQ(withoutData_.status, 0);
  EXPECT_EQ(withoutData_.out, normal_.out);
  EXPECT_EQ(withoutData_.err, "");
  EXPECT_EQ(readFile(withoutData_.dir + "/Data"), "not a directory\n");
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(withoutData_.dir)) {
    EXPECT_EQ(entry.path().filename(), "Data");
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
  EXPECT_TRUE(demo_test::readLaunches(withoutData_.log).empty());
}

TEST_F(DemoRuns, FileThatCannotBeWrittenIsRemovedReportedAndTheRunGoesOn) {
  EXPECT_EQ(fullFile_.status, 0);
  EXPECT_EQ(fullFile_.out, normal_.out);
  EXPECT_EQ(fullFile_.err, "Error writing Data/CLEAN-00-NOWIN.RAW, the file was removed\n");
  std::set<std::string> expected = dataFiles(normal_);
  expected.erase("CLEAN-00-NOWIN.RAW");
  EXPECT_EQ(dataFiles(fullFile_), expected);
  // The files after it are complete: the same as those of the normal run.
  for (const char* file : {"CLEAN-00-NOWIN.DAT", "CLEAN-00-NOWIN.PHA", "OtherFilter.dat"}) {
    EXPECT_EQ(readFile(dataPath(fullFile_, file)), readFile(dataPath(normal_, file))) << file;
  }
  EXPECT_EQ(demo_test::readLaunches(fullFile_.log).size(), 3u);
}

}  // namespace
