// scopedsp-measure says what it is unsure of: generated files, one per case, run through the
// program as a child process, with the figures, reasons and warnings each output form must give
// (JSON, table and CSV); units as the file gives them; the options that say what they do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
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

// Serves both as a channel warning and as the reason why the triangle has no overshoot, so the two
// texts must stay identical.
constexpr const char* kNoFlatStates = "no flat states: the levels come from the extremes";
// The 400 mV figures belong to the toggling case below: its samples are only 9.2 or 9.6, so the
// amplitude and the smallest step are both 0.4 V. Changing those levels means changing this text.
constexpr const char* kToggling =
    "the record's two levels are no more than two code steps apart (amplitude 400 mV, code step "
    "400 mV): a flat line toggling between codes";
constexpr const char* kNoTimeBase =
    "no time base in the file: 1 s per sample assumed; give --sample-interval";

// The CSV rows of the program's output, split into fields; a quoted field may hold commas
// (and no line break here).
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Starting with one empty field means that n separating commas give n + 1 fields. An empty
    // field is kept wherever it stands, even after a trailing comma, so the fixed column indices
    // used by the tests hold.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '"') {
        // Inside quotes, a doubled quote stands for one literal quote, and the extra step of i
        // passes over the second. Thus "a ""b"", c" is read as the single field a "b", c.
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          fields.back() += '"';
          ++i;
        } else {
          // A lone quote opens or closes the quoted part and is not itself kept.
          quoted = !quoted;
        }
      } else if (c == ',' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    rows.push_back(fields);
  }
  return rows;
}

// One generated file and what each output form must say about one of its measurements.
struct Case {
  // Shown by SCOPED_TRACE when a check fails, to tell which case it was.
  const char* what;
  std::string text;                    // the file
  std::vector<std::string> arguments;  // before the file
  // Used as the key in the JSON, as the argument of --only and as the expected name in the CSV
  // row, so it must be the program's own spelling.
  const char* measurement;
  // An exact value (checked when reason is empty) within tolerance, or the exact reason (or,
  // with reasonPrefix, its beginning).
  double value;
  // Absolute, in the unit of value, not a fraction of it.
  double tolerance;
  std::string reason;
  bool reasonPrefix;
  // Compared exactly in JSON and CSV. Empty means a channel without a unit, which also turns on
  // the extra checks of the table.
  std::string unit;
  // The channel's and the file's warnings, exactly.
  std::vector<std::string> channelWarnings;
  // These come before the channel's warnings when the CSV row joins the two lists.
  std::vector<std::string> fileWarnings;
};

// 17 significant digits are enough for a double to be read back unchanged, which tolerances as
// tight as 1e-15 rely on.
std::string column(const std::vector<double>& samples) {
  std::string text;
  // The longest text %.17g gives is 24 characters (sign, digit, point, 16 digits, e-308); the line
  // break and the terminator make 26.
  char number[40];
  for (const double x : samples) {
    std::snprintf(number, sizeof number, "%.17g\n", x);
    text += number;
  }
  return text;
}

std::vector<Case> cases() {
  std::vector<Case> table;
  std::vector<double> noise(20000);
  // One engine with a fixed seed feeds both the noise and the toggling case, in that order, so a
  // change to the number of noise samples also changes the toggling record.
  std::mt19937_64 engine(3);
  std::normal_distribution<double> normal(0.0, 4.7e-3);
  for (double& x : noise) {
    x = normal(engine);
  }
  // The amplitude quoted in the reason depends on the samples drawn, and the standard does not fix
  // how normal_distribution draws them, so only the beginning of the reason is compared.
  table.push_back({"Gaussian noise",
                   captureCsv({{"CH1", "V", noise}}, 1e-6, 0.0),
                   {},
                   "frequency",
                   0.0,
                   0.0,
                   "the record's two levels are not separated from its noise: amplitude ",
                   true,
                   "Hz",
                   {kNoFlatStates},
                   {}});

  std::bernoulli_distribution other(0.3);
  std::vector<double> toggling(8192);
  // About three samples in ten are 9.2 and the rest 9.6. The expected text does not depend on
  // which ones, so here the whole reason can be compared.
  for (double& x : toggling) {
    x = other(engine) ? 9.2 : 9.6;
  }
  table.push_back({"a flat line toggling between two codes",
                   captureCsv({{"CH1", "V", toggling}}, 8e-6, 0.0),
                   {},
                   "rise_time",
                   0.0,
                   0.0,
                   kToggling,
                   false,
                   "s",
                   {},
                   {}});

  // Rises from -1 at phase 0 to 1 at phase 0.5 and falls back to -1 at phase 1; a quarter of the
  // way in it is 4 * 0.25 - 1 = 0. One period of 1 ms gives the expected 1000 Hz.
  const auto triangle = [](double t) {
    const double phase = std::fmod(t, 1e-3) / 1e-3;
    return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
  };
  const std::string triangleFile =
      captureCsv({{"CH1", "A", sampled(10000, 1e-6, 0.0, triangle)}}, 1e-6, 0.0);
  table.push_back({"a triangle: frequency",
                   triangleFile,
                   {},
                   "frequency",
                   1000.0,
                   1e-6,
                   "",
                   false,
                   "Hz",
                   {kNoFlatStates},
                   {}});
  // The same file as the case before: the channel carries the same warning both times, but while
  // the frequency still has a value, the overshoot has only a reason.
  table.push_back({"a triangle: overshoot",
                   triangleFile,
                   {},
                   "overshoot",
                   0.0,
                   0.0,
                   kNoFlatStates,
                   false,
                   "%",
                   {kNoFlatStates},
                   {}});

  // 1 kHz, 30 % duty, straight edges of 10 µs (8 µs from 10 % to 90 %) between -1 and 1.
  const std::vector<double> square =
      sampled(10000, 1e-6, 0.0, trapezoid(-1.0, 1.0, 1e-3, 0.3e-3, 10e-6, 0.1e-3));
  // Shared by several cases, which differ in the measurement they look at or in the options they
  // give.
  const std::string squareFile = captureCsv({{"CH1", "V", square}}, 1e-6, 0.0);
  // The tolerance is 0.1 % of the 8 µs.
  table.push_back(
      {"a straight edge", squareFile, {}, "rise_time", 8e-6, 8e-9, "", false, "s", {}, {}});
  // Its states are the flat parts' values (as the generator rounds them), not bin centres.
  table.push_back(
      {"a clean square's high", squareFile, {}, "high", 1.0, 1e-15, "", false, "V", {}, {}});
  table.push_back({"a clean square's overshoot",
                   squareFile,
                   {},
                   "overshoot",
                   0.0,
                   1e-12,
                   "",
                   false,
                   "%",
                   {},
                   {}});

  // The same samples as squareFile under a header that names no unit for CH1, so a difference
  // between the two files' results can come only from the unit. The lambda is called on the spot,
  // and its rows follow the header.
  const std::string unitless = "Time (s),CH1\n" + [&square] {
    std::string rows;
    char row[80];
    for (std::size_t i = 0; i < square.size(); ++i) {
      std::snprintf(row, sizeof row, "%.17g,%.17g\n", static_cast<double>(i) * 1e-6, square[i]);
      rows += row;
    }
    return rows;
  }();
  table.push_back(
      {"no unit: a value", unitless, {}, "amplitude", 2.0, 1e-15, "", false, "", {}, {}});
  // From 10 % to 90 % the edge covers 0.8 of the 2.0 between the levels in 8 µs, which is 200000
  // per second, checked to 0.1 %. With no channel unit only the "per second" is left.
  table.push_back({"no unit: a slew rate",
                   unitless,
                   {},
                   "rise_slew_rate",
                   2.0 * 0.8 / 8e-6,
                   2.0 * 0.8 / 8e-6 * 1e-3,
                   "",
                   false,
                   "1/s",
                   {},
                   {}});
  // The unit of a time comes from the time axis, so it is still seconds when the channel has none.
  table.push_back(
      {"no unit: a time", unitless, {}, "rise_time", 8e-6, 8e-9, "", false, "s", {}, {}});
  // Channels are counted from 1 here, so 1 is CH1.
  table.push_back({"--unit by number",
                   unitless,
                   {"--unit", "1=A"},
                   "amplitude",
                   2.0,
                   1e-15,
                   "",
                   false,
                   "A",
                   {},
                   {}});
  // The file says V and the option replaces it. The value stays 1.0: the option changes the label
  // and does not convert the samples.
  table.push_back({"--unit by name",
                   squareFile,
                   {"--unit", "CH1=mA"},
                   "high",
                   1.0,
                   1e-15,
                   "",
                   false,
                   "mA",
                   {},
                   {}});

  // The 1 ms period spans 1000 samples, and at the assumed 1 s per sample that is 1000 s.
  table.push_back({"a headerless file",
                   column(square),
                   {},
                   "period",
                   1000.0,
                   1e-6,
                   "",
                   false,
                   "s",
                   {},
                   {kNoTimeBase}});
  // The 1000 samples of a period at 5 ms each make 5 s. Overriding the file's own time column is
  // allowed but has to be reported, with both intervals.
  table.push_back({"--sample-interval on a file with a time column",
                   squareFile,
                   {"--sample-interval", "5e-3"},
                   "period",
                   5.0,
                   1e-6,
                   "",
                   false,
                   "s",
                   {},
                   {"--sample-interval 5.000 ms is used in place of the file's own interval of "
                    "1.000 µs"}});

  std::vector<double> uneven = square;
  std::string unevenFile = "Time (s),CH1 (V)\n";
  for (std::size_t i = 0; i < uneven.size(); ++i) {
    char row[80];
    // From sample 5001 on, the times are 0.5 µs late, so exactly one step is 1.5 µs (from 5000 µs
    // to 5001.5 µs) and the others stay at 1 µs. That is the range the warning gives. The sample
    // values are untouched, so the high level is still 1.
    const double t = static_cast<double>(i) * 1e-6 + (i > 5000 ? 0.5e-6 : 0.0);
    std::snprintf(row, sizeof row, "%.17g,%.17g\n", t, uneven[i]);
    unevenFile += row;
  }
  table.push_back(
      {"a non-uniform time column",
       unevenFile,
       {},
       "high",
       1.0,
       1e-15,
       "",
       false,
       "V",
       {},
       {"the time column is not uniform: its steps range from 1e-06 s to 1.5e-06 s around a "
        "median of 1e-06 s"}});

  std::vector<double> uneqPeriods;
  // Each pass adds one whole period that begins low and rises after 0.1 ms. The rising edges
  // therefore start at 0.1, 0.9, 2.1 and 2.9 ms: three full periods of 0.8, 1.2 and 0.8 ms, whose
  // mean is the expected 2.8 ms / 3. The last 1.2 ms has no edge after it to end a period.
  for (const double period : {0.8e-3, 1.2e-3, 0.8e-3, 1.2e-3}) {
    // Rounded, not truncated: the quotient of two decimal fractions may fall just below 800, and a
    // cast alone would then lose a sample.
    const std::vector<double> one =
        sampled(static_cast<std::size_t>(std::lround(period / 1e-6)), 1e-6, 0.0,
                trapezoid(-1.0, 1.0, period, 0.3e-3, 10e-6, 0.1e-3));
    uneqPeriods.insert(uneqPeriods.end(), one.begin(), one.end());
  }
  table.push_back({"periods that disagree",
                   captureCsv({{"CH1", "V", uneqPeriods}}, 1e-6, 0.0),
                   {},
                   "period",
                   2.8e-3 / 3.0,
                   1e-9,
                   "",
                   false,
                   "s",
                   {"the periods disagree: from 800 µs to 1.20 ms"},
                   {}});
  return table;
}

// Each case's file goes through the program three times, as JSON, table and CSV. The reason found
// in the JSON is the one looked for in the other two, so a case that gives only a prefix is still
// compared there on its full text.
TEST(HonestAnswers, EveryOutputFormSaysTheFigureTheReasonAndTheWarnings) {
  const TemporaryDirectory directory;
  int index = 0;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    // The index keeps the names apart, since all the files share one temporary directory.
    const std::string path = (directory / ("case" + std::to_string(index++) + ".csv")).string();
    writeFile(path, c.text);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(path);

    std::vector<std::string> jsonArguments{"--json"};
    jsonArguments.insert(jsonArguments.end(), arguments.begin(), arguments.end());
    const ToolRun jsonRun = runTool(jsonArguments);
    ASSERT_EQ(jsonRun.exitStatus, 0) << jsonRun.err;
    const json document = json::parse(jsonRun.out);
    EXPECT_EQ(document.at("schema_version"), 2);
    const json& file = document.at("files").at(0);
    // An empty list must equal an empty array, so a case that lists no warnings also fails when an
    // unexpected one appears.
    EXPECT_EQ(file.at("warnings"), json(c.fileWarnings));
    const json& channel = file.at("channels").at(0);
    EXPECT_EQ(channel.at("warnings"), json(c.channelWarnings));
    const json& m = channel.at("measurements").at(c.measurement);
    EXPECT_EQ(m.at("unit"), c.unit);
    // In these cases a doubt belongs to the channel or to the file, never to the single
    // measurement.
    EXPECT_TRUE(m.at("warnings").empty()) << m.dump();
    // Stays empty when the case expects a value; the table check is then skipped and the CSV field
    // must be empty.
    std::string reason;
    if (c.reason.empty()) {
      // Checked before the value is read, because get<double> throws on null. A failed ASSERT also
      // ends the test, so the cases after it are not run.
      ASSERT_TRUE(m.at("value").is_number()) << m.dump();
      EXPECT_NEAR(m.at("value").get<double>(), c.value, c.tolerance);
    } else {
      ASSERT_TRUE(m.at("value").is_null()) << m.dump();
      reason = m.at("reason").get<std::string>();
      if (c.reasonPrefix) {
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
      } else {
        EXPECT_EQ(reason, c.reason);
      }
    }

    // The table: the warnings on their lines, the reason beside n/a.
    const ToolRun table = runTool(arguments);
    ASSERT_EQ(table.exitStatus, 0) << table.err;
    // The line breaks at both ends require a line holding this warning alone. That works because
    // no case lists more than one warning for the file or for the channel.
    for (const std::string& warning : c.fileWarnings) {
      EXPECT_NE(table.out.find("\n  warnings: " + warning + "\n"), std::string::npos)
          << table.out.substr(0, 400);
    }
    for (const std::string& warning : c.channelWarnings) {
      EXPECT_NE(table.out.find("\n    warnings: " + warning + "\n"), std::string::npos)
          << table.out.substr(0, 400);
    }
    if (!reason.empty()) {
      EXPECT_NE(table.out.find("n/a           (" + reason + ")"), std::string::npos);
    }
    // The sample count in the text fits because the case with an empty unit is built from the
    // 10000-sample square.
    if (c.unit.empty()) {
      // A channel without a unit is measured in none.
      EXPECT_NE(table.out.find("\n  CH1, 10000 samples"), std::string::npos) << table.out;
      // The table lists the other measurements too, so no line at all may end in volts, not only
      // the one under test.
      EXPECT_EQ(table.out.find(" V\n"), std::string::npos) << table.out;
    }

    // CSV: the measurement's row has the reason and the warnings joined.
    std::vector<std::string> csvArguments{"--csv", "--only", c.measurement};
    csvArguments.insert(csvArguments.end(), arguments.begin(), arguments.end());
    const ToolRun csv = runTool(csvArguments);
    ASSERT_EQ(csv.exitStatus, 0) << csv.err;
    const auto rows = csvRows(csv.out);
    ASSERT_EQ(rows.size(), 2u) << csv.out;
    // Asserted before the fields are read, since the highest index used below is 12.
    ASSERT_EQ(rows[1].size(), 13u) << csv.out;
    EXPECT_EQ(rows[1][2], c.measurement);
    EXPECT_EQ(rows[1][4], c.unit);
    EXPECT_EQ(rows[1][10], reason);
    std::string warnings;
    // The order matters: the file's warnings come first, then the channel's, joined by "; ".
    for (const auto* list : {&c.fileWarnings, &c.channelWarnings}) {
      for (const std::string& warning : *list) {
        warnings += (warnings.empty() ? "" : "; ") + warning;
      }
    }
    EXPECT_EQ(rows[1][12], warnings);
  }
}

// --only keeps the order given; --info carries any output form.
TEST(HonestAnswers, OnlyKeepsItsOrderAndInfoTakesTheOutputForm) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "square.csv").string();
  writeFile(
      path,
      captureCsv({{"CH1", "V",
                   sampled(10000, 1e-6, 0.0, trapezoid(-1.0, 1.0, 1e-3, 0.3e-3, 10e-6, 0.1e-3))}},
                 1e-6, 0.0));
  // The names are in reverse alphabetical order, so output sorted by name would fail the checks
  // below.
  const ToolRun csv = runTool({"--csv", "--only", "rise_time,maximum,frequency", path});
  ASSERT_EQ(csv.exitStatus, 0) << csv.err;
  const auto rows = csvRows(csv.out);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1][2], "rise_time");
  EXPECT_EQ(rows[2][2], "maximum");
  EXPECT_EQ(rows[3][2], "frequency");

  const std::string headerless = (directory / "plain.txt").string();
  // Three bare numbers: no header and no time column, which is what calls for the time base
  // warning.
  writeFile(headerless, "1\n2\n3\n");
  const ToolRun info = runTool({"--info", "--json", path, headerless});
  ASSERT_EQ(info.exitStatus, 0) << info.err;
  const json document = json::parse(info.out);
  const json& first = document.at("files").at(0);
  EXPECT_TRUE(first.at("preamble").is_array());
  // --info describes the file without measuring it, in JSON as in the table.
  EXPECT_FALSE(first.at("channels").at(0).contains("measurements"));
  EXPECT_EQ(first.at("channels").at(0).at("samples"), 10000);
  // Entries follow the order of the command line, so the second one is the headerless file.
  EXPECT_EQ(document.at("files").at(1).at("warnings"), json({kNoTimeBase}));

  const ToolRun infoCsv = runTool({"--info", "--csv", headerless});
  ASSERT_EQ(infoCsv.exitStatus, 0) << infoCsv.err;
  const auto infoRows = csvRows(infoCsv.out);
  ASSERT_EQ(infoRows.size(), 2u);
  // Looked up with back(), so the warnings must remain the last column of this output.
  EXPECT_EQ(infoRows[0].back(), "warnings");
  EXPECT_EQ(infoRows[1][4], "3");
  EXPECT_EQ(infoRows[1].back(), kNoTimeBase);
}

// The help names the windows and the sign of delay and phase; error messages repeat what was
// given, never a limit's 309 digits; a window's other spelling gives the same figures.
TEST(HonestAnswers, OptionsSayWhatTheyDo) {
  const ToolRun help = runTool({"--help"});
  ASSERT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("positive when the channel lags the first"), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("blackman_harris7"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--unit"), std::string::npos);

  const TemporaryDirectory directory;
  const std::string path = (directory / "sine.csv").string();
  writeFile(path, captureCsv({{"CH1", "V",
                               sampled(4096, 1e-6, 0.0,
                                       [](double t) {
                                         return std::sin(2.0 * 3.141592653589793 * 1234.5 * t);
                                       })}},
                             1e-6, 0.0));
  for (const char* option : {"--full-scale", "--sample-interval"}) {
    // inf and nan are spellings that the standard number parsers accept, so refusing them takes a
    // check beyond parsing, just as -1 and 0 do.
    for (const char* value : {"-1", "0", "inf", "nan"}) {
      const ToolRun run = runTool({option, value, path});
      EXPECT_EQ(run.exitStatus, 2) << option << " " << value;
      EXPECT_NE(run.err.find("expected a positive number, got '" + std::string(value) + "'"),
                std::string::npos)
          << run.err;
      // The largest double written out in full would by itself exceed this bound.
      EXPECT_LT(run.err.size(), 200u) << run.err;
    }
  }
  // Refused for its form, as there is no equals sign; CH9=V below is well formed but names a
  // channel the file does not have.
  const ToolRun badUnit = runTool({"--unit", "V", path});
  EXPECT_EQ(badUnit.exitStatus, 2);
  EXPECT_NE(badUnit.err.find("--unit: expected NAME=U"), std::string::npos) << badUnit.err;
  const ToolRun missing = runTool({"--unit", "CH9=V", path});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_NE(missing.err.find("--unit: no channel 'CH9' (it has 1)"), std::string::npos)
      << missing.err;

  const ToolRun canonical = runTool({"--json", "--window", "blackman_harris7", path});
  const ToolRun alias = runTool({"--json", "--window", "blackman-harris-7", path});
  ASSERT_EQ(canonical.exitStatus, 0) << canonical.err;
  ASSERT_EQ(alias.exitStatus, 0) << alias.err;
  // The whole output is compared, so the window must also be reported under the same name
  // whichever spelling was given.
  EXPECT_EQ(alias.out, canonical.out);
  // Without this run, equal outputs for the two spellings could also mean that --window is
  // ignored.
  const ToolRun other = runTool({"--json", "--window", "hann", path});
  EXPECT_NE(other.out, canonical.out);
}

}  // namespace
