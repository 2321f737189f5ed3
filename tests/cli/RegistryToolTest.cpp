// The tool's rows walk the measurement registry: their order and names, --only with the names of
// a family (h3, n_period_error_7), an unknown name refused with the list of known ones, and the
// JSON output against the schema in docs/ written from the registry.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "GeneratedCaptures.h"
#include "TestFiles.h"
#include "ToolRun.h"
#include "measure/MeasurementRegistry.h"

namespace {

using cli_test::captureCsv;
using cli_test::runTool;
using cli_test::sampled;
using cli_test::ToolRun;
using cli_test::trapezoid;
using nlohmann::json;
using test_files::TemporaryDirectory;
using test_files::writeFile;

constexpr double kPi = 3.14159265358979323846;

// Column 3 (the name) of each CSV row after the header; the names hold no comma or quote.
std::vector<std::string> csvNames(const std::string& text, const std::string& channel) {
  // Lines are cut at every comma with no regard to quotes, so the columns before the name must
  // hold no comma either. Later columns may hold one, because nothing after the third is read.
  // Rows of other channels and lines with fewer than three fields are passed over, and duplicates
  // are kept so that a comparison sees them.
  std::vector<std::string> names;
  std::istringstream lines(text);
  std::string line;
  // Drops the header line, which would otherwise be split like a row.
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::stringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) {
      fields.push_back(cell);
    }
    if (fields.size() > 2 && fields[1] == channel) {
      names.push_back(fields[2]);
    }
  }
  return names;
}

// The names the registry gives a channel, in its order: hN as h2 ... h{harmonics}, the pair
// rows only from the second channel on, no jitter or eye row (they need --jitter, --eye).
std::vector<std::string> registryNames(bool pair, int harmonics) {
  std::vector<std::string> names;
  for (const scopedsp::MeasurementEntry& entry : scopedsp::measurements()) {
    if (entry.family == scopedsp::Family::jitter || entry.family == scopedsp::Family::eye ||
        (entry.family == scopedsp::Family::pair && !pair)) {
      continue;
    }
    if (!entry.isPattern()) {
      names.emplace_back(entry.name);
      continue;
    }
    // Any pattern that gets past the filter above is numbered as the harmonics are, from 2 to
    // harmonics inclusive: 6 gives h2 to h6, five names. A new pattern in a family that is not
    // skipped would need its own range here.
    for (int n = 2; n <= harmonics; ++n) {
      names.push_back(scopedsp::patternName(entry, static_cast<std::size_t>(n)));
    }
  }
  return names;
}

// A square wave on CH1 and a slightly distorted sine on CH2, 1 kHz, sampled at 1 MHz.
std::string twoChannels(const TemporaryDirectory& directory) {
  const std::string path = (directory / "pair.csv").string();
  // 10000 samples 1 us apart make a 10 ms record, ten whole periods of 1 kHz.
  const auto square = sampled(10000, 1e-6, 0.0, trapezoid(-1.0, 1.0, 1e-3, 0.3e-3, 10e-6, 0.1e-3));
  const auto sine = sampled(10000, 1e-6, 0.0, [](double t) {
    // The 3 kHz term has a hundredth of the fundamental's amplitude, which puts the third harmonic
    // at 20 log10(0.01) = -40 dBc. OnlyTakesTheNamesOfAFamily relies on that figure.
    return std::sin(2.0 * kPi * 1000.0 * t) + 0.01 * std::sin(2.0 * kPi * 3000.0 * t);
  });
  writeFile(path, captureCsv({{"CH1", "V", square}, {"CH2", "V", sine}}, 1e-6, 0.0));
  return path;
}

// The result refers into document, so the caller must keep the parsed document in a variable:
// passing json::parse(...) directly would leave the reference dangling. A missing key or index
// throws and fails the test.
const json& measurementsOf(const json& document, std::size_t channel) {
  return document.at("files").at(0).at("channels").at(channel).at("measurements");
}

TEST(RegistryTool, RowsComeInTheRegistrysOrder) {
  const TemporaryDirectory directory;
  const std::string path = twoChannels(directory);
  // 6 is the count that applies without the option; 9 shows that the rows follow the option.
  for (const int harmonics : {6, 9}) {
    const ToolRun csv = runTool({"--csv", "--harmonics", std::to_string(harmonics), path});
    ASSERT_EQ(csv.exitStatus, 0) << csv.err;
    // Comparing whole vectors catches a missing, extra, repeated or misplaced row alike.
    EXPECT_EQ(csvNames(csv.out, "CH1"), registryNames(false, harmonics));
    EXPECT_EQ(csvNames(csv.out, "CH2"), registryNames(true, harmonics));
  }
}

TEST(RegistryTool, OnlyTakesTheNamesOfAFamily) {
  const TemporaryDirectory directory;
  const std::string path = twoChannels(directory);
  // The full report, kept as the reference for h3 at the end of the test.
  const json all = json::parse(runTool({"--json", path}).out);
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> names;  // CH2's rows, in order
  };
  // Rows follow the order of the request, not the registry's: h5 comes before rise_time and h2. A
  // lone thd brings the harmonic table with it, h2 to h6 at the default count.
  const std::vector<Case> cases{
      {{"--only", "h3"}, {"h3"}},
      {{"--only", "h5,rise_time,h2"}, {"h5", "rise_time", "h2"}},
      // A harmonic named: no harmonic table beside THD.
      {{"--only", "thd,h3"}, {"thd", "h3"}},
      {{"--only", "thd"}, {"thd", "h2", "h3", "h4", "h5", "h6"}},
      {{"--harmonics", "12", "--only", "h12"}, {"h12"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"--csv"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.push_back(path);
    const ToolRun csv = runTool(arguments);
    ASSERT_EQ(csv.exitStatus, 0) << csv.err;
    // Each case ends with its --only list, so the last argument labels the failure.
    EXPECT_EQ(csvNames(csv.out, "CH2"), c.names) << c.arguments.back();
  }
  // h3 alone is the figure of the whole report, in dBc.
  const json only = json::parse(runTool({"--json", "--only", "h3", path}).out);
  const json& h3 = measurementsOf(only, 1).at("h3");
  EXPECT_EQ(h3.at("unit"), "dBc");
  ASSERT_TRUE(h3.at("value").is_number());
  // Asking for h3 alone must not change how it is computed, so the two values are compared
  // exactly. The next check is against theory: 0.1 dB allows about 1.2 % in the amplitude ratio.
  EXPECT_EQ(h3.at("value"), measurementsOf(all, 1).at("h3").at("value"));
  EXPECT_NEAR(h3.at("value").get<double>(), -40.0, 0.1);
  EXPECT_EQ(measurementsOf(only, 1).size(), 1u);
}

TEST(RegistryTool, OnlyRefusesANameItCannotReportAndListsTheKnownOnes) {
  const TemporaryDirectory directory;
  const std::string path = twoChannels(directory);
  struct Case {
    std::vector<std::string> arguments;
    std::string fragment;
  };
  // Two refusals are told apart: a name the registry does not know, which includes a harmonic
  // below 2, a leading zero and an N of 0, and a proper harmonic above the count in force. In the
  // first case the valid rise_time does not save the list.
  const std::vector<Case> cases{
      {{"--only", "rise_time,bogus"},
       "--only: unknown measurement 'bogus'; known: " + scopedsp::measurementNameList()},
      {{"--only", "h1"}, "unknown measurement 'h1'"},
      {{"--only", "h03"}, "unknown measurement 'h03'"},
      {{"--only", "h7"}, "--only: h7 lies beyond --harmonics 6 (harmonics 2 to 6 are measured)"},
      {{"--harmonics", "3", "--only", "h4"}, "h4 lies beyond --harmonics 3"},
      {{"--only", "n_period_error_0"}, "unknown measurement 'n_period_error_0'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(path);
    const ToolRun run = runTool(arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.fragment;
    EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
    // A refused command line must leave standard output empty, with no partial report before the
    // error.
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

TEST(RegistryTool, OnlyReportsAnNPeriodErrorNotAmongTheNPeriods) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "clock.csv").string();
  // 100000 samples at 1 ns span 100 us, a hundred periods of 1 us, which leaves plenty of spans of
  // seven periods.
  const auto clock = trapezoid(0.0, 1.0, 1e-6, 0.5e-6, 50e-9, 0.1e-6);
  writeFile(path, captureCsv({{"CLK", "V", sampled(100000, 1e-9, 0.0, clock)}}, 1e-9, 0.0));
  const ToolRun asked = runTool({"--json", "--jitter", "--only", "n_period_error_7", path});
  const ToolRun listed = runTool({"--json", "--jitter", "--n-periods", "7", path});
  ASSERT_EQ(asked.exitStatus, 0) << asked.err;
  ASSERT_EQ(listed.exitStatus, 0) << listed.err;
  const json askedDocument = json::parse(asked.out);
  const json listedDocument = json::parse(listed.out);
  const json& only = measurementsOf(askedDocument, 0);
  EXPECT_EQ(only.size(), 1u) << only.dump();
  ASSERT_TRUE(only.contains("n_period_error_7")) << only.dump();
  // The whole figures are compared, every field included, so naming the row in --only must equal
  // listing 7 in --n-periods.
  EXPECT_EQ(only.at("n_period_error_7"), measurementsOf(listedDocument, 0).at("n_period_error_7"));
  EXPECT_TRUE(only.at("n_period_error_7").at("value").is_number());
  EXPECT_EQ(only.at("n_period_error_7").at("unit"), "s");
}

// Every member the JSON output has is one the schema in docs/ describes, with the fields of its
// figure; and the schema names every row of the registry.
TEST(RegistryTool, JsonMeasurementsFollowTheSchemaInDocs) {
  std::ifstream file(std::string(SCOPEDSP_SOURCE_DIR) + "/docs/measure-report.schema.json");
  ASSERT_TRUE(file);
  const json schema = json::parse(file);
  std::vector<std::pair<std::regex, std::string>> patterns;
  for (const auto& [pattern, row] : schema.at("patternProperties").items()) {
    // These are used with regex_match, which needs the whole name to fit the pattern, not just a
    // part of it.
    patterns.emplace_back(std::regex(pattern), pattern);
  }
  const json& fields = schema.at("$defs").at("figure").at("properties");
  const std::vector<std::string> required = schema.at("$defs").at("figure").at("required");

  const TemporaryDirectory directory;
  const std::string data = (directory / "clock.csv").string();
  // The period is 1 ns, so at 2e9 bits per second each bit lasts half a period. 40000 samples at 1
  // ps hold forty periods.
  const auto clock = trapezoid(0.0, 1.0, 1e-9, 0.5e-9, 50e-12, 0.1e-9);
  writeFile(data, captureCsv({{"CLK", "V", sampled(40000, 1e-12, 0.0, clock)}}, 1e-12, 0.0));
  const ToolRun run =
      runTool({"--json", "--jitter", "--eye", "--bit-rate", "2e9", twoChannels(directory), data});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const json document = json::parse(run.out);
  std::size_t members = 0;
  for (const json& report : document.at("files")) {
    for (const json& channel : report.at("channels")) {
      for (const auto& [name, figure] : channel.at("measurements").items()) {
        ++members;
        bool described = schema.at("properties").contains(name);
        for (const auto& [pattern, text] : patterns) {
          described = described || std::regex_match(name, pattern);
        }
        EXPECT_TRUE(described) << name;
        // The fields are checked both ways: none that the schema leaves out, and none missing that
        // it requires.
        for (const auto& [field, content] : figure.items()) {
          EXPECT_TRUE(fields.contains(field)) << name << "." << field;
        }
        for (const std::string& field : required) {
          EXPECT_TRUE(figure.contains(field)) << name << " lacks " << field;
        }
      }
    }
  }
  // Guards against loops that passed because they had little or nothing to visit.
  EXPECT_GT(members, registryNames(true, 6).size());
  // The run shows only the rows it reported, so the registry is walked as well. The number 2
  // stands for every member of a pattern.
  for (const scopedsp::MeasurementEntry& entry : scopedsp::measurements()) {
    const std::string name =
        entry.isPattern() ? scopedsp::patternName(entry, 2) : std::string(entry.name);
    bool described = schema.at("properties").contains(name);
    for (const auto& [pattern, text] : patterns) {
      described = described || std::regex_match(name, pattern);
    }
    EXPECT_TRUE(described) << name;
  }
}

}  // namespace
