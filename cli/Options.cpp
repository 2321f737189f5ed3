#include "Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>

#include "HtmlReport.h"
#include "MeasureTool.h"
#include "MeasurementNames.h"
#include "OptionText.h"
#include "SpectralMeasure.h"
#include "measure/PulseOptionNames.h"

namespace scopedsp::cli {

namespace {

constexpr const char* kDescription =
    "Measures oscilloscope capture files like a scope's measurement panel.\n"
    "delay and phase (second and later channels) are positive when the channel lags the "
    "first.";

// The state-level methods by their command-line names.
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

// The harmonics THD counts: from 2 (THD needs a harmonic), up to what the converter analysis
// takes (its own check, so that the limit cannot differ from the library's).
const CLI::Validator kHarmonics(
    [](std::string& text) {
      const std::optional<double> value = parseNumber(text);
      if (!value || *value != std::floor(*value) || std::abs(*value) > 1e6) {
        return "expected a whole number, got '" + text + "'";
      }
      if (*value < 2) {
        return "THD needs at least harmonic 2, got '" + text + "'";
      }
      ConverterTestSettings settings;
      settings.highestHarmonic = static_cast<int>(*value);
      const char* problem = converterSettingsProblem(settings);
      return problem == nullptr ? std::string() : std::string(problem) + ", got '" + text + "'";
    },
    "");

// T0:T1 in seconds, checked as the pulse analysis checks its gate.
Result<std::optional<Gate>> gateOf(const std::string& text) {
  using R = Result<std::optional<Gate>>;
  const std::size_t colon = text.find(':');
  const std::optional<double> start =
      colon == std::string::npos ? std::nullopt : parseNumber(text.substr(0, colon));
  const std::optional<double> stop =
      colon == std::string::npos ? std::nullopt : parseNumber(text.substr(colon + 1));
  if (!start || !stop) {
    return R::failure("expected T0:T1 in seconds, got '" + text + "'");
  }
  PulseOptions checked;
  checked.gate = Gate{*start, *stop};
  if (const char* problem = pulseOptionsProblem(checked)) {
    return R::failure(std::string(problem) + ", got '" + text + "'");
  }
  return checked.gate;
}

// P,M,D in percent: 0 < P < M < D < 100, and what the pulse analysis takes.
Result<ReferenceLevels> levelsOf(const std::string& text) {
  using R = Result<ReferenceLevels>;
  const std::vector<std::string> parts = splitList(text, ',');
  std::optional<double> values[3];
  for (std::size_t i = 0; i < 3 && parts.size() == 3; ++i) {
    values[i] = parseNumber(parts[i]);
  }
  if (parts.size() != 3 || !values[0] || !values[1] || !values[2]) {
    return R::failure("expected three percentages P,M,D, got '" + text + "'");
  }
  // The analysis's own check orders them; the program keeps them off the state levels.
  PulseOptions checked;
  checked.levels = {*values[0], *values[1], *values[2]};
  if (pulseOptionsProblem(checked) != nullptr || !(0.0 < *values[0] && *values[2] < 100.0)) {
    return R::failure("need 0 < P < M < D < 100, got '" + text + "'");
  }
  return checked.levels;
}

// A state-level method by its name or an alias (the table the Python module reads too).
Result<StateLevelMethod> stateLevelsOf(const std::string& text) {
  if (const std::optional<StateLevelMethod> method = stateLevelMethodNamed(text)) {
    return *method;
  }
  return Result<StateLevelMethod>::failure(
      "expected " + quotedNames<StateLevelMethod>(kStateLevelMethods) + ", got '" + text + "'");
}

// The name the reports give the window text stands for.
Result<std::string> windowOf(const std::string& text) {
  if (const std::optional<std::string_view> name = canonicalWindowName(text)) {
    return std::string(*name);
  }
  return Result<std::string>::failure("unknown window '" + text +
                                      "'; known: " + spectralWindowNames());
}

Result<const OutputFormat*> formatOf(const std::string& text) {
  if (const OutputFormat* format = findOutputFormat(text)) {
    return format;
  }
  std::string names;
  for (const OutputFormat& format : kOutputFormats) {
    names += names.empty() ? "" : ", ";
    names += format.name;
  }
  return Result<const OutputFormat*>::failure("unknown format '" + text + "'; known: " + names);
}

// --segment K|all.
struct SegmentChoice {
  std::int64_t segment = 0;
  bool all = false;
};

Result<SegmentChoice> segmentOf(const std::string& text) {
  if (text == "all") {
    return SegmentChoice{0, true};
  }
  const std::optional<double> number = parseNumber(text);
  if (!number || *number < 1 || *number > 1e9 || *number != std::floor(*number)) {
    return Result<SegmentChoice>::failure("expected a segment number from 1 or 'all', got '" +
                                          text + "'");
  }
  return SegmentChoice{static_cast<std::int64_t>(*number), false};
}

// NAME,... : known names, each kept once, in the order given.
Result<std::vector<std::string>> onlyOf(const std::string& text) {
  std::vector<std::string> names;
  for (const std::string& name : splitList(text, ',')) {
    // Harmonics up to the largest the library counts; the --harmonics setting is checked with
    // the whole (problemOfTheWhole), as the options may come in any order.
    if (const std::optional<std::string> refused =
            refusedMeasurement(name, kHighestHarmonicOrder)) {
      return Result<std::vector<std::string>>::failure(*refused);
    }
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
    }
  }
  return names;
}

Result<std::pair<std::string, std::string>> unitOf(const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) {
    return Result<std::pair<std::string, std::string>>::failure(
        "expected NAME=U (a channel name or number, then its unit), got '" + text + "'");
  }
  return std::pair{text.substr(0, equals), text.substr(equals + 1)};
}

// The names --only takes, from the measurement registry, and the windows, for --help.
std::string measurementNamesHelp() {
  std::string text = "Measurements (--only; the jitter and eye ones with --jitter or --eye): ";
  text += measurementNameList();
  text += "\nWindows (--window): ";
  text += spectralWindowNames();
  return text;
}

// The form of the report: --format NAME or one of the old flags, at most one of them (the
// group's requirement).
CLI::Option_group* addOutputForms(CLI::App& app, Options& options) {
  CLI::Option_group* forms =
      app.add_option_group("Output form", "--format NAME, or the old flag of a form");
  std::string help = "Form of the report:";
  for (const OutputFormat& format : kOutputFormats) {
    help += "\n  ";
    help += format.name;
    help += ": ";
    help += format.description;
  }
  addConverted<const OutputFormat*>(*forms, "--format", options.format, formatOf, help)
      ->type_name("NAME");
  for (const OutputFormat& format : kOutputFormats) {
    if (!format.flag.empty()) {
      forms->add_flag_callback(
          std::string(format.flag), [&options, &format] { options.format = &format; },
          "--format " + std::string(format.name) + ": " + std::string(format.description));
    }
  }
  forms->require_option(0, 1);
  return forms;
}

// The message of more than one form asked for, or nothing when forms holds at most one.
std::optional<std::string> formsInConflict(const CLI::Option_group& forms) {
  std::vector<std::string> given;
  for (const CLI::Option* option : forms.get_options()) {
    if (option->count() > 0) {
      given.push_back(option->get_name());
    }
  }
  if (given.size() < 2) {
    return std::nullopt;
  }
  std::string text;
  for (std::size_t i = 0; i < given.size(); ++i) {
    text += i == 0 ? "" : i + 1 == given.size() ? " and " : ", ";
    text += given[i];
  }
  return text + " cannot be given together (one form of output: --format NAME)";
}

// What to read: the files, their channels, units, segments and time base.
void addInputOptions(CLI::App& app, Options& options) {
  app.add_option("files", options.files, "Capture files to measure ('-': standard input)");
  app.add_option("--files-from", options.filesFrom,
                 "Also measure the files named in LIST, one per line ('-': standard input)")
      ->type_name("LIST");
  app.add_option("--channel", options.channels,
                 "Channel to measure, by name or 1-based number (repeatable; default: all)")
      ->allow_extra_args(false);
  app.add_option("--sample-interval", options.sampleInterval,
                 "Seconds between samples, for files that state none (a file that states one "
                 "gets this one, with a warning)")
      ->check(kPositiveFinite)
      ->type_name("SECONDS");
  app.add_option_function<std::vector<std::string>>(
         "--unit",
         [&options](const std::vector<std::string>& texts) {
           for (const std::string& text : texts) {
             Result<std::pair<std::string, std::string>> unit = unitOf(text);
             if (!unit) {
               throw CLI::ValidationError("--unit", unit.reason());
             }
             options.units.push_back(std::move(*unit));
           }
         },
         "Unit of a channel, by name or 1-based number (repeatable); a channel without one "
         "has none")
      ->type_name("NAME=U")
      ->allow_extra_args(false);
  app.add_option_function<std::string>(
         "--segment",
         [&options](const std::string& text) {
           const Result<SegmentChoice> choice = segmentOf(text);
           if (!choice) {
             throw CLI::ValidationError("--segment", choice.reason());
           }
           options.segment = choice->segment;
           options.allSegments = choice->all;
         },
         "Segment of a segmented capture to measure, from 1, or all of them with the "
         "statistics across them (default: the first)")
      ->type_name("K|all");
}

// How to measure: the gate, the levels, the spectral settings and the measurements reported.
void addMeasureOptions(CLI::App& app, Options& options) {
  addConverted<std::optional<Gate>>(
      app, "--gate", options.gate, gateOf,
      "Measure only the samples at record times from T0 up to (not including) T1, in seconds")
      ->type_name("T0:T1");
  addConverted<ReferenceLevels>(app, "--levels", options.pulse.levels, levelsOf,
                                "Reference levels in percent (default 10,50,90)")
      ->type_name("P,M,D");
  addConverted<StateLevelMethod>(app, "--state-levels", options.pulse.stateLevels, stateLevelsOf,
                                 "How the low and high states are found (histogram and minmax are "
                                 "accepted for the first and the last)")
      ->type_name("histogram_mode|histogram_mean|min_max");
  addConverted<std::string>(
      app, "--window", options.window, windowOf,
      "Window of the spectral metrics (default " + options.window + "): " + spectralWindowNames())
      ->type_name("NAME");
  app.add_option("--harmonics", options.harmonics,
                 "Harmonics counted in THD, fundamental included (default 6)")
      ->check(kHarmonics)
      ->type_name("N");
  app.add_option("--full-scale", options.fullScale,
                 "Converter full scale in volts peak to peak, for full-scale ENOB")
      ->check(kPositiveFinite)
      ->type_name("VOLTS");
  addConverted<std::vector<std::string>>(
      app, "--only", options.only, onlyOf,
      "Measurements to report, comma separated, in that order (default: all; see below)")
      ->type_name("NAME,...");
}

// What to write besides the report, and how many files at once.
CLI::Option_group* addOutputOptions(CLI::App& app, Options& options) {
  CLI::Option_group* forms = addOutputForms(app, options);
  app.add_flag("--info", options.info,
               "Describe what was read (in the chosen output form); measure nothing");
  app.add_option("--svg", options.svgDirectory,
                 "Write a picture of each file's channels and what was measured into DIR")
      ->type_name("DIR");
  app.add_option("--html", options.htmlDirectory,
                 "Write an interactive report of each file (one self-contained .html) into DIR")
      ->type_name("DIR");
  app.add_option("--jobs", options.jobs, "Files measured at once (default: one per core)")
      ->check(CLI::Range(1, 1024));
  return forms;
}

ParsedCommandLine failure(const std::string& message) {
  ParsedCommandLine parsed;
  parsed.exitStatus = kExitBadInput;
  parsed.text =
      std::string(kProgram) + ": " + message + "\nRun with --help for more information.\n";
  return parsed;
}

// What the options say together, once each is known: the problem, or nothing.
std::optional<std::string> problemOfTheWhole(const Options& options) {
  if (options.htmlDirectory && !htmlReportBuilt()) {
    return "--html: this build has no report (the charting library was missing when it was "
           "built: run ./setup and build again)";
  }
  if (options.files.empty() && !options.filesFrom) {
    return "files is required (or --files-from LIST)";
  }
  const auto fromInput = std::count(options.files.begin(), options.files.end(), "-");
  if (fromInput > 1) {
    return "'-' (standard input) can be given once";
  }
  if (fromInput == 1 && options.filesFrom == "-") {
    return "standard input cannot hold both a capture ('-') and the list of files "
           "(--files-from -)";
  }
  if (const char* problem = converterSettingsProblem(converterSettings(options))) {
    return std::string(problem);
  }
  for (const std::string& name : options.only) {
    if (const std::optional<std::string> refused = refusedMeasurement(name, options.harmonics)) {
      return "--only: " + *refused;
    }
    // A jitter or eye row is measured only with its flag: without it the row would be left out
    // of the report with no word why.
    const Family family = findMeasurement(name)->family;
    if ((family == Family::jitter && !options.timing.jitter) ||
        (family == Family::eye && !options.timing.eye)) {
      const bool jitter = family == Family::jitter;
      return "--only: " + name + " is " + (jitter ? "a jitter" : "an eye") + " measurement: give " +
             (jitter ? "--jitter" : "--eye") + " as well";
    }
  }
  return std::nullopt;
}

}  // namespace

ConverterTestSettings converterSettings(const Options& options) {
  ConverterTestSettings settings;
  if (const std::optional<WindowChoice> window = spectralWindow(options.window)) {
    settings.window = *window;
  }
  settings.highestHarmonic = options.harmonics;
  settings.fullScaleRange = options.fullScale.value_or(0.0);
  return settings;
}

ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
  CLI::App app{kDescription, kProgram};
  app.footer(measurementNamesHelp());
  Options options;
  addInputOptions(app, options);
  const CLI::Option_group* forms = addOutputOptions(app, options);
  addMeasureOptions(app, options);
  addTimingOptions(app, options.timing);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    ParsedCommandLine parsed;
    parsed.text = app.help();
    return parsed;
  } catch (const CLI::ParseError& error) {
    return failure(formsInConflict(*forms).value_or(error.what()));
  }
  if (std::optional<std::string> problem = problemOfTheWhole(options)) {
    return failure(*problem);
  }
  ParsedCommandLine parsed;
  parsed.options = std::move(options);
  return parsed;
}

}  // namespace scopedsp::cli
