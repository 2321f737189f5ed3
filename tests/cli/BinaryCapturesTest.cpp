// scopedsp-measure over the binary captures beside the repository (skipped when absent): every
// file measures or is refused naming its layout, segments are measured one by one or all with
// the statistics across them, a frequency-domain trace has no time measurements, and --info
// shows the codes and their scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ToolRun.h"

namespace {

using nlohmann::json;

const std::filesystem::path kFolder = SCOPEDSP_BINARY_CAPTURES_DIRECTORY;

// Gives the full path as text, ready to be a command-line argument. Nothing checks that the file
// exists, so a wrong name shows up as a failed run of the program.
std::string file(const char* name) {
  return (kFolder / name).string();
}

// A macro rather than a function because GTEST_SKIP returns from the function it is expanded in.
// Inside a helper it would only leave the helper, and the test would go on without its files.
#define SKIP_WITHOUT_FOLDER()                                   \
  if (!std::filesystem::is_directory(kFolder)) {                \
    GTEST_SKIP() << "no binary captures folder at " << kFolder; \
  }

TEST(BinaryCaptures, EveryFileMeasuresAndTheBadOnesNameTheirLayout) {
  SKIP_WITHOUT_FOLDER();
  std::vector<std::string> arguments{"--json", "--only", "amplitude,rise_time"};
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(kFolder)) {
    // Whatever passes this filter is handed to the program, so a new file in the folder must
    // either measure or have "-bad-" in its name.
    const std::string extension = entry.path().extension().string();
    // The capture of millions of samples is left to the heavy io test.
    if (extension != ".csv" && extension != ".md" &&
        entry.path().filename() != "layout-S-1ch-a.bin") {
      files.push_back(entry.path().string());
    }
  }
  // A directory iterator gives entries in no specified order; sorting makes the command line the
  // same on each run.
  std::sort(files.begin(), files.end());
  arguments.insert(arguments.end(), files.begin(), files.end());
  const cli_test::ToolRun run = cli_test::runTool(arguments);
  // One run takes all the files. The bad ones set the exit status, yet the JSON must still hold an
  // entry for each file, which the size check below confirms.
  EXPECT_EQ(run.exitStatus, 2) << run.err;  // the three bad files
  const json document = json::parse(run.out);
  ASSERT_EQ(document.at("files").size(), files.size());
  for (const json& entry : document.at("files")) {
    const std::string path = entry.at("path");
    SCOPED_TRACE(path);
    if (path.find("-bad-") != std::string::npos) {
      ASSERT_TRUE(entry.at("error").is_string());
      EXPECT_NE(entry.at("error").get<std::string>().find(": layout "), std::string::npos);
      continue;
    }
    ASSERT_TRUE(entry.at("error").is_null()) << entry.at("error");
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(entry.at("layout").get<std::string>().rfind("binary-", 0), 0U);
    EXPECT_FALSE(entry.at("channels").empty());
  }
}

// The mean, min, max and sample standard deviation of values, computed here.
struct Spread {
  // spreadOf fills these by position, so their order must match its return statement.
  double mean, min, max, stddev;
};

// Needs at least two values: the deviation divides by n - 1, and the extremes are read through
// iterators that an empty vector does not have. For 1, 2, 3 the mean is 2, the squares sum to 2
// and the deviation is sqrt(2 / 2) = 1.
Spread spreadOf(const std::vector<double>& values) {
  double sum = 0.0;
  for (const double v : values) {
    sum += v;
  }
  const double mean = sum / static_cast<double>(values.size());
  double squares = 0.0;
  for (const double v : values) {
    squares += (v - mean) * (v - mean);
  }
  return {mean, *std::min_element(values.begin(), values.end()),
          *std::max_element(values.begin(), values.end()),
          std::sqrt(squares / static_cast<double>(values.size() - 1))};
}

TEST(BinaryCaptures, SegmentsOneByOneOrAllWithTheirSpread) {
  SKIP_WITHOUT_FOLDER();
  const std::string sequence = file("layout-Q-seg20-b.trc");
  const cli_test::ToolRun all =
      cli_test::runTool({"--json", "--segment", "all", "--only", "rise_time,amplitude", sequence});
  ASSERT_EQ(all.exitStatus, 0) << all.err;
  const json entry = json::parse(all.out).at("files").at(0);
  const json& segments = entry.at("segments");
  ASSERT_EQ(segments.size(), 20U);
  // Segments are numbered from 1 while JSON arrays count from 0, so segment 3 is found at position
  // 2 further down.
  EXPECT_EQ(segments.at(0).at("index"), 1);
  EXPECT_EQ(segments.at(19).at("index"), 20);
  // The tolerance is one unit in the last digit of the expected time.
  EXPECT_NEAR(segments.at(1).at("trigger_time").get<double>(), 7.4584e-3, 1e-7);
  std::vector<double> rises;
  for (const json& segment : segments) {
    const json& rise = segment.at("channels").at(0).at("measurements").at("rise_time");
    // A segment without a rise time is left out here, and the summary's count must agree, so the
    // statistics cover only the segments that have a value.
    if (!rise.at("value").is_null()) {
      rises.push_back(rise.at("value").get<double>());
    }
  }
  ASSERT_GE(rises.size(), 2U);
  const json& summary = entry.at("channels").at(0).at("measurements").at("rise_time");
  const Spread spread = spreadOf(rises);
  EXPECT_EQ(summary.at("count"), rises.size());
  EXPECT_NEAR(summary.at("mean").get<double>(), spread.mean, 1e-12 * spread.mean);
  // The extremes are picked from the values, not computed, so they must match exactly. The mean
  // and the deviation are sums whose rounding may differ, hence their relative tolerances.
  EXPECT_EQ(summary.at("min").get<double>(), spread.min);
  EXPECT_EQ(summary.at("max").get<double>(), spread.max);
  EXPECT_NEAR(summary.at("stddev").get<double>(), spread.stddev, 1e-9 * spread.stddev);

  // One segment alone measures as it does among all of them.
  const cli_test::ToolRun third =
      cli_test::runTool({"--json", "--segment", "3", "--only", "rise_time,amplitude", sequence});
  ASSERT_EQ(third.exitStatus, 0) << third.err;
  const json one = json::parse(third.out).at("files").at(0);
  // The whole measurements object is compared, so units and reasons must agree as well as values.
  EXPECT_EQ(one.at("channels").at(0).at("measurements"),
            segments.at(2).at("channels").at(0).at("measurements"));
  ASSERT_EQ(one.at("segments").size(), 1U);
  // A segment measured alone keeps its number in the file; it is not renumbered to 1.
  EXPECT_EQ(one.at("segments").at(0).at("index"), 3);

  const cli_test::ToolRun first = cli_test::runTool({"--only", "amplitude", sequence});
  EXPECT_NE(first.out.find("holds 20 segments; the first is measured"), std::string::npos)
      << first.out;
  // 21 is one past the last segment and 0, below, is one before the first, so both ends of the
  // range are tried.
  const cli_test::ToolRun missing = cli_test::runTool({"--segment", "21", sequence});
  EXPECT_NE(missing.exitStatus, 0);
  EXPECT_NE(missing.err.find("no segment 21 (it has 20)"), std::string::npos) << missing.err;
  EXPECT_EQ(cli_test::runTool({"--segment", "0", sequence}).exitStatus, 2);

  const cli_test::ToolRun csv =
      cli_test::runTool({"--csv", "--segment", "all", "--only", "amplitude", sequence});
  ASSERT_EQ(csv.exitStatus, 0) << csv.err;
  EXPECT_NE(csv.out.find(",amplitude,"), std::string::npos);
  // The line break ties the match to the end of a row: the last segment's number, then an empty
  // field. The row across the segments has "all" in that place.
  EXPECT_NE(csv.out.find(",,20,\n"), std::string::npos) << csv.out.substr(0, 400);
  EXPECT_NE(csv.out.find(",,all,\n"), std::string::npos);
}

TEST(BinaryCaptures, FrequencyTracesHaveNoTimeMeasurementsAndInfoShowsTheScale) {
  SKIP_WITHOUT_FOLDER();
  const cli_test::ToolRun spectrum = cli_test::runTool(
      {"--json", "--only", "frequency,rise_time,maximum", file("layout-R-fp-c.isf")});
  // A measurement that cannot be made is not a failure of the run: the status stays 0 and the
  // reason stands in the JSON.
  ASSERT_EQ(spectrum.exitStatus, 0) << spectrum.err;
  const json document = json::parse(spectrum.out);
  const json& m = document.at("files").at(0).at("channels").at(0).at("measurements");
  for (const char* name : {"frequency", "rise_time"}) {
    EXPECT_TRUE(m.at(name).at("value").is_null());
    EXPECT_NE(m.at(name).at("reason").get<std::string>().find("x axis is in Hz"),
              std::string::npos);
  }
  // The maximum needs only the sample values, so an x axis in Hz does not rule it out.
  EXPECT_FALSE(m.at("maximum").at("value").is_null());

  const cli_test::ToolRun info = cli_test::runTool({"--info", file("layout-S-2ch-b.bin")});
  ASSERT_EQ(info.exitStatus, 0) << info.err;
  // Only fragments are matched, so the figures that follow "value = " are not fixed by this test.
  EXPECT_NE(info.out.find("codes: 16-bit unsigned; value = "), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("probe 10"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("warning: the header stores no horizontal reference position"),
            std::string::npos);
  const cli_test::ToolRun logic = cli_test::runTool({"--info", file("layout-P-2wf-c.bin")});
  EXPECT_NE(logic.out.find("logic record"), std::string::npos) << logic.out;
}

}  // namespace
