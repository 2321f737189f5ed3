// scopedsp.measure_file and the fleet functions around it (measure_files, write_table): the
// front panel's measurements of one file as plain rows that an engine can ship and gather.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "BatchRun.h"
#include "FileMeasure.h"
#include "FreedMemory.h"
#include "Options.h"
#include "ReportedFigures.h"
#include "SpectralPlans.h"
#include "detail/Bindings.h"
#include "detail/FleetSource.h"
#include "io/Capture.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace scopedsp::python {

namespace {

// The plans every call in this process shares (bounded: see cli::SpectralPlans).
cli::SpectralPlans& sharedPlans() {
  static cli::SpectralPlans plans;
  return plans;
}

// The front panel's options from its own command-line words (the Python keywords turned into
// them by the module's Python part), checked exactly as the program checks them.
cli::Options parsedOptions(const std::vector<std::string>& words) {
  std::vector<const char*> argv{"scopedsp-measure"};
  for (const std::string& word : words) {
    argv.push_back(word.c_str());
  }
  // A placeholder file: the source is given apart from the options.
  argv.push_back("--");
  argv.push_back("source");
  cli::ParsedCommandLine parsed = cli::parseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (!parsed.options) {
    std::string text = parsed.text;
    const std::string prefix = "scopedsp-measure: ";
    if (text.rfind(prefix, 0) == 0) {
      text.erase(0, prefix.size());
    }
    const std::size_t end = text.find('\n');
    throw py::value_error(text.substr(0, end));
  }
  return std::move(*parsed.options);
}

py::object optionalNumber(const std::optional<double>& value) {
  return value ? py::object(py::float_(*value)) : py::object(py::none());
}

py::list warningList(const std::vector<const std::vector<std::string>*>& sources) {
  py::list warnings;
  for (const auto* list : sources) {
    for (const std::string& warning : *list) {
      warnings.append(warning);
    }
  }
  return warnings;
}

py::object textOrNone(const std::string& text) {
  return text.empty() ? py::object(py::none()) : py::object(py::str(text));
}

// The rows of one set of channels: segment is None for a file of one segment, the segment's
// number, or "all" for the statistics across the segments (as the CSV's segment column).
void appendChannelRows(py::list& rows, const cli::FileReport& report,
                       const std::vector<cli::ChannelReport>& channels, const py::object& segment) {
  for (const cli::ChannelReport& channel : channels) {
    for (const cli::Measurement& m : channel.measurements) {
      const cli::ReportedFigures figures = cli::reportedFigures(m);
      py::dict row;
      row["path"] = report.path;
      row["layout"] = report.layout;
      row["channel"] = channel.name;
      row["channel_unit"] = channel.unit;
      row["samples"] = channel.samples;
      row["sample_interval"] = channel.sampleInterval;
      row["start_time"] = channel.startTime;
      row["segment"] = segment;
      row["measurement"] = m.name;
      row["value"] = optionalNumber(figures.value);
      row["unit"] = m.unit;
      row["count"] = figures.count;
      row["mean"] = optionalNumber(figures.mean);
      row["min"] = optionalNumber(figures.min);
      row["max"] = optionalNumber(figures.max);
      row["stddev"] = optionalNumber(figures.stddev);
      row["reason"] = figures.reason ? py::object(py::str(*figures.reason)) : py::none();
      row["method"] = textOrNone(m.method);
      row["window"] = textOrNone(m.window);
      row["cycles"] = optionalNumber(m.cycles);
      row["warnings"] = warningList({&report.warnings, &channel.warnings, &m.warnings});
      row["error"] = py::none();
      rows.append(std::move(row));
    }
  }
}

// One row per channel and measurement (and per segment with --segment all), with the figures as
// the JSON and CSV outputs give them; a file that could not be read gives one row with its
// error.
py::list reportRows(const cli::FileReport& report) {
  py::list rows;
  if (report.error) {
    py::dict row;
    for (const char* key : kRowColumns) {
      row[key] = py::none();
    }
    row["path"] = report.path;
    row["layout"] = report.layout.empty() ? py::object(py::none()) : py::str(report.layout);
    row["warnings"] = warningList({&report.warnings});
    row["error"] = *report.error;
    rows.append(std::move(row));
    return rows;
  }
  const bool all = report.segments.size() > 1;
  if (all) {
    for (const cli::SegmentReport& segment : report.segments) {
      appendChannelRows(rows, report, segment.channels, py::int_(segment.index));
    }
  }
  const py::object segment = all                  ? py::object(py::str("all"))
                             : report.segment > 0 ? py::object(py::int_(report.segment))
                                                  : py::object(py::none());
  appendChannelRows(rows, report, report.channels, segment);
  return rows;
}

py::list measureSource(const FleetSource& source, const std::vector<std::string>& words) {
  // A process that measures file after file keeps what it frees, as the program does.
  static const bool kept = (cli::keepFreedMemoryForTheNextFile(), true);
  static_cast<void>(kept);
  const cli::Options options = parsedOptions(words);
  cli::MeasureContext context;
  context.plans = &sharedPlans();
  cli::FileOutcome outcome;
  {
    py::gil_scoped_release release;
    if (source.path) {
      outcome = cli::measureFile(*source.path, options, context);
    } else {
      const std::span<const std::byte> bytes(
          reinterpret_cast<const std::byte*>(source.content.data()), source.content.size());
      outcome = cli::measureCapture(
          source.name, readCaptureBytes(bytes, source.name, cli::readOptionsOf(options)), options,
          context);
    }
  }
  if (outcome.internalFailure) {
    throw std::runtime_error(*outcome.report.error);
  }
  return reportRows(outcome.report);
}

}  // namespace

void bindFleet(py::module_& module) {
  py::list columns;
  for (const char* key : kRowColumns) {
    columns.append(key);
  }
  module.attr("ROW_COLUMNS") = columns;
  module.def(
      "_measure_words",
      [](const py::object& source, const py::object& name, const std::vector<std::string>& words) {
        return measureSource(fleetSource(source, name), words);
      },
      "source"_a, "name"_a, "words"_a,
      "measure_file's C++ part: the source and the program's words for the options.");
  module.def(
      "_check_words",
      [](const std::vector<std::string>& words) { static_cast<void>(parsedOptions(words)); },
      "words"_a, "Raises ValueError when the program would refuse these option words.");
  runFleetPython(module);
}

}  // namespace scopedsp::python
