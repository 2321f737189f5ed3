// The command line converted once: each option's text into the settings the libraries take,
// the limits those libraries set (checked by the analyses themselves here), the output forms
// and their old flags, the gate's rule, and what --help lists.
#include <gtest/gtest.h>

#include "measure/MeasurementRegistry.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "GeneratedCaptures.h"
#include "MeasurementNames.h"
#include "Options.h"
#include "SpectralMeasure.h"
#include "TestFiles.h"
#include "ToolRun.h"
#include "measure/ConverterMetrics.h"

namespace {

using scopedsp::cli::ParsedCommandLine;

ParsedCommandLine parse(std::vector<std::string> words) {
  std::vector<const char*> argv{"scopedsp-measure"};
  for (const std::string& word : words) {
    argv.push_back(word.c_str());
  }
  return scopedsp::cli::parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// The options of words and a file, which must be accepted.
scopedsp::cli::Options accepted(std::vector<std::string> words) {
  words.push_back("f.csv");
  ParsedCommandLine parsed = parse(words);
  EXPECT_TRUE(parsed.options.has_value()) << parsed.text;
  return parsed.options.value_or(scopedsp::cli::Options{});
}

TEST(Options, TextsBecomeTheLibrariesSettings) {
  const scopedsp::cli::Options defaults = accepted({});
  EXPECT_EQ(defaults.format->name, "table");
  EXPECT_FALSE(defaults.gate.has_value());
  EXPECT_EQ(defaults.pulse.stateLevels, scopedsp::StateLevelMethod::histogramMode);
  EXPECT_EQ(defaults.pulse.levels.proximal, 10.0);
  EXPECT_EQ(defaults.pulse.levels.mesial, 50.0);
  EXPECT_EQ(defaults.pulse.levels.distal, 90.0);
  EXPECT_FALSE(defaults.pulse.gate.has_value());

  const scopedsp::cli::Options given =
      accepted({"--levels", "20,50,80", "--state-levels", "minmax", "--gate", "1e-3:2.5e-3",
                "--window", "blackman-harris-7", "--harmonics", "50", "--only",
                "rise_time,frequency,rise_time", "--segment", "all", "--unit", "1=A"});
  EXPECT_EQ(given.pulse.levels.proximal, 20.0);
  EXPECT_EQ(given.pulse.levels.mesial, 50.0);
  EXPECT_EQ(given.pulse.levels.distal, 80.0);
  EXPECT_EQ(given.pulse.stateLevels, scopedsp::StateLevelMethod::minMax);
  ASSERT_TRUE(given.gate.has_value());
  EXPECT_EQ(given.gate->start, 1e-3);
  EXPECT_EQ(given.gate->stop, 2.5e-3);
  EXPECT_EQ(given.window, "blackman_harris7");
  EXPECT_EQ(given.only, (std::vector<std::string>{"rise_time", "frequency"}));
  EXPECT_TRUE(given.allSegments);
  ASSERT_EQ(given.units.size(), 1u);
  EXPECT_EQ(given.units[0], (std::pair<std::string, std::string>{"1", "A"}));
  const scopedsp::ConverterTestSettings settings = scopedsp::cli::converterSettings(given);
  EXPECT_EQ(settings.highestHarmonic, 50);
  EXPECT_EQ(settings.window.shape, scopedsp::WindowShape::blackmanHarris7);
  EXPECT_EQ(settings.window.symmetry, scopedsp::WindowSymmetry::periodic);
  EXPECT_EQ(accepted({"--segment", "3"}).segment, 3);
}

TEST(Options, EachFormByNameOrByItsOldFlagAndOnlyOne) {
  for (const scopedsp::cli::OutputFormat& format : scopedsp::cli::kOutputFormats) {
    EXPECT_EQ(accepted({"--format", std::string(format.name)}).format, &format);
    if (!format.flag.empty()) {
      EXPECT_EQ(accepted({std::string(format.flag)}).format, &format);
    }
  }
  const std::vector<std::vector<std::string>> conflicts = {
      {"--json", "--csv"}, {"--format", "csv", "--jsonl"}, {"--format", "json", "--json"}};
  for (std::vector<std::string> words : conflicts) {
    words.push_back("f.csv");
    const ParsedCommandLine parsed = parse(words);
    EXPECT_FALSE(parsed.options.has_value());
    EXPECT_EQ(parsed.exitStatus, 2);
    EXPECT_NE(parsed.text.find("cannot be given together"), std::string::npos) << parsed.text;
    EXPECT_NE(parsed.text.find(words[1] == "csv" ? "--format" : words[1]), std::string::npos);
  }
  const ParsedCommandLine unknown = parse({"--format", "xml", "f.csv"});
  EXPECT_NE(unknown.text.find("--format: unknown format 'xml'; known: table, json, jsonl, csv"),
            std::string::npos)
      << unknown.text;
}

// The program takes a number of harmonics exactly when the converter analysis does (from 2:
// THD needs one), and refuses the others with the analysis's own words.
TEST(Options, HarmonicsAreTakenExactlyWhenTheAnalysisTakesThem) {
  for (int n = 0; n <= 60; ++n) {
    SCOPED_TRACE(n);
    scopedsp::ConverterTestSettings settings;
    settings.highestHarmonic = n;
    const scopedsp::Result<scopedsp::ConverterAnalysis> analysis =
        scopedsp::ConverterAnalysis::create(1024, settings);
    const ParsedCommandLine parsed = parse({"--harmonics", std::to_string(n), "f.csv"});
    EXPECT_EQ(parsed.options.has_value(), analysis.ok() && n >= 2) << parsed.text;
    if (!analysis) {
      EXPECT_NE(parsed.text.find("--harmonics: "), std::string::npos) << parsed.text;
      if (n >= 2) {
        EXPECT_NE(parsed.text.find(analysis.reason()), std::string::npos) << parsed.text;
      }
    }
  }
}

// The state-level methods by the names the Python module takes, and the program's older ones.
TEST(Options, StateLevelsTakeEveryNameOfTheTable) {
  using scopedsp::StateLevelMethod;
  const std::pair<const char*, StateLevelMethod> cases[] = {
      {"histogram_mode", StateLevelMethod::histogramMode},
      {"histogram", StateLevelMethod::histogramMode},
      {"histogram_mean", StateLevelMethod::histogramMean},
      {"min_max", StateLevelMethod::minMax},
      {"minmax", StateLevelMethod::minMax},
  };
  for (const auto& [name, method] : cases) {
    EXPECT_EQ(accepted({"--state-levels", name}).pulse.stateLevels, method) << name;
  }
}

// The --only names come from the measurement registry: a harmonic up to --harmonics, in
// either order of the options, and none beyond it.
TEST(Options, OnlyTakesTheHarmonicsThatAreCounted) {
  EXPECT_EQ(accepted({"--only", "h3,thd"}).only, (std::vector<std::string>{"h3", "thd"}));
  EXPECT_EQ(accepted({"--only", "h9", "--harmonics", "9"}).only, (std::vector<std::string>{"h9"}));
  EXPECT_EQ(accepted({"--harmonics", "9", "--only", "h9"}).only, (std::vector<std::string>{"h9"}));
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--only", "h7"},
        std::vector<std::string>{"--only", "h9", "--harmonics", "8"}}) {
    std::vector<std::string> all = words;
    all.push_back("f.csv");
    const ParsedCommandLine parsed = parse(all);
    EXPECT_FALSE(parsed.options.has_value()) << words[1];
    EXPECT_NE(parsed.text.find("lies beyond --harmonics"), std::string::npos) << parsed.text;
  }
  const ParsedCommandLine unknown = parse({"--only", "h1", "f.csv"});
  EXPECT_FALSE(unknown.options.has_value());
  EXPECT_NE(unknown.text.find("--only: unknown measurement 'h1'; known: maximum, minimum"),
            std::string::npos)
      << unknown.text;
}

// A jitter or eye row is measured only with its flag: --only one of them without it is refused
// with the flag to give, never answered with an empty table; with the flag it is taken.
TEST(Options, OnlyAJitterOrEyeRowNeedsItsFlag) {
  using scopedsp::Family;
  int rows = 0;
  for (const scopedsp::MeasurementEntry& entry : scopedsp::cli::kMeasurementNames) {
    if (entry.family != Family::jitter && entry.family != Family::eye) {
      continue;
    }
    ++rows;
    const std::string name = entry.isPattern()
                                 ? std::string(entry.prefix()) + std::to_string(entry.firstNumber)
                                 : std::string(entry.name);
    const std::string flag = entry.family == Family::jitter ? "--jitter" : "--eye";
    const std::string other = entry.family == Family::jitter ? "--eye" : "--jitter";
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--only", "mean," + name, "f.csv"},
          std::vector<std::string>{other, "--only", name, "f.csv"}}) {
      const ParsedCommandLine parsed = parse(words);
      EXPECT_FALSE(parsed.options.has_value()) << name;
      EXPECT_EQ(parsed.exitStatus, 2) << name;
      EXPECT_NE(parsed.text.find("--only: " + name + " is "), std::string::npos) << parsed.text;
      EXPECT_NE(parsed.text.find("give " + flag + " as well"), std::string::npos) << parsed.text;
    }
    EXPECT_EQ(accepted({flag, "--only", name}).only, (std::vector<std::string>{name}));
  }
  EXPECT_GT(rows, 0);  // the registry has jitter and eye rows to try
}

// Levels and gates that the pulse analysis refuses are refused here too, with the text given.
TEST(Options, LevelsAndGatesThePulseAnalysisRefusesAreRefused) {
  struct Case {
    std::vector<std::string> words;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"--levels", "50,50,90"}, "--levels: need 0 < P < M < D < 100, got '50,50,90'"},
      {{"--levels", "10,50,100"}, "--levels: need 0 < P < M < D < 100, got '10,50,100'"},
      {{"--levels", "10,50"}, "--levels: expected three percentages P,M,D, got '10,50'"},
      {{"--levels", "10,50,nan"}, "--levels: expected three percentages"},
      {{"--gate", "2:2"}, "--gate: the gate's start must be before its stop, got '2:2'"},
      {{"--gate", "1:inf"}, "--gate: expected T0:T1 in seconds, got '1:inf'"},
      {{"--gate", "1"}, "--gate: expected T0:T1"},
      {{"--state-levels", "median"},
       "--state-levels: expected 'histogram_mode', 'histogram_mean' or 'min_max', got 'median'"},
      {{"--window", "kaiser"}, "--window: unknown window 'kaiser'"},
      {{"--segment", "1.5"}, "--segment: expected a segment number from 1 or 'all'"},
      {{"--unit", "=V"}, "--unit: expected NAME=U"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.words;
    words.push_back("f.csv");
    const ParsedCommandLine parsed = parse(words);
    EXPECT_FALSE(parsed.options.has_value()) << c.message;
    EXPECT_EQ(parsed.text.rfind(std::string("scopedsp-measure: ") + c.message, 0), 0u)
        << parsed.text;
  }
  // Every ordered triple the program takes, the analysis takes too.
  for (const char* levels : {"0.5,50,99.5", "1,2,3", "20,50,80"}) {
    const scopedsp::cli::Options options = accepted({"--levels", levels});
    EXPECT_EQ(scopedsp::pulseOptionsProblem(options.pulse), nullptr) << levels;
  }
}

TEST(Options, HelpListsTheFormsTheWindowsAndTheMeasurements) {
  const ParsedCommandLine help = parse({"--help"});
  ASSERT_FALSE(help.options.has_value());
  EXPECT_EQ(help.exitStatus, 0);
  std::vector<std::string> names;
  for (const scopedsp::MeasurementEntry& entry : scopedsp::measurements()) {
    names.emplace_back(entry.name);
  }
  for (const char* window : {"rectangular", "hann", "hamming", "blackman_harris",
                             "blackman_harris7", "nuttall", "blackman_nuttall", "flat_top"}) {
    EXPECT_TRUE(scopedsp::cli::spectralWindow(window).has_value()) << window;
    names.emplace_back(window);
  }
  for (const scopedsp::cli::OutputFormat& format : scopedsp::cli::kOutputFormats) {
    names.push_back(std::string(format.name) + ": " + std::string(format.description));
  }
  for (const std::string& name : names) {
    EXPECT_NE(help.text.find(" " + name), std::string::npos) << name;
  }
}

// A sample at T0 is kept and one at T1 left out, as in the pulse analysis's own gate; the
// samples lie every 0.5 s from 0 (times that are exact in binary), ten of them.
TEST(Options, TheGateKeepsItsStartAndLeavesOutItsStop) {
  const test_files::TemporaryDirectory directory;
  const std::string path = (directory / "ten.csv").string();
  std::vector<double> samples;
  for (int i = 0; i < 10; ++i) {
    samples.push_back(i % 2);
  }
  test_files::writeFile(path, cli_test::captureCsv({{"CH1", "V", samples}}, 0.5, 0.0));
  struct Case {
    const char* gate;
    int samples;
    double start;
  };
  const Case cases[] = {
      {"1:2", 2, 1.0},        // samples at 1.0 and 1.5; the one at 2.0 is left out
      {"0.75:2.25", 3, 1.0},  // 1.0, 1.5, 2.0
      {"-5:0.5", 1, 0.0},     // from before the record
      {"4:100", 2, 4.0},      // 4.0 and 4.5, up to beyond it
      {"1:1.25", 1, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gate);
    const cli_test::ToolRun run = cli_test::runTool({"--info", "--json", "--gate", c.gate, path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const nlohmann::json channel = nlohmann::json::parse(run.out)["files"][0]["channels"][0];
    EXPECT_EQ(channel.at("samples"), c.samples);
    EXPECT_EQ(channel.at("start_time").get<double>(), c.start);
  }
  const cli_test::ToolRun between = cli_test::runTool({"--gate", "1.1:1.4", path});
  EXPECT_EQ(between.exitStatus, 2);
  EXPECT_NE(between.err.find("the gate holds no sample"), std::string::npos) << between.err;
}

}  // namespace
