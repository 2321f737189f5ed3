#include "Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "HtmlReport.h"
#include "MeasurementNames.h"
#include "OptionText.h"
#include "SpectralMeasure.h"

namespace scopedsp::cli {

namespace {

constexpr const char* kProgram = "scopedsp-measure";

// A positive finite number; the message repeats the text given, never a limit's digits.
const CLI::Validator kPositiveFinite(
    [](std::string& text) {
      const std::optional<double> value = parseNumber(text);
      if (!value || !(*value > 0.0)) {
        return "expected a positive number, got '" + text + "'";
      }
      return std::string();
    },
    "POSITIVE");

constexpr const char* kDescription =
    "Measures oscilloscope capture files like a scope's measurement panel.\n"
    "delay and phase (second and later channels) are positive when the channel lags the "
    "first.";

ParsedCommandLine failure(const std::string& message) {
  ParsedCommandLine parsed;
  parsed.exitStatus = 2;
  parsed.text =
      std::string(kProgram) + ": " + message + "\nRun with --help for more information.\n";
  return parsed;
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
  CLI::App app{kDescription, kProgram};
  Options options;
  bool json = false;
  bool csv = false;
  bool jsonLines = false;
  std::string gate;
  std::string levels;
  std::string stateLevels = "histogram";
  std::string only;
  std::string window = options.window;
  std::string segment;
  app.add_option("files", options.files, "Capture files to measure ('-': standard input)");
  app.add_option("--files-from", options.filesFrom,
                 "Also measure the files named in LIST, one per line ('-': standard input)")
      ->type_name("LIST");
  app.add_flag("--json", json, "One JSON document on standard output");
  app.add_flag("--jsonl", jsonLines,
               "One JSON object per file and line, written as each file is done");
  app.add_flag("--csv", csv, "One CSV row per file, channel and measurement");
  app.add_option("--channel", options.channels,
                 "Channel to measure, by name or 1-based number (repeatable; default: all)")
      ->allow_extra_args(false);
  app.add_option("--gate", gate, "Measure only record times T0 to T1, in seconds")
      ->type_name("T0:T1");
  app.add_option("--levels", levels, "Reference levels in percent (default 10,50,90)")
      ->type_name("P,M,D");
  app.add_option("--state-levels", stateLevels, "How the low and high states are found")
      ->type_name("histogram|minmax");
  app.add_option("--window", window,
                 "Window of the spectral metrics (default " + options.window +
                     "): " + spectralWindowNames())
      ->type_name("NAME");
  app.add_option("--harmonics", options.harmonics,
                 "Harmonics counted in THD, fundamental included (default 6)")
      ->check(CLI::Range(2, 100));
  app.add_option("--full-scale", options.fullScale,
                 "Converter full scale in volts peak to peak, for full-scale ENOB")
      ->check(kPositiveFinite)
      ->type_name("VOLTS");
  app.add_option("--sample-interval", options.sampleInterval,
                 "Seconds between samples, for files that state none (a file that states one "
                 "gets this one, with a warning)")
      ->check(kPositiveFinite)
      ->type_name("SECONDS");
  std::vector<std::string> units;
  app.add_option("--unit", units,
                 "Unit of a channel, by name or 1-based number (repeatable); a channel without "
                 "one has none")
      ->type_name("NAME=U")
      ->allow_extra_args(false);
  app.add_option("--only", only,
                 "Measurements to report, comma separated, in that order (default: all)")
      ->type_name("NAME,...");
  app.add_flag("--info", options.info,
               "Describe what was read (in the chosen output form); measure nothing");
  app.add_option("--segment", segment,
                 "Segment of a segmented capture to measure, from 1, or all of them with the "
                 "statistics across them (default: the first)")
      ->type_name("K|all");
  app.add_option("--svg", options.svgDirectory,
                 "Write a picture of each file's channels and what was measured into DIR")
      ->type_name("DIR");
  app.add_option("--html", options.htmlDirectory,
                 "Write an interactive report of each file (one self-contained .html) into DIR")
      ->type_name("DIR");
  TimingArguments timing;
  addTimingOptions(app, timing);
  app.add_option("--jobs", options.jobs, "Files measured at once (default: one per core)")
      ->check(CLI::Range(1, 1024));

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    ParsedCommandLine parsed;
    parsed.text = app.help();
    return parsed;
  } catch (const CLI::ParseError& error) {
    return failure(error.what());
  }

  if (options.htmlDirectory && !htmlReportBuilt()) {
    return failure(
        "--html: this build has no report (the charting library was missing when it was built: "
        "run ./setup and build again)");
  }
  if (static_cast<int>(json) + static_cast<int>(csv) + static_cast<int>(jsonLines) > 1) {
    return failure("--json, --jsonl and --csv cannot be given together");
  }
  options.format = json        ? OutputFormat::json
                   : jsonLines ? OutputFormat::jsonl
                   : csv       ? OutputFormat::csv
                               : OutputFormat::table;
  if (options.files.empty() && !options.filesFrom) {
    return failure("files is required (or --files-from LIST)");
  }
  const auto fromInput = std::count(options.files.begin(), options.files.end(), "-");
  if (fromInput > 1) {
    return failure("'-' (standard input) can be given once");
  }
  if (fromInput == 1 && options.filesFrom == "-") {
    return failure(
        "standard input cannot hold both a capture ('-') and the list of files "
        "(--files-from -)");
  }

  if (!gate.empty()) {
    const std::size_t colon = gate.find(':');
    const std::optional<double> start =
        colon == std::string::npos ? std::nullopt : parseNumber(gate.substr(0, colon));
    const std::optional<double> end =
        colon == std::string::npos ? std::nullopt : parseNumber(gate.substr(colon + 1));
    if (!start || !end) {
      return failure("--gate: expected T0:T1 in seconds, got '" + gate + "'");
    }
    if (!(*start < *end)) {
      return failure("--gate: T0 must be before T1, got '" + gate + "'");
    }
    options.gateStart = start;
    options.gateEnd = end;
  }

  if (!levels.empty()) {
    const std::vector<std::string> parts = splitList(levels, ',');
    std::optional<double> values[3];
    if (parts.size() == 3) {
      for (int i = 0; i < 3; ++i) {
        values[i] = parseNumber(parts[static_cast<std::size_t>(i)]);
      }
    }
    if (parts.size() != 3 || !values[0] || !values[1] || !values[2]) {
      return failure("--levels: expected three percentages P,M,D, got '" + levels + "'");
    }
    if (!(0.0 < *values[0] && *values[0] < *values[1] && *values[1] < *values[2] &&
          *values[2] < 100.0)) {
      return failure("--levels: need 0 < P < M < D < 100, got '" + levels + "'");
    }
    options.lowPercent = *values[0];
    options.middlePercent = *values[1];
    options.highPercent = *values[2];
  }

  if (stateLevels == "histogram") {
    options.stateLevels = StateLevelMethod::histogram;
  } else if (stateLevels == "minmax") {
    options.stateLevels = StateLevelMethod::minmax;
  } else {
    return failure("--state-levels: expected histogram or minmax, got '" + stateLevels + "'");
  }

  const std::optional<std::string_view> windowName = canonicalWindowName(window);
  if (!windowName) {
    return failure("--window: unknown window '" + window + "'; known: " + spectralWindowNames());
  }
  options.window = std::string(*windowName);

  if (segment == "all") {
    options.allSegments = true;
  } else if (!segment.empty()) {
    const std::optional<double> number = parseNumber(segment);
    if (!number || *number < 1 || *number > 1e9 || *number != std::floor(*number)) {
      return failure("--segment: expected a segment number from 1 or 'all', got '" + segment + "'");
    }
    options.segment = static_cast<std::int64_t>(*number);
  }

  if (!only.empty()) {
    for (const std::string& name : splitList(only, ',')) {
      if (const std::optional<std::string> refused = refusedMeasurement(name, options.harmonics)) {
        return failure("--only: " + *refused);
      }
      if (std::find(options.only.begin(), options.only.end(), name) == options.only.end()) {
        options.only.push_back(name);
      }
    }
  }

  for (const std::string& unit : units) {
    const std::size_t equals = unit.find('=');
    if (equals == std::string::npos || equals == 0) {
      return failure("--unit: expected NAME=U (a channel name or number, then its unit), got '" +
                     unit + "'");
    }
    options.units.emplace_back(unit.substr(0, equals), unit.substr(equals + 1));
  }
  if (std::optional<std::string> problem = finishTimingOptions(timing, options.timing)) {
    return failure(*problem);
  }

  ParsedCommandLine parsed;
  parsed.options = std::move(options);
  return parsed;
}

}  // namespace scopedsp::cli
