// scopedsp-measure over the real captures beside the repository (skipped when they are absent):
// every file gives a complete report, and the signals described with the captures measure as
// described.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRun.h"

namespace {

using nlohmann::json;

// The path comes from a macro that the build has to define; it is fixed at compile time, not
// looked up at run time.
const std::filesystem::path kCaptures = SCOPEDSP_CAPTURES_DIRECTORY;

// Lists only the top level of the directory and matches the extension exactly, so ".CSV" is passed
// over. A missing directory gives an empty list, which the caller turns into a skip.
std::vector<std::string> captureFiles() {
  std::vector<std::string> files;
  if (std::filesystem::is_directory(kCaptures)) {
    for (const auto& entry : std::filesystem::directory_iterator(kCaptures)) {
      if (entry.is_regular_file() && entry.path().extension() == ".csv") {
        files.push_back(entry.path().string());
      }
    }
  }
  // Directory iteration has no specified order; sorting passes the files to the tool in the same
  // order on every run.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(RealCaptures, EveryFileGivesACompleteReport) {
  const std::vector<std::string> files = captureFiles();
  if (files.empty()) {
    GTEST_SKIP() << "no captures in " << kCaptures;
  }
  // All files go into a single run, so one non-zero exit status fails the test before any report
  // is looked at.
  std::vector<std::string> arguments{"--json"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const cli_test::ToolRun run = cli_test::runTool(arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const json document = json::parse(run.out);
  ASSERT_EQ(document["files"].size(), files.size());
  for (const json& file : document["files"]) {
    SCOPED_TRACE(file["path"].get<std::string>());
    EXPECT_TRUE(file["error"].is_null());
    EXPECT_FALSE(file["layout"].get<std::string>().empty());
    // A failed ASSERT leaves the whole test, so the files after this one go unchecked, whereas a
    // failed EXPECT lets the loops go on.
    ASSERT_FALSE(file["channels"].empty());
    for (const json& channel : file["channels"]) {
      SCOPED_TRACE(channel["name"].get<std::string>());
      EXPECT_GT(channel["samples"].get<std::int64_t>(), 100);
      EXPECT_GT(channel["sample_interval"].get<double>(), 0.0);
      const json& m = channel["measurements"];
      // The record-wide figures exist for every channel and are ordered as they must be.
      for (const char* name : {"maximum", "minimum", "peak_to_peak", "mean", "rms"}) {
        // This has to stop the test: the get<double>() calls below throw on a null value.
        ASSERT_TRUE(m[name]["value"].is_number()) << name;
      }
      const double maximum = m["maximum"]["value"].get<double>();
      const double minimum = m["minimum"]["value"].get<double>();
      EXPECT_LE(minimum, m["mean"]["value"].get<double>());
      EXPECT_LE(m["mean"]["value"].get<double>(), maximum);
      EXPECT_DOUBLE_EQ(m["peak_to_peak"]["value"].get<double>(), maximum - minimum);
      // Every measurement has a value or says why not.
      for (const auto& [name, entry] : m.items()) {
        // The reason is read only when the value is not a number, because || stops at the first
        // true operand.
        EXPECT_TRUE(entry["value"].is_number() || !entry["reason"].get<std::string>().empty())
            << name;
      }
    }
  }
}

TEST(RealCaptures, SignalsMeasureAsDescribed) {
  if (!std::filesystem::is_directory(kCaptures)) {
    GTEST_SKIP() << "no captures in " << kCaptures;
  }
  // The fundamentals the captures were described with (their README), within 3 %.
  struct Case {
    const char* file;
    std::size_t channel;
    double frequency;
  };
  // Channels count from 0 here and from 1 in the trace message.
  const Case cases[] = {
      {"layout-J-sine-3ch.csv", 0, 1000.0},   {"layout-J-sine-3ch.csv", 1, 1000.0},
      {"layout-J-square-2ch.csv", 0, 7000.0}, {"layout-J-square-2ch.csv", 1, 7000.0},
      {"layout-B-4ch.csv", 0, 1000.0},        {"layout-B-4ch.csv", 2, 1000.0},
      {"layout-C-3ch.csv", 0, 5.0},           {"layout-F-4ch.csv", 1, 200e3},
      {"layout-H-1ch.csv", 0, 200e3},         {"layout-D-1ch.csv", 0, 1000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " channel " + std::to_string(c.channel + 1));
    const std::filesystem::path path = kCaptures / c.file;
    if (!std::filesystem::exists(path)) {
      continue;
    }
    const cli_test::ToolRun run =
        cli_test::runTool({"--json", "--only", "frequency,fundamental_frequency", path.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // Each run gets one path, hence files[0]. The measurements are copied out, as the parsed
    // document is a temporary that ends with this statement.
    const json m = json::parse(run.out)["files"][0]["channels"][c.channel]["measurements"];
    ASSERT_TRUE(m["frequency"]["value"].is_number()) << m.dump();
    // The tolerance scales with the expected frequency: 7000 Hz allows 210 Hz either way, 5 Hz
    // only 0.15 Hz.
    EXPECT_NEAR(m["frequency"]["value"].get<double>(), c.frequency, 0.03 * c.frequency);
  }
}

// The captures whose old answers were confident and wrong: a flat line toggling between two
// codes and a millivolt of noise have no frequency and say why, a triangle current has no
// overshoot, and a channel without a unit is measured in none.
TEST(RealCaptures, DoubtfulSignalsSayWhatTheyAre) {
  struct Case {
    const char* file;
    std::size_t channel;
    const char* measurement;
    const char* reasonStart;
  };
  const Case cases[] = {
      {"layout-B-4ch.csv", 3, "frequency",
       "the record's two levels are no more than two code steps apart (amplitude 400 mV, code "
       "step 400 mV)"},
      {"layout-J-sine-3ch.csv", 2, "frequency",
       "the record's two levels are not separated from its noise: amplitude "},
      {"layout-J-sine-3ch.csv", 2, "overshoot",
       "the record's two levels are not separated from its noise: amplitude "},
      {"layout-F-4ch.csv", 2, "overshoot", "no flat states: the levels come from the extremes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " channel " + std::to_string(c.channel + 1));
    const std::filesystem::path path = kCaptures / c.file;
    if (!std::filesystem::exists(path)) {
      GTEST_SKIP() << "no " << path;
    }
    const cli_test::ToolRun run = cli_test::runTool({"--json", path.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json m = json::parse(run.out)["files"][0]["channels"][c.channel]["measurements"];
    EXPECT_TRUE(m[c.measurement]["value"].is_null()) << m[c.measurement].dump();
    EXPECT_EQ(m[c.measurement]["reason"].get<std::string>().rfind(c.reasonStart, 0), 0u)
        << m[c.measurement].dump();
  }
  const std::filesystem::path unitless = kCaptures / "layout-H-1ch.csv";
  if (!std::filesystem::exists(unitless)) {
    GTEST_SKIP() << "no " << unitless;
  }
  const cli_test::ToolRun run = cli_test::runTool({"--json", unitless.string()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const json channel = json::parse(run.out)["files"][0]["channels"][0];
  EXPECT_EQ(channel["unit"], "");
  for (const char* name : {"maximum", "amplitude", "high", "cycle_rms"}) {
    EXPECT_EQ(channel["measurements"][name]["unit"], "") << name;
  }
  EXPECT_EQ(channel["measurements"]["rise_time"]["unit"], "s");
  EXPECT_EQ(channel["measurements"]["rise_slew_rate"]["unit"], "1/s");
}

// What the capture-measure example printed for one measurement of one channel.
struct ExampleFigure {
  std::string channel;
  std::string name;
  std::optional<double> value;
  std::string reason;
};

// Its lines: "NAME (unit)" opens a channel, "  name value unit  (N occurrences)" and
// "  name n/a (reason)" are its figures.
std::vector<ExampleFigure> exampleFigures(const std::string& text) {
  std::vector<ExampleFigure> figures;
  std::istringstream lines(text);
  std::string line;
  std::string channel;
  while (std::getline(lines, line)) {
    if (line.rfind("layout:", 0) == 0 || line.rfind("warning:", 0) == 0) {
      continue;
    }
    if (line.rfind("  ", 0) != 0) {
      channel = line.substr(0, line.rfind(" ("));
      continue;
    }
    std::istringstream words(line);
    ExampleFigure figure;
    figure.channel = channel;
    std::string value;
    words >> figure.name >> value;
    if (figure.name == "warning:" || figure.name == "cannot") {
      continue;
    }
    if (value == "n/a") {
      const std::size_t open = line.find('(');
      figure.reason = line.substr(open + 1, line.size() - open - 2);
    } else {
      figure.value = std::strtod(value.c_str(), nullptr);
    }
    figures.push_back(figure);
  }
  return figures;
}

// The example (the pulse analysis through the library's own calls) and the front panel give
// the same figures for every channel of every shared capture: values within the example's
// six printed digits, and the same reasons.
TEST(RealCaptures, CaptureMeasureExampleAgreesWithTheFrontPanel) {
  const std::vector<std::string> files = captureFiles();
  if (files.empty()) {
    GTEST_SKIP() << "no captures in " << kCaptures;
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const cli_test::ToolRun example =
        cli_test::runProgram(SCOPEDSP_CAPTURE_MEASURE_EXAMPLE, {file});
    ASSERT_EQ(example.exitStatus, 0) << example.err;
    const cli_test::ToolRun tool = cli_test::runTool(
        {"--json", "--only", "frequency,period,rise_time,fall_time,amplitude,overshoot", file});
    ASSERT_EQ(tool.exitStatus, 0) << tool.err;
    const json channels = json::parse(tool.out)["files"][0]["channels"];
    const std::vector<ExampleFigure> figures = exampleFigures(example.out);
    ASSERT_EQ(figures.size(), 6 * channels.size()) << example.out;
    for (const ExampleFigure& figure : figures) {
      SCOPED_TRACE(figure.channel + " " + figure.name);
      const auto channel = std::find_if(channels.begin(), channels.end(), [&](const json& c) {
        return c["name"].get<std::string>() == figure.channel;
      });
      ASSERT_NE(channel, channels.end());
      const json& m = (*channel)["measurements"][figure.name];
      if (figure.value) {
        ASSERT_TRUE(m["value"].is_number()) << m.dump();
        const double value = m["value"].get<double>();
        EXPECT_NEAR(*figure.value, value, 5e-6 * std::abs(value));
      } else {
        ASSERT_TRUE(m["value"].is_null()) << m.dump();
        EXPECT_EQ(figure.reason, m["reason"].get<std::string>());
      }
    }
  }
}

}  // namespace
