/*
 * Turns file reports into CSV, in one of two tables fixed when the writer is made: a row per
 * channel and measurement, or a row per channel describing the record. begin writes the header and
 * format returns one report's rows without it, so begin has to come first for the columns to be
 * named. A file that failed still gives one row, with its error in place of the figures.
 */
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ReportWriters.h"
#include "ReportedFigures.h"
#include "io/NumberText.h"

namespace scopedsp::cli {

namespace {

// The shortest text that reads back to the same double; empty for none.
std::string number(const std::optional<double>& value) {
  return value ? shortestText(*value) : std::string();
}

// A field quoted when it holds a comma, a quote or a line break.
std::string field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    return text;
  }
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    // A quote inside a quoted field is doubled, so a"b is written as "a""b".
    if (c == '"') {
      quoted += '"';
    }
  }
  quoted += '"';
  return quoted;
}

// The warnings of several lists joined with "; ".
std::string joined(std::initializer_list<const std::vector<std::string>*> lists) {
  std::string text;
  for (const std::vector<std::string>* list : lists) {
    for (const std::string& warning : *list) {
      // The separator depends on the text so far, not on the list, so empty lists leave no stray
      // "; ".
      text += text.empty() ? "" : "; ";
      text += warning;
    }
  }
  return text;
}

// One row per channel and measurement; segment: the segment column's text; fileWarnings the
// file's warnings, joined before the channel's and the measurement's.
void writeChannelRows(std::ostream& out, const std::string& path,
                      const std::vector<ChannelReport>& channels, const std::string& segment,
                      const std::vector<std::string>& fileWarnings) {
  for (const ChannelReport& channel : channels) {
    for (const Measurement& m : channel.measurements) {
      const ReportedFigures figures = reportedFigures(m);
      out << field(path) << ',' << field(channel.name) << ',' << m.name << ','
          << number(figures.value) << ',' << field(m.unit) << ',' << figures.count << ','
          << number(figures.mean) << ',' << number(figures.min) << ',' << number(figures.max) << ','
          << number(figures.stddev) << ',' << field(figures.reason.value_or(std::string())) << ','
          << segment << ',' << field(joined({&fileWarnings, &channel.warnings, &m.warnings})) << ','
          << field(m.method) << '\n';
    }
  }
}

void writeCsvHeader(std::ostream& out) {
  // The order of these 14 columns is repeated by hand in writeChannelRows and in the error row of
  // writeCsvRows; change all three together.
  out << "path,channel,measurement,value,unit,count,mean,min,max,stddev,reason,segment,warnings,"
         "method\n";
}

void writeCsvRows(std::ostream& out, const FileReport& file) {
  if (file.error) {
    // Ten commas skip channel to stddev and put the error in the reason column; segment and method
    // stay empty.
    out << field(file.path) << ",,,,,,,,,," << field(*file.error) << ",,"
        << field(joined({&file.warnings})) << ",\n";
    return;
  }
  // A single segment measured alone is a copy of file.channels, so listing it here too would write
  // its rows twice.
  const bool all = file.segments.size() > 1;
  if (all) {
    for (const SegmentReport& segment : file.segments) {
      writeChannelRows(out, file.path, segment.channels, std::to_string(segment.index),
                       file.warnings);
    }
  }
  // The segment column reads "all" after the per-segment rows, the number of the one segment
  // measured (such as "3"), or nothing for an ordinary file.
  writeChannelRows(
      out, file.path, file.channels,
      all ? std::string("all") : (file.segment > 0 ? std::to_string(file.segment) : std::string()),
      file.warnings);
}

void writeCsvInfoHeader(std::ostream& out) {
  out << "path,layout,channel,unit,samples,sample_interval,start_time,error,warnings\n";
}

void writeCsvInfoRows(std::ostream& out, const FileReport& file) {
  const std::string warnings = field(joined({&file.warnings}));
  if (file.error || file.channels.empty()) {
    // Six commas lead from layout to error, the eighth of nine columns; a file without channels
    // gets this row too, so it still appears in the table.
    out << field(file.path) << ',' << field(file.layout) << ",,,,,,"
        << field(file.error.value_or(std::string())) << ',' << warnings << '\n';
    return;
  }
  for (const ChannelReport& channel : file.channels) {
    out << field(file.path) << ',' << field(file.layout) << ',' << field(channel.name) << ','
        << field(channel.unit) << ',' << channel.samples << ',' << number(channel.sampleInterval)
        << ',' << number(channel.startTime) << ",," << warnings << '\n';
  }
}

// The header of the content, then each file's rows.
class CsvWriter final : public ReportWriter {
public:
  explicit CsvWriter(ReportContent content) : content_(content) {}
  void begin(std::ostream& out) override {
    (content_ == ReportContent::description ? writeCsvInfoHeader : writeCsvHeader)(out);
  }
  std::string format(const FileReport& report) const override {
    std::ostringstream text;
    (content_ == ReportContent::description ? writeCsvInfoRows : writeCsvRows)(text, report);
    return std::move(text).str();
  }

private:
  // Selects both the header and the row function, so the two always belong to the same table.
  ReportContent content_;
};

}  // namespace

std::unique_ptr<ReportWriter> makeCsvWriter(ReportContent content) {
  return std::make_unique<CsvWriter>(content);
}

}  // namespace scopedsp::cli
