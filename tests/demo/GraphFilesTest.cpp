// Graph data files: header lines and rows byte for byte, paths, files that cannot be opened or
// written whole, and the named files with their announcement, removal and viewer launch.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "DemoTestSupport.h"
#include "demo/GraphFiles.h"
#include "demo/ViewerLaunch.h"

namespace {

using demo_test::fileExists;
using demo_test::readFile;

const char* const kCmds[] = {"Grafor.exe", "-xy", fbuf, nullptr};

// A working directory of its own with an empty Data directory, and a stub viewer first on PATH.
class DemoGraphFiles : public testing::Test {
protected:
  DemoGraphFiles() : cwd_(dir_.path()), searchPath_(dir_.path() + "/bin", false) {
    mkdir("Data", 0777);
    mkdir("bin", 0777);
    demo_test::writeStubViewer(dir_.path() + "/bin", log());
  }

  std::string log() const { return dir_.path() + "/launches.log"; }

  // Launches the stub with a marker argument and waits for it; a launch made before it would
  // have been recorded by then. Returns the launches other than the marker.
  std::vector<demo_test::Launch> launchesBeforeMarker() {
    const char* const marker[] = {"Grafor.exe", "marker", nullptr};
    launchViewer(marker);
    std::vector<demo_test::Launch> launches;
    for (std::size_t expected = 1; expected <= 16; ++expected) {
      launches = demo_test::waitForLaunches(log(), expected);
      if (!launches.empty() && launches.back().args == std::vector<std::string>{"marker"}) {
        launches.pop_back();
        return launches;
      }
    }
    ADD_FAILURE() << "the marker launch was not recorded";
    return launches;
  }

  demo_test::TemporaryDirectory dir_;
  demo_test::ScopedWorkingDirectory cwd_;
  demo_test::ScopedSearchPath searchPath_;
};

const double kValues[] = {32767.0, -0.5, 1.25, -16383.0};
const char kRows[] = "0\t32767.000000\n1\t-0.500000\n2\t1.250000\n3\t-16383.000000\n";

TEST_F(DemoGraphFiles, TestCaseFilesHoldTheirHeaderLinesAndRowsByteForByte) {
  const struct {
    const char* extension;
    const GraphTitles* titles;
    const char* header;
  } kinds[] = {
      {".RAW", nullptr, ""},
      {".DAT", &kSpectrumTitles,
       "#@graph.title  Spectrum\n#@graph.xaxis.title Frequency\n"
       "#@graph.yaxis.title Amplitude decibels\n"},
      {".PHA", &kPhaseTitles,
       "#@graph.title  Phase\n#@graph.xaxis.title Frequency\n#@graph.yaxis.title Angle\n"},
  };
  for (const auto& kind : kinds) {
    const std::string path = std::string("Data/CLEAN-00-NOWIN") + kind.extension;
    // An older, longer file of the same name is replaced.
    demo_test::writeFile(path, std::string(5000, 'x'));
    EXPECT_TRUE(writeTestCaseFile("CLEAN-00-NOWIN", kind.extension, kind.titles, kValues, 4));
    EXPECT_STREQ(fbuf, path.c_str());
    EXPECT_EQ(readFile(path), std::string(kind.header) + kRows) << path;

    EXPECT_TRUE(writeTestCaseFile("NOISY-00-NOWIN", kind.extension, kind.titles, kValues, 0));
    EXPECT_EQ(readFile(std::string("Data/NOISY-00-NOWIN") + kind.extension), kind.header);
  }
  EXPECT_TRUE(launchesBeforeMarker().empty());
}

TEST_F(DemoGraphFiles, NamedFilesAreAnnouncedReplacedAndShown) {
  // A link at the path is removed before the file is opened, so nothing is written through it.
  ASSERT_EQ(symlink("/dev/full", "Data/Noisy.dat"), 0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(writeNamedFile("Noisy.dat", "Creating a noisy data file, %s\n", kGeneratedDataTitles,
                             kValues, 4, kCmds));
  // Viewers started at nearly the same moment may record themselves in either order.
  EXPECT_EQ(demo_test::waitForLaunches(log(), 1).size(), 1u);
  EXPECT_TRUE(writeNamedFile("Filter.dat", "Creating a filtered data file, %s\n",
                             kFilteredDataTitles, kValues, 2, kCmds));
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Creating a noisy data file, Data/Noisy.dat\n"
            "Creating a filtered data file, Data/Filter.dat\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  struct stat status;
  ASSERT_EQ(lstat("Data/Noisy.dat", &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(readFile("Data/Noisy.dat"),
            std::string("#@graph.title Generated data\n#@graph.xaxis.title Time\n"
                        "#@graph.yaxis.title Amplitude\n") +
                kRows);
  EXPECT_EQ(readFile("Data/Filter.dat"),
            "#@graph.title Filtered data\n#@graph.xaxis.title Time\n"
            "#@graph.yaxis.title Amplitude\n0\t32767.000000\n1\t-0.500000\n");

  const std::vector<demo_test::Launch> launches = demo_test::waitForLaunches(log(), 2);
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0].args, (std::vector<std::string>{"-xy", "Data/Noisy.dat"}));
  EXPECT_EQ(launches[1].args, (std::vector<std::string>{"-xy", "Data/Filter.dat"}));
}

TEST_F(DemoGraphFiles, FilesThatCannotBeOpenedAreSkippedSilently) {
  ASSERT_EQ(rmdir("Data"), 0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(writeTestCaseFile("CLEAN-00-NOWIN", ".RAW", nullptr, kValues, 4));
  // The named file's announcement is still printed; nothing is written or launched.
  EXPECT_FALSE(writeNamedFile("Noisy.dat", "Creating a noisy data file, %s\n", kGeneratedDataTitles,
                              kValues, 4, kCmds));
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Creating a noisy data file, Data/Noisy.dat\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(fileExists("Data"));
  EXPECT_TRUE(launchesBeforeMarker().empty());
}

TEST_F(DemoGraphFiles, FilesThatCannotBeWrittenWholeAreRemovedAndReported) {
  // A few rows fail only when the file is closed, many already while rows are written.
  std::vector<double> many(16384, 1.0);
  for (std::int32_t rows : {4, 16384}) {
    ASSERT_EQ(symlink("/dev/full", "Data/CLEAN-00-NOWIN.RAW"), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writeTestCaseFile("CLEAN-00-NOWIN", ".RAW", nullptr, many.data(), rows));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error writing Data/CLEAN-00-NOWIN.RAW, the file was removed\n")
        << rows << " rows";
    EXPECT_FALSE(fileExists("Data/CLEAN-00-NOWIN.RAW")) << rows << " rows";
  }
}

// Writes fail once a file would grow beyond the soft size limit set for the scope.
class ScopedFileSizeLimit {
public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
  rlimit previous_;
  void (*previousHandler_)(int);
};

TEST_F(DemoGraphFiles, NamedFileThatCannotBeWrittenWholeIsNotShown) {
  std::vector<double> many(16384, 1.0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  {
    const ScopedFileSizeLimit limit(4096);
    EXPECT_FALSE(writeNamedFile("Filter.dat", "Creating a filtered data file, %s\n",
                                kFilteredDataTitles, many.data(), 16384, kCmds));
  }
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Creating a filtered data file, Data/Filter.dat\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error writing Data/Filter.dat, the file was removed\n");
  EXPECT_FALSE(fileExists("Data/Filter.dat"));
  EXPECT_TRUE(launchesBeforeMarker().empty());
}

TEST_F(DemoGraphFiles, PathsLongerThanTheBufferAreNeverCutShort) {
  // A cut-off path would name another file: neither it nor the named file's own is touched.
  const std::string name(300, 'N');
  const std::string cutOff = ("Data/" + name).substr(0, kPathCapacity - 1);
  demo_test::writeFile(cutOff, "kept");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(writeTestCaseFile(name.c_str(), ".RAW", nullptr, kValues, 4));
  EXPECT_FALSE(writeNamedFile(name.c_str(), "Creating a noisy data file, %s\n",
                              kGeneratedDataTitles, kValues, 4, kCmds));
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(readFile(cutOff), "kept");
  EXPECT_TRUE(launchesBeforeMarker().empty());
}

}  // namespace
