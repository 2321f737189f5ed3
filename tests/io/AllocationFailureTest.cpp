// Running out of memory anywhere inside the capture functions: each allocation in turn is made
// to throw std::bad_alloc, and every call must then give "out of memory" (or, where the failed
// allocation was not needed, its usual result), never let the exception out or crash. The
// replaced global operator new is this test program's own.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "io/Capture.h"

namespace {

// The allocation (counted from 1 once armed) that throws; 0: none.
long failingAllocation = 0;
long allocationsSinceArmed = 0;

void arm(long allocation) {
  allocationsSinceArmed = 0;
  failingAllocation = allocation;
}

void disarm() {
  failingAllocation = 0;
}

}  // namespace

void* operator new(std::size_t size) {
  if (failingAllocation != 0 && ++allocationsSinceArmed == failingAllocation) {
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}

// The replacement delete gives back what the replacement new took from malloc; g++ sees only
// the names and calls the pairing mismatched.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

const std::string kFixture =
    "#Sample rate: 1000Hz\n"
    "Time (s),CH1 (V),CH2 (A)\n"
    "0,1.5,-2\n"
    "0.001,1.25,inf\n"
    "0.002,1,-1.75\n";

// Calls call with the 1st, 2nd, ... allocation failing until one run needs no more than were
// counted; every run must succeed or give the expected reason (or "out of memory" alone, when
// the failed allocation was the one for the file's name). Returns the runs that failed.
template <class Call>
int sweep(Call call, const std::string& reason) {
  int failures = 0;
  for (long n = 1; n < 100000; ++n) {
    arm(n);
    const auto result = call();
    const long used = allocationsSinceArmed;
    disarm();
    if (!result) {
      EXPECT_TRUE(result.reason() == reason || result.reason() == "out of memory")
          << "allocation " << n << ": " << result.reason();
      ++failures;
    }
    if (used < n) {
      EXPECT_TRUE(result) << "allocation " << n << " was never made, yet: " << result.reason();
      break;
    }
  }
  return failures;
}

TEST(AllocationFailure, EveryFailedAllocationIsOutOfMemory) {
  EXPECT_GT(sweep([] { return scopedsp::readTextCapture(kFixture, "fixture.csv"); },
                  "fixture.csv: out of memory"),
            0);

  test_files::TemporaryDirectory directory;
  const auto path = directory / "fixture.csv";
  test_files::writeFile(path, kFixture);
  EXPECT_GT(sweep([&] { return scopedsp::readCapture(path); }, path.string() + ": out of memory"),
            0);

  // One row of numbers, decimal commas and a cut last row, and a capture on a stream.
  EXPECT_GT(sweep([] { return scopedsp::readTextCapture("1;2,5;-3e-3;nan", "row.csv"); },
                  "row.csv: out of memory"),
            0);
  EXPECT_GT(sweep([] { return scopedsp::readTextCapture("t;v\n0;1,5\n1;2,5\n2;3,", "c.csv"); },
                  "c.csv: out of memory"),
            0);
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  std::fputs(kFixture.c_str(), stream);
  EXPECT_GT(sweep(
                [&] {
                  std::rewind(stream);
                  return scopedsp::readCaptureStream(stream, "-");
                },
                "-: out of memory"),
            0);
  std::fclose(stream);

  const auto capture = scopedsp::readTextCapture(kFixture, "fixture.csv");
  ASSERT_TRUE(capture) << capture.reason();
  EXPECT_GT(sweep([&] { return scopedsp::formatCsv(*capture); }, "out of memory for the CSV text"),
            0);
  const auto out = directory / "out.csv";
  EXPECT_GT(
      sweep([&] { return scopedsp::writeCsv(*capture, out); }, out.string() + ": out of memory"),
      0);
}

// The binary readers: each allocation of a reading fails in turn, from memory and from the file.
TEST(AllocationFailure, BinaryReadersGiveOutOfMemory) {
  const std::filesystem::path folder = SCOPEDSP_BINARY_CAPTURES_DIR;
  if (!std::filesystem::is_directory(folder)) {
    GTEST_SKIP() << "no binary captures folder at " << folder;
  }
  for (const char* file : {"layout-P-2wf-c.bin", "layout-Q-seg20-b.trc", "layout-R-fp-c.isf",
                           "layout-R2-1ch-b.wfm", "layout-S-1ch-c.bin", "layout-T-2ch-c.wfm"}) {
    SCOPED_TRACE(file);
    const std::string bytes = test_files::readFile(folder / file);
    EXPECT_GT(sweep([&] { return scopedsp::readCaptureBytes(bytes, file); },
                    std::string(file) + ": out of memory"),
              0);
    const auto path = folder / file;
    EXPECT_GT(sweep([&] { return scopedsp::readCapture(path); }, path.string() + ": out of memory"),
              0);
  }
}

}  // namespace
