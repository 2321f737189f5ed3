#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "MeasurementNames.h"
#include "ReportWriters.h"
#include "SiFormat.h"

namespace scopedsp::cli {

namespace {

// Width of the value columns: "-999.9 mV/s" and more fit.
constexpr std::size_t kValueWidth = 14;

void padded(std::ostream& out, const std::string& text, std::size_t width) {
  out << text;
  // Count code points, not bytes: "µ" takes one column.
  std::size_t columns = 0;
  for (const char c : text) {
    columns += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
  }
  // A text as wide as its column or wider still gets a space before the next one.
  for (std::size_t i = columns; i < std::max(width, columns + 1); ++i) {
    out << ' ';
  }
}

// "converter figures by sine fit over 3.3 cycles", once per channel that has them.
void describeMethod(std::ostream& out, const ChannelReport& channel) {
  for (const Measurement& m : channel.measurements) {
    if (m.name == "fundamental_frequency" && !m.method.empty()) {
      char cycles[32];
      std::snprintf(cycles, sizeof cycles, "%.3g", m.cycles.value_or(0.0));
      out << "    converter figures by " << m.method << " over " << cycles << " cycles ("
          << m.window << " window)\n";
    }
  }
}

// "warnings: a; b" on a line of its own at indent, when there are any.
void warningsLine(std::ostream& out, const char* indent, const std::vector<std::string>& warnings) {
  if (warnings.empty()) {
    return;
  }
  out << indent << "warnings: ";
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    out << (i == 0 ? "" : "; ") << warnings[i];
  }
  out << '\n';
}

// A figure as the table writes it: a count that is a whole number as that number ("0", "12",
// never "0.000"), anything else by formatSi.
std::string figureText(double value, const Measurement& m) {
  const MeasurementEntry* entry = findMeasurement(m.name);
  if (entry != nullptr && entry->unit == MeasurementUnit::count && std::isfinite(value) &&
      value == std::floor(value) && std::fabs(value) < 1e15) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value == 0.0 ? 0.0 : value);
    return text;
  }
  return formatSi(value, m.unit);
}

// One measurement's line under the headings; nameWidth: the width of the name column.
void writeMeasurement(std::ostream& out, const Measurement& m, std::size_t nameWidth) {
  out << "    ";
  padded(out, m.name, nameWidth + 2);
  if (!m.value) {
    padded(out, "n/a", kValueWidth);
    out << "(" << m.reason << ")\n";
    return;
  }
  if (m.count <= 1) {
    out << figureText(*m.value, m);
  } else {
    for (const std::optional<double>& figure : {m.value, m.mean, m.min, m.max, m.stddev}) {
      padded(out, figure ? figureText(*figure, m) : std::string("-"), kValueWidth);
    }
    out << m.count;
  }
  for (const std::string& warning : m.warnings) {
    out << "  (warning: " << warning << ")";
  }
  out << '\n';
}

// A channel's heading, its method and warnings, then the measurements under column headings.
void writeChannel(std::ostream& out, const ChannelReport& channel, const std::string& xUnit) {
  out << "  " << channel.name;
  if (!channel.unit.empty()) {
    out << " (" << channel.unit << ")";
  }
  out << ", " << channel.samples << " samples at " << formatSi(channel.sampleInterval, xUnit)
      << " from " << formatSi(channel.startTime, xUnit) << '\n';
  describeMethod(out, channel);
  warningsLine(out, "    ", channel.warnings);
  std::size_t nameWidth = std::string("measurement").size();
  for (const Measurement& m : channel.measurements) {
    nameWidth = std::max(nameWidth, m.name.size());
  }
  out << "    ";
  padded(out, "measurement", nameWidth + 2);
  for (const char* heading : {"value", "mean", "min", "max", "std dev"}) {
    padded(out, heading, kValueWidth);
  }
  out << "count\n";
  for (const Measurement& m : channel.measurements) {
    writeMeasurement(out, m, nameWidth);
  }
}

void writeTable(std::ostream& out, const FileReport& file) {
  out << file.path;
  if (!file.layout.empty()) {
    out << "  (" << file.layout << ")";
  }
  if (file.segmentCount > 1 && !file.error) {
    out << (file.segments.size() > 1
                ? "  statistics across " + std::to_string(file.segments.size()) + " segments"
                : "  segment " + std::to_string(file.segment) + " of " +
                      std::to_string(file.segmentCount));
  }
  out << '\n';
  warningsLine(out, "  ", file.warnings);
  if (file.error) {
    out << "  error: " << *file.error << "\n\n";
    return;
  }
  for (const ChannelReport& channel : file.channels) {
    writeChannel(out, channel, file.xUnit);
  }
  out << '\n';
}

class TableWriter final : public ReportWriter {
public:
  explicit TableWriter(ReportContent content) : content_(content) {}
  std::string format(const FileReport& report) const override {
    std::ostringstream text;
    (content_ == ReportContent::description ? writeInfoText : writeTable)(text, report);
    return std::move(text).str();
  }

private:
  ReportContent content_;
};

}  // namespace

std::unique_ptr<ReportWriter> makeTableWriter(ReportContent content) {
  return std::make_unique<TableWriter>(content);
}

}  // namespace scopedsp::cli
