#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "ReportWriters.h"
#include "SiFormat.h"

namespace scopedsp::cli {

namespace {

std::string optionalSi(const std::optional<double>& value, const std::string& unit) {
  return value ? formatSi(*value, unit) : std::string("-");
}

void padded(std::ostream& out, const std::string& text, std::size_t width) {
  out << text;
  // Count code points, not bytes: "µ" takes one column.
  std::size_t columns = 0;
  for (const char c : text) {
    columns += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
  }
  for (std::size_t i = columns; i < width; ++i) {
    out << ' ';
  }
}

}  // namespace

void writeTable(std::ostream& out, const FileReport& file) {
  out << file.path;
  if (!file.layout.empty()) {
    out << "  (" << file.layout << ")";
  }
  out << '\n';
  if (file.error) {
    out << "  error: " << *file.error << "\n\n";
    return;
  }
  for (const ChannelReport& channel : file.channels) {
    out << "  " << channel.name;
    if (!channel.unit.empty()) {
      out << " (" << channel.unit << ")";
    }
    out << ", " << channel.samples << " samples at " << formatSi(channel.sampleInterval, "s")
        << " from " << formatSi(channel.startTime, "s") << '\n';
    std::size_t nameWidth = std::string("measurement").size();
    for (const Measurement& m : channel.measurements) {
      nameWidth = std::max(nameWidth, m.name.size());
    }
    std::vector<std::vector<std::string>> rows;
    for (const Measurement& m : channel.measurements) {
      if (!m.value) {
        rows.push_back({m.name, "n/a", "(" + m.reason + ")"});
        continue;
      }
      std::vector<std::string> row{m.name, formatSi(*m.value, m.unit)};
      if (m.count > 1) {
        row.push_back(optionalSi(m.mean, m.unit));
        row.push_back(optionalSi(m.min, m.unit));
        row.push_back(optionalSi(m.max, m.unit));
        row.push_back(optionalSi(m.stddev, m.unit));
        row.push_back(std::to_string(m.count));
      }
      rows.push_back(std::move(row));
    }
    constexpr std::size_t kValueWidth = 14;
    out << "    ";
    padded(out, "measurement", nameWidth + 2);
    padded(out, "value", kValueWidth);
    padded(out, "mean", kValueWidth);
    padded(out, "min", kValueWidth);
    padded(out, "max", kValueWidth);
    padded(out, "std dev", kValueWidth);
    out << "count\n";
    for (const std::vector<std::string>& row : rows) {
      out << "    ";
      padded(out, row[0], nameWidth + 2);
      if (row.size() == 3 && row[1] == "n/a") {
        padded(out, row[1], kValueWidth);
        out << row[2] << '\n';
        continue;
      }
      for (std::size_t i = 1; i < row.size(); ++i) {
        if (i + 1 == row.size()) {
          out << row[i];
        } else {
          padded(out, row[i], kValueWidth);
        }
      }
      out << '\n';
    }
  }
  out << '\n';
}

}  // namespace scopedsp::cli
