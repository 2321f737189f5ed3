// The binary captures beside the repository (../shared/binary-captures): each file's known
// figures, the companion CSV exports value for value, the files that must be refused, and every
// file cut short at 20 points refused. Skipped where the folder is absent. The one capture of
// millions of samples (layout-S-1ch-a.bin) is read by BinaryLongCaptureTest.cpp, labelled heavy.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "io/Capture.h"

namespace {

// The table in knownFiles() drives two tests, one reading each file whole and one reading it cut
// short, while the other tests name their files themselves. Each path is this folder, fixed at
// build time by a macro, joined with a bare file name. That bare name is also what failure traces
// print and what a refusal must contain.
const std::filesystem::path kFolder = SCOPEDSP_BINARY_CAPTURES_DIR;

// Each test asks this itself instead of leaving the skip to a helper, because GTEST_SKIP only
// returns from the function it stands in.
bool haveFolder() {
  return std::filesystem::is_directory(kFolder);
}

// One row of expected figures. The sample count holds for each channel and, in a segmented
// capture, for each segment too. The inner lists must have one entry per channel with three values
// each, since the test indexes them without checking.
struct Known {
  const char* file;
  const char* layout;
  std::size_t channels;
  std::size_t samples;
  std::size_t segments;  // 0: an ordinary capture
  double interval;
  double start;
  std::vector<std::vector<double>> first;  // first three values per channel
  double tolerance;                        // of the table's rounded first values
};

// Built on the first call and then shared by reference. A new row is also cut short by
// EveryFileCutShortIsRefused, so its file name must start with "layout-", the layout's letter and
// another hyphen, and its layout string must suit requiredBytes.
const std::vector<Known>& knownFiles() {
  static const std::vector<Known> files = {
      {"layout-P-2ch-a.bin",
       "binary-cookie-records",
       2,
       1000,
       0,
       2e-6,
       -1e-3,
       {{-0.00025, 0.031, -0.00025}, {0.0315, 0.0315, 0.0315}},
       1e-6},
      {"layout-P-2ch-b.bin",
       "binary-cookie-records",
       2,
       4000,
       0,
       5e-10,
       -1e-6,
       {{0.180904, 0.180904, 0.180904}, {1.517588, 1.517588, 1.517588}},
       1e-6},
      {"layout-P-2wf-c.bin",
       "binary-cookie-records",
       2,
       20000,
       0,
       1e-9,
       -1e-5,
       {{-2.763819, -2.763819, -2.763819}, {0, 0, 0}},
       1e-6},
      {"layout-P-4ch-d.bin",
       "binary-cookie-records",
       4,
       10000,
       0,
       4e-7,
       -2e-3,
       {{0.124927, 0.167627, 0.1996},
        {0.000793, 0.00056, 0.00044},
        {-0.000547, 0.000487, 0.00026},
        {-0.000213, 0.00002, 0.000593}},
       1e-6},
      {"layout-Q-1ch-a.trc",
       "binary-wavedesc",
       1,
       502,
       0,
       9.9999997e-10,
       -1.20745007e-7,
       {{-0.023959, 0.00804, -0.023959}},
       1e-6},
      {"layout-Q-seg20-b.trc",
       "binary-wavedesc",
       1,
       502,
       20,
       1e-9,
       -3.64579368e-7,
       {{0.00804, 0.040038, 0.00804}},
       1e-6},
      {"layout-R-1ch-a.isf",
       "binary-preamble-curve",
       1,
       100000,
       0,
       2e-8,
       -4.03e-4,
       {{4.96, 5.12, 5.12}},
       1e-9},
      {"layout-R-1ch-b.isf",
       "binary-preamble-curve",
       1,
       100000,
       0,
       2e-8,
       -4.03e-4,
       {{4.92, 5.08, 5.0}},
       1e-9},
      {"layout-R-1ch-d.isf",
       "binary-preamble-curve",
       1,
       100000,
       0,
       2e-8,
       -4.03e-4,
       {{4.96, 5.12, 5.12}},
       1e-9},
      {"layout-R-fp-c.isf", "binary-preamble-curve", 1, 1001, 0, 1000, 9.61e7, {{0, 0, 0}}, 1e-9},
      {"layout-R2-1ch-a.wfm",
       "binary-wfm-dimensions",
       1,
       50000,
       0,
       4e-11,
       -9.99966406e-7,
       {{-0.148, -0.148, -0.152}},
       1e-9},
      {"layout-R2-1ch-b.wfm",
       "binary-wfm-dimensions",
       1,
       1000,
       0,
       4e-11,
       -1.99826563e-8,
       {{-0.004, -0.004, -0.004}},
       1e-9},
      {"layout-S-2ch-b.bin",
       "binary-value-unit-header",
       2,
       10000,
       0,
       2e-7,
       -9e-4,
       {{3.30013, 3.30013, 3.30013}, {2.902083, 2.903646, 2.905208}},
       1e-5},
      {"layout-S-1ch-c.bin",
       "binary-value-unit-header",
       1,
       4000,
       0,
       1e-6,
       -2e-3,
       {{2.0, 2.0, 2.0}},
       1e-9},
      {"layout-T-2ch-a.wfm",
       "binary-a5a5-dump",
       2,
       8192,
       0,
       2e-9,
       -8.192e-6,
       {{-0.04, -0.04, -0.04}, {-0.24, -0.24, -0.24}},
       1e-9},
      {"layout-T-1ch-b.wfm",
       "binary-a5a5-dump",
       1,
       16384,
       0,
       1e-8,
       -8.192e-5,
       {{-1.36, -1.28, -1.28}},
       1e-9},
      {"layout-T-2ch-c.wfm",
       "binary-a5a5-dump",
       2,
       1024,
       0,
       1e-5,
       -4.688e-3,
       {{0.16, 0.16, 0.16}, {2.96, 2.96, 2.96}},
       1e-9},
  };
  return files;
}

TEST(BinaryCaptures, EveryFileGivesTheFiguresOfItsTable) {
  if (!haveFolder()) {
    GTEST_SKIP() << "no binary captures folder at " << kFolder;
  }
  for (const Known& f : knownFiles()) {
    SCOPED_TRACE(f.file);
    const auto capture = scopedsp::readCapture(kFolder / f.file);
    // A failed reading has no capture to look into, so this must end the test before the first
    // dereference. The rows after it are then not checked.
    ASSERT_TRUE(capture) << capture.reason();
    EXPECT_EQ(capture->layout, f.layout);
    // Asserted, not just expected, because the loop below indexes the channels by the table's
    // count.
    ASSERT_EQ(capture->channels.size(), f.channels);
    EXPECT_EQ(capture->segments.size(), f.segments);
    // The interval may be off by a millionth of itself. The start takes the larger of two bounds:
    // for layout-P-2ch-a.bin these are 2e-12 from the interval and 1e-10 from the start, so 1e-10
    // applies.
    EXPECT_NEAR(capture->sampleInterval, f.interval, 1e-6 * f.interval);
    // The table rounds its figures to a few digits.
    EXPECT_NEAR(capture->startTime, f.start,
                std::max(1e-6 * f.interval, 1e-7 * std::fabs(f.start)));
    for (std::size_t k = 0; k < f.channels; ++k) {
      const scopedsp::Channel& channel = capture->channels[k];
      // This also guards the three reads below, as the smallest count in the table is 502.
      ASSERT_EQ(channel.samples.size(), f.samples);
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(channel.samples[i], f.first[k][i], f.tolerance) << channel.name << " " << i;
      }
      // Where there are codes, the values are the scale applied to them.
      if (!channel.codes.empty()) {
        ASSERT_EQ(channel.codes.size(), channel.samples.size());
        // A stride of 97 keeps the check short on long records: 4000 samples give 42 comparisons,
        // the last at index 3977. The comparison is exact, so stored samples must equal what the
        // scale gives for their codes, with no rounding in between.
        for (std::size_t i = 0; i < channel.codes.size(); i += 97) {
          EXPECT_EQ(channel.samples[i], channel.scale.value(channel.codes[i]));
        }
        // Holds in both directions: an analogue channel with codes must carry scale fields, and a
        // digital one must have none.
        EXPECT_EQ(channel.scale.fields.empty(), channel.digital);
      }
    }
    // Runs zero times for an ordinary capture, whose segment count was checked above to be 0.
    for (const scopedsp::Segment& segment : capture->segments) {
      ASSERT_EQ(segment.channels.size(), f.channels);
      EXPECT_EQ(segment.channels.front().samples.size(), f.samples);
    }
    EXPECT_FALSE(capture->metadata.empty());
  }
}

TEST(BinaryCaptures, SegmentsDigitalRecordsAndFrequencyTracesKeepWhatTheyAre) {
  if (!haveFolder()) {
    GTEST_SKIP() << "no binary captures folder at " << kFolder;
  }
  const auto sequence = scopedsp::readCapture(kFolder / "layout-Q-seg20-b.trc");
  ASSERT_TRUE(sequence) << sequence.reason();
  // Trigger times count from the first segment, hence the leading 0. The figures are rounded, by
  // at most 5e-8 here and 5e-13 for the offsets, which is why the tolerances below are 1e-7 and
  // 1e-12.
  const double triggers[] = {0.0, 7.4584e-3, 1.73083e-2};
  const double offsets[] = {-3.64579e-7, -3.64329e-7, -3.64475e-7};
  for (std::size_t k = 0; k < 3; ++k) {
    const scopedsp::Segment& segment = sequence->segments[k];
    EXPECT_TRUE(segment.hasTriggerTime);
    EXPECT_NEAR(segment.triggerTime, triggers[k], 1e-7);
    EXPECT_NEAR(segment.startTime, offsets[k], 1e-12);
  }
  // The capture's own channels repeat the first segment. The second segment must differ from them,
  // which catches a reader that returns the first segment's data every time.
  EXPECT_EQ(sequence->segments.front().channels.front().samples,
            sequence->channels.front().samples);
  EXPECT_NE(sequence->segments[1].channels.front().samples, sequence->channels.front().samples);

  const auto mixed = scopedsp::readCapture(kFolder / "layout-P-2wf-c.bin");
  ASSERT_TRUE(mixed) << mixed.reason();
  EXPECT_FALSE(mixed->channels[0].digital);
  EXPECT_TRUE(mixed->channels[1].digital);
  // Digital samples are exactly 0 or 1, not scaled levels. The assertion stops at the first wrong
  // value instead of reporting up to 20000 of them.
  for (double value : mixed->channels[1].samples) {
    ASSERT_TRUE(value == 0.0 || value == 1.0) << value;
  }

  const auto spectrum = scopedsp::readCapture(kFolder / "layout-R-fp-c.isf");
  ASSERT_TRUE(spectrum) << spectrum.reason();
  // With this unit, the interval of 1000 and start of 9.61e7 in the table are frequencies, not
  // seconds.
  EXPECT_EQ(spectrum->xUnit, "Hz");
  EXPECT_EQ(spectrum->channels.front().unit, "W");
  EXPECT_TRUE(spectrum->channels.front().codes.empty());

  // The unsigned re-encoding with a shifted offset gives the same values and times.
  const auto signedCodes = scopedsp::readCapture(kFolder / "layout-R-1ch-a.isf");
  const auto unsignedCodes = scopedsp::readCapture(kFolder / "layout-R-1ch-d.isf");
  ASSERT_TRUE(signedCodes && unsignedCodes);
  EXPECT_EQ(signedCodes->channels.front().samples, unsignedCodes->channels.front().samples);
  // The sign of codeBits tells the two encodings apart: negative for unsigned codes, positive for
  // signed ones, with the magnitude giving the width.
  EXPECT_EQ(unsignedCodes->channels.front().codeBits, -16);
  EXPECT_EQ(signedCodes->channels.front().codeBits, 16);
  // A billionth of the 2e-8 s interval, so 2e-17 s: room for floating-point rounding and nothing
  // more.
  EXPECT_NEAR(signedCodes->startTime, unsignedCodes->startTime, 1e-9 * 2e-8);
}

// Each value of the binary file against the CSV export of the same capture.
struct Companion {
  // Pairs one binary file with one channel of an export. The column counts channels from 0,
  // leaving out the time column; one export may serve several binaries, as layout-R-2ch-ab.csv
  // does.
  const char* binary;
  const char* csv;
  std::size_t csvColumn;
  double tolerance;      // half a code step, or 1e-6 V for float payloads
  double timeTolerance;  // seconds beyond 1e-6 of the interval: the export's rounding
};

TEST(BinaryCaptures, CompanionExportsAgreeValueForValue) {
  if (!haveFolder()) {
    GTEST_SKIP() << "no binary captures folder at " << kFolder;
  }
  const Companion pairs[] = {
      {"layout-P-2ch-a.bin", "layout-P-2ch-a.csv", 0, 1e-6, 0.0},
      {"layout-R-1ch-a.isf", "layout-R-2ch-ab.csv", 0, 312.5e-6 / 2, 0.0},
      {"layout-R-1ch-b.isf", "layout-R-2ch-ab.csv", 1, 312.5e-6 / 2, 0.0},
      {"layout-R-1ch-d.isf", "layout-R-2ch-ab.csv", 0, 312.5e-6 / 2, 0.0},
      // Its times are written with 9 digits: they agree to 2.5e-16 s.
      {"layout-R2-1ch-a.wfm", "layout-R2-1ch-a.csv", 0, 1.5625e-5 / 2, 2.5e-16},
  };
  for (const Companion& pair : pairs) {
    SCOPED_TRACE(pair.binary);
    const auto binary = scopedsp::readCapture(kFolder / pair.binary);
    // The P export's last row has a time and no values ("+998.000E-06,,"): the text reader
    // refuses such a row, so it goes.
    std::string csv = test_files::readFile(kFolder / pair.csv);
    // The search starts before the final line feed, so it finds the one ending the previous row.
    // In "t,v\n1,2\n3,,\n" it starts at index 10 and finds index 7; resizing to 8 keeps the first
    // two lines with their line feeds.
    const std::size_t lastLine = csv.rfind('\n', csv.size() - 2);
    if (csv.ends_with(",,\n") && lastLine != std::string::npos) {
      csv.resize(lastLine + 1);
    }
    const auto text = scopedsp::readTextCapture(csv, pair.csv);
    ASSERT_TRUE(binary) << binary.reason();
    ASSERT_TRUE(text) << text.reason();
    const std::vector<double>& values = text->channels.at(pair.csvColumn).samples;
    const std::size_t common = std::min(values.size(), binary->sampleCount());
    // The P export's last sample is the row without values.
    EXPECT_GE(common + 1, binary->sampleCount());
    // Finds the largest deviation first, so a bad file gives one failure at its worst sample
    // instead of one per sample. The strict comparison keeps the earliest of equal deviations.
    std::size_t worst = 0;
    for (std::size_t i = 0; i < common; ++i) {
      if (std::fabs(binary->channels.front().samples[i] - values[i]) >
          std::fabs(binary->channels.front().samples[worst] - values[worst])) {
        worst = i;
      }
    }
    EXPECT_NEAR(binary->channels.front().samples[worst], values[worst], pair.tolerance)
        << "at sample " << worst;
    const double dt = binary->sampleInterval;
    // Times are linear in the index, so three points suffice. An interval error grows with the
    // index: over 100000 samples, the last point holds the interval to about 2e-11 of itself.
    for (const std::size_t i : {std::size_t{0}, common / 2, common - 1}) {
      EXPECT_NEAR(binary->startTime + static_cast<double>(i) * dt,
                  text->startTime + static_cast<double>(i) * text->sampleInterval,
                  1e-6 * dt + pair.timeTolerance)
          << "time of sample " << i;
    }
  }
}

TEST(BinaryCaptures, FilesMarkedBadAreRefusedNamingTheirLayout) {
  if (!haveFolder()) {
    GTEST_SKIP() << "no binary captures folder at " << kFolder;
  }
  // Each reason is a fragment to be found in the message. The first pins down the record and the
  // size; the other two only the layout.
  const std::pair<const char*, const char*> bad[] = {
      {"layout-P-bad-a.bin", "layout P: record 1 buffer of 4000 bytes"},
      {"layout-Q-bad-a.trc", "layout Q: "},
      {"layout-S-bad-a.bin", "layout S: "},
  };
  for (const auto& [file, reason] : bad) {
    const auto capture = scopedsp::readCapture(kFolder / file);
    ASSERT_FALSE(capture) << file;
    EXPECT_NE(capture.reason().find(reason), std::string::npos) << capture.reason();
    EXPECT_NE(capture.reason().find(file), std::string::npos) << capture.reason();
  }
}

// The bytes every reading needs: all of them, but the trailing metadata a layout R2 writer may
// append after its counted bytes and the line feed after a layout R block.
std::size_t requiredBytes(const std::string& bytes, const std::string& layout) {
  // The count is four bytes at offset 11, copied out because that address need not be aligned. It
  // covers what follows the first 15 bytes, including the 8 of the checksum: a count of 1000 gives
  // 15 + 1000 - 8 = 1007.
  if (layout == "binary-wfm-dimensions") {
    std::uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 11, 4);
    return 15 + std::size_t{count} - 8;  // the checksum is not needed either
  }
  if (layout == "binary-preamble-curve" && bytes.back() == '\n') {
    return bytes.size() - 1;
  }
  return bytes.size();
}

TEST(BinaryCaptures, EveryFileCutShortIsRefused) {
  if (!haveFolder()) {
    GTEST_SKIP() << "no binary captures folder at " << kFolder;
  }
  for (const Known& f : knownFiles()) {
    SCOPED_TRACE(f.file);
    const std::string bytes = test_files::readFile(kFolder / f.file);
    const std::size_t needed = requiredBytes(bytes, f.layout);
    // Ten cuts through the first 600 bytes (the headers), ten through the rest.
    std::vector<std::size_t> cuts;
    // Stays below the needed size, so every cut really lacks something. With 1007 bytes needed,
    // head is 600: the first series runs 60, 120 up to 600, the second 640, 681 up to 1006. The
    // last cut is thus a single byte short, the hardest one to notice.
    const std::size_t head = std::min<std::size_t>(600, needed - 1);
    for (std::size_t k = 1; k <= 10; ++k) {
      cuts.push_back(head * k / 10);
      cuts.push_back(head + (needed - 1 - head) * k / 10);
    }
    // Takes what lies between "layout-" (7 characters) and the next hyphen: "R" from
    // layout-R-1ch-a.isf, "R2" from layout-R2-1ch-a.wfm. The colon added in the search below keeps
    // R from matching R2.
    const std::string letter = std::string(f.file).substr(7, std::string(f.file).find('-', 7) - 7);
    for (const std::size_t cut : cuts) {
      const auto capture =
          scopedsp::readCaptureBytes(std::string_view(bytes).substr(0, cut), f.file);
      ASSERT_FALSE(capture) << "cut at " << cut << " of " << bytes.size() << " was read";
      // A shorter cut need only be refused; from 24 bytes on, the message must also name the right
      // layout.
      if (cut >= 24) {
        EXPECT_NE(capture.reason().find("layout " + letter + ":"), std::string::npos)
            << "cut at " << cut << ": " << capture.reason();
      }
    }
  }
}

}  // namespace
