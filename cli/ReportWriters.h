// The forms of the tool's report: an aligned table for people, and CSV rows, one JSON document
// or JSON lines for programs. Each is one ReportWriter, made from its row of outputFormats();
// any of them also writes the --info description of what was read instead of the measurements.
#pragma once

#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "Report.h"

namespace scopedsp::cli {

// What a writer writes of each file: its measurements, or (--info) the description of what was
// read (layout, channels, time base, preamble) without any measurement.
enum class ReportContent { measurements, description };

// Writes the reports of a run, one file after the other, in the order the files were given.
// The caller calls begin once, then for each file format (on any thread) and file (on the
// calling thread, in file order, with format's text), then end once. A writer owns whatever
// state the form needs between files (the JSON document's separators).
class ReportWriter {
public:
  ReportWriter() = default;
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;
  virtual ~ReportWriter() = default;

  // What goes before the first file (the CSV header line, the JSON document's opening); by
  // default nothing.
  virtual void begin(std::ostream& out);
  // One file's part of the output. Called by the worker that measured the file, several at
  // once: it reads the writer and never changes it.
  virtual std::string format(const FileReport& report) const = 0;
  // Writes one file's formatted part to out; by default the text as it stands.
  virtual void file(std::ostream& out, std::string_view formatted);
  // What goes after the last file (the JSON document's closing); by default nothing.
  virtual void end(std::ostream& out);
};

// One output form: its --format name, the old flag kept for it (empty: none), one line for
// --help, and the writer of it for a content.
struct OutputFormat {
  std::string_view name;
  std::string_view flag;
  std::string_view description;
  std::unique_ptr<ReportWriter> (*make)(ReportContent content);
};

// The writers, one per form (each defined in its own file).
//
// table: for each channel of the file its name and unit, then one line per measurement with
// its value (four significant digits and an SI prefix), and for measurements with several
// occurrences their mean, min, max, std dev and count; a measurement without a value shows
// "n/a" and the reason. The file's warnings go on a "warnings:" line under its name, a
// channel's under its heading, a measurement's after its figures ("warning: ..."). A file with
// an error shows the error (and its warnings) only. The description: layout, channels with
// unit, samples, interval and start time (and for binary captures their codes and scale, logic
// records, the x unit and the segments with their start and trigger times), the preamble's or
// header's key/value pairs and the warnings.
std::unique_ptr<ReportWriter> makeTableWriter(ReportContent content);
// The table form's description of one file (InfoWriter.cpp).
void writeInfoText(std::ostream& out, const FileReport& file);

// csv: the header line, then, per file, one row per channel and measurement:
// path,channel,measurement,value,unit,count,mean,min,max,stddev,reason,segment,warnings,method.
// Numbers are the shortest text that reads back to the same double (io/NumberText.h); empty
// where there is none (a value that is not finite has none, and its reason says so). segment
// is empty for a file of one segment, else the segment measured (from 1); with --segment all
// each segment's rows come first, then the rows of the statistics across them with segment
// "all". warnings joins the file's, the channel's and the measurement's warnings with "; ". A
// file with an error gives one row with the error as the reason and the other fields empty.
// The description: path,layout,channel,unit,samples,sample_interval,start_time,error,warnings,
// one row per channel (a file with an error or without channels: one row with the channel
// fields empty); warnings joins the file's with "; ". The preamble is in the table and JSON
// forms only.
std::unique_ptr<ReportWriter> makeCsvWriter(ReportContent content);

// The version of the JSON document's layout: 2 has warnings on every file, channel and
// measurement object, the fields the spectral measurements gained (method, cycles, window) and
// the measurement names of this round.
inline constexpr int kJsonSchemaVersion = 2;

// json: the whole report is one JSON document,
// {"schema_version": 2, "files": [{"path", "layout", "error", "warnings", "channels":
//   [{"name", "unit", "samples", "sample_interval", "start_time", "warnings", "measurements":
//   {"<name>": {"value", "unit", "count", "mean", "min", "max", "stddev", "reason" (only when
//   value is null), "warnings"}}}],
//   "segments" (only for a file of more than one segment): [{"index" (from 1), "start_time",
//   "trigger_time" (null when not stored), "channels": [as above]}] for the segment measured or,
//   with --segment all, every segment (then "channels" holds the statistics across them)}]},
// each file's entry written as soon as it is measured. Keys are in alphabetical order within
// each object. Numbers are the shortest text that reads back to the same double (so 1000 is
// written 1000); a value that is not finite is written null (with the reason). warnings are
// lists of strings, empty when there is nothing to say. The description: a file has
// "preamble" ([{"key", "value"}] in file order) and its channels have no "measurements".
std::unique_ptr<ReportWriter> makeJsonWriter(ReportContent content);

// jsonl: each file's entry of the JSON document (the same object, with "schema_version" too)
// on a line of its own.
std::unique_ptr<ReportWriter> makeJsonLinesWriter(ReportContent content);

// Every form, the default (table) first. Adding one is a writer's file and a row here.
inline constexpr OutputFormat kOutputFormats[] = {
    {"table", "", "An aligned table per file, for people (default)", makeTableWriter},
    {"json", "--json", "One JSON document on standard output", makeJsonWriter},
    {"jsonl", "--jsonl", "One JSON object per file and line, written as each file is done",
     makeJsonLinesWriter},
    {"csv", "--csv", "One CSV row per file, channel and measurement", makeCsvWriter},
};

// The row of the form named name, or null for a name there is none of.
const OutputFormat* findOutputFormat(std::string_view name);

}  // namespace scopedsp::cli
