// The real exports beside the repository (../shared/captures): each loads with its channel
// count, names, units, sample count and sample interval. Skipped where the folder is absent.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/Capture.h"

namespace {

// One expected result: names and units run in parallel, one entry per channel in file order, while
// samples is the count that each of those channels must hold.
struct RealCapture {
  const char* file;
  const char* layout;
  std::vector<std::string> names;
  std::vector<std::string> units;
  std::size_t samples;
  double interval;
  double start;
};

TEST(RealCaptures, EveryFileLoadsWithItsShape) {
  // The path comes from a macro that has to be defined when this file is compiled. An absent
  // folder skips the test, but once the folder exists, a listed file that is not in it counts as a
  // failure.
  const std::filesystem::path folder = SCOPEDSP_CAPTURES_DIR;
  if (!std::filesystem::is_directory(folder)) {
    GTEST_SKIP() << "no captures folder at " << folder;
  }
  const RealCapture files[] = {
      {"layout-B-4ch.csv",
       "time-units-line",
       {"CH1", "CH2", "CH3", "CH4"},
       {"V", "V", "V", "V"},
       8192,
       8e-6,
       -32.768e-3},
      {"layout-C-3ch.csv",
       "numbered-channels-units-line",
       {"1", "2", "4"},
       {"V", "V", "V"},
       1000,
       0.5e-3,
       -0.25},
      {"layout-D-1ch.csv", "packed-preamble", {"CH1"}, {"V"}, 140000, 2e-6, 0.0},
      {"layout-F-4ch.csv",
       "preamble-time-column",
       {"CH1", "CH2", "CH3", "CH4"},
       {"V", "V", "A", "A"},
       10000,
       1e-9,
       -5e-6},
      {"layout-H-1ch.csv", "instrument-preamble", {"Ampl"}, {""}, 100002, 0.1e-9, 65.399985e-6},
      {"layout-J-sine-3ch.csv",
       "semicolon-comment-preamble",
       {"CH1", "CH2", "M1"},
       {"V", "V", "V"},
       8000,
       1e-6,
       -4e-3},
      {"layout-J-square-2ch.csv",
       "semicolon-comment-preamble",
       {"CH1", "CH2"},
       {"V", "V"},
       3200,
       0.1e-6,
       -0.16e-3},
      {"layout-M-2ch.csv",
       "bracket-units-header",
       {"ADC", "FUENTE CORRIENTE"},
       {"", ""},
       86288,
       20e-3,
       67.442e-6},
  };
  std::size_t present = 0;
  for (const RealCapture& f : files) {
    SCOPED_TRACE(f.file);
    const std::filesystem::path path = folder / f.file;
    if (!std::filesystem::exists(path)) {
      // A non-fatal failure, so the remaining files are still checked.
      ADD_FAILURE() << "missing " << path;
      continue;
    }
    ++present;
    const auto capture = scopedsp::readCapture(path);
    // Fatal, since the lines below dereference the capture. It ends the whole test, so files later
    // in the table are not read after a failed load.
    ASSERT_TRUE(capture) << capture.reason();
    EXPECT_EQ(capture->layout, f.layout);
    // Guards the indexing below. Only names is measured, so a new table entry needs exactly as
    // many units as names, with "" for a channel without a unit.
    ASSERT_EQ(capture->channels.size(), f.names.size());
    for (std::size_t k = 0; k < f.names.size(); ++k) {
      EXPECT_EQ(capture->channels[k].name, f.names[k]);
      EXPECT_EQ(capture->channels[k].unit, f.units[k]);
      EXPECT_EQ(capture->channels[k].samples.size(), f.samples);
    }
    // Relative tolerance: an interval of 8e-6 may be off by 8e-12.
    EXPECT_NEAR(capture->sampleInterval, f.interval, 1e-6 * f.interval);
    // The added 1e-15 keeps a tolerance when the expected start is 0.0, where the relative part
    // vanishes. A start of -0.25 may be off by about 2.5e-10.
    EXPECT_NEAR(capture->startTime, f.start, 1e-9 * std::fabs(f.start) + 1e-15);
    EXPECT_TRUE(capture->uniform);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(capture->warnings.empty()) << capture->warnings.front();
  }
  EXPECT_EQ(present, std::size(files));
}

}  // namespace
