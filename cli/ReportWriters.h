// The three forms of the tool's report: an aligned table for people, CSV rows and one JSON
// document for programs, and the --info description of what was read.
#pragma once

#include <iosfwd>

#include "Report.h"

namespace scopedsp::cli {

// For each channel of the file: its name and unit, then one line per measurement with its value
// (four significant digits and an SI prefix), and for measurements with several occurrences
// their mean, min, max, std dev and count; a measurement without a value shows "n/a" and the
// reason. The file's warnings go on a "warnings:" line under its name, a channel's under its
// heading, a measurement's after its figures ("warning: ..."). A file with an error shows the
// error (and its warnings) only.
void writeTable(std::ostream& out, const FileReport& file);

// The CSV header line, then, per file, one row per channel and measurement:
// path,channel,measurement,value,unit,count,mean,min,max,stddev,reason,segment,warnings.
// Numbers are the shortest text that reads back to the same double; empty where there is none.
// segment is empty for a file of one segment, else the segment measured (from 1); with
// --segment all each segment's rows come first, then the rows of the statistics across them
// with segment "all". warnings joins the file's, the channel's and the measurement's warnings
// with "; ". A file with an error gives one row with the error as the reason and the other
// fields empty.
void writeCsvHeader(std::ostream& out);
void writeCsvRows(std::ostream& out, const FileReport& file);

// --info as CSV: path,layout,channel,unit,samples,sample_interval,start_time,error,warnings,
// one row per channel (a file with an error or without channels: one row with the channel
// fields empty); warnings joins the file's with "; ". The preamble is in the table and JSON
// forms only.
void writeCsvInfoHeader(std::ostream& out);
void writeCsvInfoRows(std::ostream& out, const FileReport& file);

// The version of the JSON document's layout: 2 has warnings on every file, channel and
// measurement object, the fields the spectral measurements gained (method, cycles, window) and
// the measurement names of this round.
inline constexpr int kJsonSchemaVersion = 2;

// The whole report is one JSON document,
// {"schema_version": 2, "files": [{"path", "layout", "error", "warnings", "channels":
//   [{"name", "unit", "samples", "sample_interval", "start_time", "warnings", "measurements":
//   {"<name>": {"value", "unit", "count", "mean", "min", "max", "stddev", "reason" (only when
//   value is null), "warnings"}}}],
//   "segments" (only for a file of more than one segment): [{"index" (from 1), "start_time",
//   "trigger_time" (null when not stored), "channels": [as above]}] for the segment measured or,
//   with --segment all, every segment (then "channels" holds the statistics across them)}]},
// written in pieces so that each file's entry goes out as soon as it is measured: the opening,
// each file's entry (preceded by a comma unless it is the first), the closing line. Numbers
// round-trip; a value that is not finite is written null (with the reason). warnings are lists
// of strings, empty when there is nothing to say. With info (--info), a file has "preamble"
// ([{"key", "value"}] in file order) and its channels have no "measurements".
void writeJsonStart(std::ostream& out);
void writeJsonFile(std::ostream& out, const FileReport& file, bool first, bool info);
void writeJsonEnd(std::ostream& out);

// One file's entry of the JSON document (the same object, with "schema_version" too) on a line
// of its own, for --jsonl.
void writeJsonLine(std::ostream& out, const FileReport& file, bool info);

// What was read: layout, channels with unit, samples, interval and start time (and for binary
// captures their codes and scale, logic records, the x unit and the segments with their start
// and trigger times), the preamble's or header's key/value pairs and the warnings.
void writeInfo(std::ostream& out, const FileReport& file);

}  // namespace scopedsp::cli
