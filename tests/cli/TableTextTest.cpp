// The table as a person reads it: a file's warnings once, and the value columns of a
// measurement kept apart by a space whatever the length of the unit, so each figure reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GeneratedCaptures.h"
#include "TestFiles.h"
#include "ToolRun.h"

namespace {

using cli_test::captureCsv;
using cli_test::runTool;
using cli_test::sampled;
using cli_test::ToolRun;
using cli_test::trapezoid;
using nlohmann::json;
using test_files::TemporaryDirectory;
using test_files::writeFile;

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> result;
  for (std::string word; in >> word;) {
    result.push_back(word);
  }
  return result;
}

// A file's warning (here: a cell that is not a number) is written once in the table, on the
// file's "warnings:" line, not a second time under it.
TEST(TableText, AFilesWarningIsWrittenOnce) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "nan.csv").string();
  writeFile(path, "Time (s),CH1 (V)\n0,1\n1e-6,2\n2e-6,nan\n3e-6,1\n4e-6,2\n");
  const ToolRun table = runTool({"--only", "maximum", path});
  ASSERT_EQ(table.exitStatus, 0) << table.err;
  const std::string warning = "inf or nan (kept as values; the first on line 4)";
  EXPECT_EQ(occurrences(table.out, warning), 1u) << table.out;
  EXPECT_NE(table.out.find("\n  warnings: 1 cells are " + warning + "\n"), std::string::npos)
      << table.out;
}

// With units of any length, each line of figures is the name, five values with their units and
// the count, apart; every value reads back to the JSON figure to its four digits.
TEST(TableText, ValueColumnsStayApartWhateverTheUnit) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "pulses.csv").string();
  writeFile(
      path,
      captureCsv({{"CH1", "V",
                   sampled(4000, 1e-6, 0.0, trapezoid(-1.0, 2.0, 400e-6, 150e-6, 20e-6, 37e-6))}},
                 1e-6, 0.0));
  const char* names = "rise_slew_rate,fall_slew_rate,period,positive_width";
  for (const char* unit : {"V", "furlong", "arbitrary_units"}) {
    SCOPED_TRACE(unit);
    const std::string unitOption = std::string("CH1=") + unit;
    const ToolRun table = runTool({"--unit", unitOption, "--only", names, path});
    const ToolRun document = runTool({"--json", "--unit", unitOption, "--only", names, path});
    ASSERT_EQ(table.exitStatus, 0) << table.err;
    ASSERT_EQ(document.exitStatus, 0) << document.err;
    const json parsed = json::parse(document.out);
    const json& measurements = parsed.at("files").at(0).at("channels").at(0).at("measurements");
    std::istringstream lines(table.out);
    int checked = 0;
    for (std::string line; std::getline(lines, line);) {
      const std::vector<std::string> w = words(line);
      if (w.empty() || !measurements.contains(w[0])) {
        continue;
      }
      const json& m = measurements.at(w[0]);
      ASSERT_EQ(w.size(), 12u) << line;
      EXPECT_EQ(w[11], std::to_string(m.at("count").get<int>())) << line;
      // "5.548 kfurlong/s": the number, then a prefix on the figure's unit.
      const std::string figureUnit = m.at("unit").get<std::string>();
      ASSERT_GE(w[2].size(), figureUnit.size()) << line;
      ASSERT_EQ(w[2].substr(w[2].size() - figureUnit.size()), figureUnit) << line;
      const std::string prefix = w[2].substr(0, w[2].size() - figureUnit.size());
      const std::vector<std::pair<std::string, double>> scales = {
          {"", 1.0}, {"k", 1e3}, {"M", 1e6}, {"m", 1e-3}, {"µ", 1e-6}, {"n", 1e-9}};
      double scale = 0.0;
      for (const auto& [symbol, factor] : scales) {
        scale = symbol == prefix ? factor : scale;
      }
      ASSERT_NE(scale, 0.0) << line;
      const double value = m.at("value").get<double>();
      EXPECT_NEAR(std::strtod(w[1].c_str(), nullptr) * scale, value, 5e-4 * std::fabs(value))
          << line;
      ++checked;
    }
    EXPECT_EQ(checked, 4) << table.out;
  }
}

// A count is written as the whole number it is: mask hits "0" or "1234", never "0.000" or
// "1.234 k"; the table's number is the JSON one, with no mask hit and with a mask over the
// whole eye.
TEST(TableText, ACountIsAWholeNumber) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "clock.csv").string();
  writeFile(
      path,
      captureCsv({{"CLK", "V",
                   sampled(20000, 1e-9, 0.0, trapezoid(0.0, 1.0, 1e-6, 0.5e-6, 50e-9, 0.1e-6))}},
                 1e-9, 0.0));
  const std::string box = (directory / "box.json").string();
  writeFile(box, "[[[0.0, -1.0], [1.0, -1.0], [1.0, 2.0], [0.0, 2.0]]]\n");
  for (const bool boxed : {false, true}) {
    SCOPED_TRACE(boxed ? "box mask" : "default mask");
    std::vector<std::string> arguments = {"--eye", "--bit-rate", "auto", "--only", "mask_hits"};
    if (boxed) {
      arguments.insert(arguments.end(), {"--mask", box});
    }
    arguments.push_back(path);
    const ToolRun table = runTool(arguments);
    arguments.insert(arguments.begin(), "--json");
    const ToolRun document = runTool(arguments);
    ASSERT_EQ(table.exitStatus, 0) << table.err;
    ASSERT_EQ(document.exitStatus, 0) << document.err;
    const json parsed = json::parse(document.out);
    const double hits = parsed.at("files")
                            .at(0)
                            .at("channels")
                            .at(0)
                            .at("measurements")
                            .at("mask_hits")
                            .at("value")
                            .get<double>();
    EXPECT_EQ(hits > 0.0, boxed);
    const std::string expected = std::to_string(static_cast<long long>(hits));
    const std::size_t line = table.out.find("\n    mask_hits ");
    ASSERT_NE(line, std::string::npos) << table.out;
    const std::vector<std::string> w =
        words(table.out.substr(line + 1, table.out.find('\n', line + 1) - line - 1));
    EXPECT_EQ(w, (std::vector<std::string>{"mask_hits", expected})) << table.out;
  }
}

}  // namespace
