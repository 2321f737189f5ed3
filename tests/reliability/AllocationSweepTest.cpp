// The allocation-failure sweep: a whole demo run with allocation number k failing, for every
// allocation from the run's first buffer through the first allocations of the averaging demo,
// and for a sample of the 8193 scratch records of its acquisitions. Every run happens in a
// forked child, in a directory of its own, with no viewer on the search path and with the free
// store filling new blocks with a pattern, so that unset memory cannot pass for zeros. Each
// run is held against an undisturbed run and against what the owner of the failing allocation
// promises:
//   - a run buffer: its message with its number, status 1, nothing after it;
//   - the scratch arrays of doFFT: a fundamental of 0.0, with which the harmonic report prints
//     that signal's block and goes on (the rest of the run as without the failure), and which
//     the self-check reports and stops on;
//   - the weights of applyWindow: the record stays unwindowed, which for the report's RECTG
//     changes nothing, and for the self-check's COSIN still finds the square wave's 32;
//   - the edge lists of MeasurePeriod: 0.0 for the period (and so an infinite frequency), which
//     the self-check reports and stops on;
//   - the averaging demo's vectors and the scratch record of acquireNoisy: their message with
//     their number, status 1.
// Every file a run leaves must be byte for byte the undisturbed run's file of that name, and a
// run that completes must leave nothing allocated. In the sanitizer build LeakSanitizer checks
// the runs that stop as well: its report would land in the run's standard error, which must
// hold the one expected message.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AllocationControl.h"
#include "demo/DemoRunner.h"

#if defined(__SANITIZE_ADDRESS__)
#define SWEEP_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SWEEP_UNDER_ASAN 1
#endif
#endif

#ifdef SWEEP_UNDER_ASAN
// AddressSanitizer fills the first 4 KiB of every new block by default; the run's buffers are
// larger.
extern "C" const char* __asan_default_options() {
  return "max_malloc_fill_size=1048576";
}
#endif

namespace {

namespace fs = std::filesystem;

// The run's allocations in order, as the demo makes them.
constexpr std::int64_t kRawRecord = 1;
constexpr std::int64_t kSignalVec = 2;
constexpr std::int64_t kSpectrumVec = 3;
constexpr std::int64_t kWindowVec = 4;
// Four passes of the harmonic report, each doFFT of the dirty and then of the clean tone:
// real scratch, imaginary scratch, window weights.
constexpr std::int64_t kFirstReportAllocation = 5;
constexpr std::int32_t kReportPasses = 4;
constexpr std::int64_t kAllocationsPerDoFft = 3;
constexpr std::int64_t kRealVec =
    kFirstReportAllocation + kReportPasses * 2 * kAllocationsPerDoFft;  // 29
constexpr std::int64_t kImagVec = kRealVec + 1;
// Self-check: MeasurePeriod's and MeasureFrequency's edge lists, then doFFT.
constexpr std::int64_t kPeriodEdges = 31;
constexpr std::int64_t kFrequencyEdges = 32;
constexpr std::int64_t kSelfCheckReal = 33;
constexpr std::int64_t kSelfCheckImag = 34;
constexpr std::int64_t kSelfCheckWeights = 35;
constexpr std::int64_t kAcquiredVec = 36;
constexpr std::int64_t kPreviousVec = 37;
constexpr std::int64_t kFilteredVec = 38;
// The scratch record of acquisition j (1 .. 8193) is allocation kFirstAcquisition + j - 1.
constexpr std::int64_t kFirstAcquisition = 39;
constexpr std::int64_t kAcquisitions = 8193;
constexpr std::int64_t kAllocations = kFirstAcquisition + kAcquisitions - 1;

// Console lines of an undisturbed run: the report's 72, the batch's one, the self-check's six,
// then the averaging demo's five.
constexpr std::size_t kReportLines = 72;
constexpr std::size_t kLinesPerSignal = 6;
constexpr std::size_t kLinesPerPass = 18;
constexpr std::size_t kThroughBatch = kReportLines + 1;
constexpr std::size_t kThroughSquareWave = kThroughBatch + 1;
constexpr std::size_t kThroughPeriod = kThroughSquareWave + 1;
constexpr std::size_t kThroughFrequency = kThroughPeriod + 1;
constexpr std::size_t kThroughSelfCheck = kThroughBatch + 6;
constexpr std::size_t kThroughNoisyFile = kThroughSelfCheck + 2;
constexpr std::size_t kThroughFilterFile = kThroughNoisyFile + 2;

constexpr const char* kNamedFiles[] = {"Noisy.dat", "Filter.dat", "OtherFilter.dat"};

struct FileDigest {
  std::uintmax_t size;
  std::uint64_t hash;
  bool operator==(const FileDigest&) const = default;
};

struct DemoRun {
  std::int64_t failing = 0;  // the allocation made to fail, 0 for none
  int status = -1;           // exit status, or -1 when the child did not exit
  std::string out;
  std::string err;
  std::map<std::string, FileDigest> files;  // every file under Data
  std::int64_t allocations = -1;            // requested by a run that returned (-1: it did not)
  std::int64_t live = -1;                   // of those, still allocated when it returned
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

FileDigest digestOf(const fs::path& path) {
  std::uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a
  for (const char c : readFile(path)) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return {fs::file_size(path), hash};
}

// The child: runs the demo in dir and ends, leaving its streams and allocation figures there.
[[noreturn]] void runChild(const fs::path& dir, std::int64_t failing) {
  fs::current_path(dir);
  fs::create_directory("empty");
  setenv("PATH", (dir / "empty").c_str(), 1);
  if (std::freopen("out", "w", stdout) == nullptr || std::freopen("err", "w", stderr) == nullptr) {
    std::_Exit(120);
  }
  // Blocks from the heap (not fresh zeroed pages), each filled with a pattern.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_PERTURB, 0x5a);
  if (failing > 0) {
    allocation_control::failAllocations(failing);
  } else {
    allocation_control::reset();
  }
  const std::int32_t status = demoRunner.run();
  const std::int64_t allocations = allocation_control::allocationCount();
  const std::int64_t live = allocation_control::liveAllocations();
  allocation_control::reset();
  std::fflush(stdout);
  if (std::FILE* stats = std::fopen("stats", "w")) {
    std::fprintf(stats, "%lld %lld\n", static_cast<long long>(allocations),
                 static_cast<long long>(live));
    std::fclose(stats);
  }
  std::exit(status);
}

DemoRun collect(const fs::path& dir, std::int64_t failing, int waitStatus) {
  DemoRun run;
  run.failing = failing;
  run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  run.out = readFile(dir / "out");
  run.err = readFile(dir / "err");
  std::istringstream stats(readFile(dir / "stats"));
  stats >> run.allocations >> run.live;
  if (fs::is_directory(dir / "Data")) {
    for (const auto& entry : fs::directory_iterator(dir / "Data")) {
      run.files[entry.path().filename().string()] = digestOf(entry.path());
    }
  }
  return run;
}

// One run per entry of failing, a few side by side.
std::vector<DemoRun> runDemos(const std::vector<std::int64_t>& failing) {
  const std::size_t parallel =
      std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
  std::string pattern = (fs::temp_directory_path() / "scopedsp-sweep-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary directory";
    return {};
  }
  const fs::path root = pattern;
  std::fflush(nullptr);

  std::vector<DemoRun> runs(failing.size());
  std::vector<std::pair<pid_t, std::size_t>> started;
  const auto finishOldest = [&] {
    const auto [pid, index] = started.front();
    started.erase(started.begin());
    int waitStatus = 0;
    waitpid(pid, &waitStatus, 0);
    const fs::path dir = root / std::to_string(index);
    runs[index] = collect(dir, failing[index], waitStatus);
    fs::remove_all(dir);
  };
  for (std::size_t i = 0; i < failing.size(); ++i) {
    const fs::path dir = root / std::to_string(i);
    fs::create_directory(dir);
    const pid_t pid = fork();
    if (pid == 0) {
      runChild(dir, failing[i]);
    }
    started.emplace_back(pid, i);
    if (started.size() >= parallel) {
      finishOldest();
    }
  }
  while (!started.empty()) {
    finishOldest();
  }
  fs::remove_all(root);
  return runs;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The first `count` lines of text, each with its line end.
std::string firstLines(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t k = 0; k < count && end != std::string::npos; ++k) {
    end = text.find('\n', end);
    end = end == std::string::npos ? end : end + 1;
  }
  return text.substr(0, end);
}

class AllocationSweep : public testing::Test {
protected:
  // The undisturbed run every other run is held against.
  static const DemoRun& reference() {
    static const DemoRun run = runDemos({0}).at(0);
    return run;
  }

  static std::map<std::string, FileDigest> referenceFiles(bool withNamedFiles) {
    std::map<std::string, FileDigest> files = reference().files;
    if (!withNamedFiles) {
      for (const char* name : kNamedFiles) {
        files.erase(name);
      }
    }
    return files;
  }

  // A run stopped with status 1 after `message`, having printed the undisturbed run's first
  // `lines` lines and written exactly `files`.
  static void expectStopped(const DemoRun& run, const std::string& message, std::size_t lines,
                            const std::map<std::string, FileDigest>& files) {
    SCOPED_TRACE("allocation " + std::to_string(run.failing) + " failing");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, message);
    EXPECT_EQ(run.out, firstLines(reference().out, lines));
    EXPECT_TRUE(run.files == files) << run.files.size() << " files, expected " << files.size();
  }

  // A run that completed with status 0, wrote the undisturbed run's files and released every
  // array.
  static void expectCompleted(const DemoRun& run) {
    SCOPED_TRACE("allocation " + std::to_string(run.failing) + " failing");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.files == reference().files) << run.files.size() << " files";
    EXPECT_EQ(run.live, 0);
  }
};

TEST_F(AllocationSweep, UndisturbedRunMakesTheAllocationsSweptHere) {
  const DemoRun& run = reference();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(linesOf(run.out).size(), kThroughFilterFile + 1);
  EXPECT_EQ(run.files.size(), 204u);
  EXPECT_EQ(run.allocations, kAllocations);
  EXPECT_EQ(run.live, 0);

  // Armed one past the last allocation, nothing fails and nothing changes.
  const DemoRun armed = runDemos({kAllocations + 1}).at(0);
  expectCompleted(armed);
  EXPECT_EQ(armed.out, run.out);
}

TEST_F(AllocationSweep, RunBufferEndsTheRunWithItsNumber) {
  const struct {
    std::int64_t allocation;
    const char* message;
    std::size_t lines;  // printed before it
  } buffers[] = {
      {kRawRecord, "Error from line 450, memory allocation\n", 0},
      {kSignalVec, "Error from line 455, memory allocation\n", 0},
      {kSpectrumVec, "Error from line 460, memory allocation\n", 0},
      {kWindowVec, "Error from line 465, memory allocation\n", 0},
      {kRealVec, "Error from line 588, memory allocation\n", kReportLines},
      {kImagVec, "Error from line 593, memory allocation\n", kReportLines},
  };
  std::vector<std::int64_t> failing;
  for (const auto& b : buffers) {
    failing.push_back(b.allocation);
  }
  const std::vector<DemoRun> runs = runDemos(failing);
  ASSERT_EQ(runs.size(), std::size(buffers));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    expectStopped(runs[i], buffers[i].message, buffers[i].lines, {});
  }
}

TEST_F(AllocationSweep, HarmonicReportGoesOnWithoutItsSpectrumOrItsWindow) {
  std::vector<std::int64_t> failing;
  for (std::int64_t k = kFirstReportAllocation; k < kRealVec; ++k) {
    failing.push_back(k);
  }
  const std::vector<DemoRun> runs = runDemos(failing);
  ASSERT_EQ(runs.size(), failing.size());
  const std::vector<std::string> expected = linesOf(reference().out);
  for (const DemoRun& run : runs) {
    expectCompleted(run);
    const std::int64_t offset = run.failing - kFirstReportAllocation;
    const std::int64_t call = offset / kAllocationsPerDoFft;  // dirty, clean, dirty, ...
    const bool windowWeights = offset % kAllocationsPerDoFft == 2;
    if (windowWeights) {
      // The record stays unwindowed: for RECTG that is the windowed record itself.
      EXPECT_EQ(run.out, reference().out) << "allocation " << run.failing;
      continue;
    }
    // That call's fundamental is 0; its block (and, for the clean tone, the block of its dB
    // spectrum that follows) reads bin 0. Every other line is as in the undisturbed run.
    const std::size_t first = static_cast<std::size_t>(call / 2) * kLinesPerPass +
                              static_cast<std::size_t>(call % 2) * kLinesPerSignal;
    const std::size_t affected = call % 2 == 0 ? kLinesPerSignal : 2 * kLinesPerSignal;
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), expected.size()) << "allocation " << run.failing;
    EXPECT_EQ(lines[first + 1], "Fund. frequency = 0.0000 (fractional samples)")
        << "allocation " << run.failing;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i < first || i >= first + affected) {
        EXPECT_EQ(lines[i], expected[i]) << "allocation " << run.failing << ", line " << i + 1;
      }
    }
  }
}

TEST_F(AllocationSweep, SelfCheckStopsOnAMissingMeasurementAndPassesUnwindowed) {
  const std::vector<DemoRun> runs =
      runDemos({kPeriodEdges, kFrequencyEdges, kSelfCheckReal, kSelfCheckImag, kSelfCheckWeights});
  ASSERT_EQ(runs.size(), 5u);
  const auto batchFiles = referenceFiles(false);
  expectStopped(runs[0], "Error from line 176, should have been 0.031250, was 0.000000\n",
                kThroughSquareWave, batchFiles);
  expectStopped(runs[1], "Error from line 189, should have been 32.000000, was inf\n",
                kThroughPeriod, batchFiles);
  expectStopped(runs[2], "Error from line 216, should have been 32.000000, was 0.000000\n",
                kThroughFrequency, batchFiles);
  expectStopped(runs[3], "Error from line 216, should have been 32.000000, was 0.000000\n",
                kThroughFrequency, batchFiles);
  // The unwindowed square wave has its fundamental at 32 all the same.
  expectCompleted(runs[4]);
  EXPECT_EQ(runs[4].out, reference().out);
}

TEST_F(AllocationSweep, AveragingVectorEndsTheRunWithItsNumber) {
  const std::vector<DemoRun> runs = runDemos({kAcquiredVec, kPreviousVec, kFilteredVec});
  ASSERT_EQ(runs.size(), 3u);
  const auto batchFiles = referenceFiles(false);
  expectStopped(runs[0], "Error from line 700, memory allocation\n", kThroughSelfCheck, batchFiles);
  expectStopped(runs[1], "Error from line 705, memory allocation\n", kThroughSelfCheck, batchFiles);
  expectStopped(runs[2], "Error from line 710, memory allocation\n", kThroughSelfCheck, batchFiles);
}

TEST_F(AllocationSweep, AcquisitionScratchEndsTheRunKeepingTheFilesWrittenBefore) {
  // The first acquisition (Noisy.dat's), the first and last rounds of each method, and rounds
  // in between.
  const std::int64_t sampled[] = {1, 2, 3, 2048, 4096, 4097, 4098, 4099, 6144, 8192, 8193};
  std::vector<std::int64_t> failing;
  for (const std::int64_t j : sampled) {
    failing.push_back(kFirstAcquisition + j - 1);
  }
  const std::vector<DemoRun> runs = runDemos(failing);
  ASSERT_EQ(runs.size(), std::size(sampled));
  const std::string message = "Error from line 280, memory allocation\n";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::int64_t j = sampled[i];
    auto files = referenceFiles(false);
    std::size_t lines = kThroughSelfCheck;
    if (j >= 2) {
      files["Noisy.dat"] = reference().files.at("Noisy.dat");
      lines = kThroughNoisyFile;
    }
    if (j >= 4098) {
      files["Filter.dat"] = reference().files.at("Filter.dat");
      lines = kThroughFilterFile;
    }
    expectStopped(runs[i], message, lines, files);
  }
}

}  // namespace
