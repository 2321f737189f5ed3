#include <ostream>
#include <string>

#include "ReportWriters.h"
#include "SiFormat.h"

namespace scopedsp::cli {

void writeInfo(std::ostream& out, const FileReport& file) {
  out << file.path << '\n';
  for (const std::string& warning : file.warnings) {
    out << "  warning: " << warning << '\n';
  }
  if (file.error) {
    out << "  error: " << *file.error << "\n\n";
    return;
  }
  out << "  layout: " << file.layout << '\n';
  for (std::size_t i = 0; i < file.channels.size(); ++i) {
    const ChannelReport& channel = file.channels[i];
    out << "  channel " << (i + 1) << ": " << channel.name << " (unit "
        << (channel.unit.empty() ? std::string("none") : channel.unit) << "), " << channel.samples
        << " samples, interval " << formatSi(channel.sampleInterval, "s") << ", start "
        << formatSi(channel.startTime, "s") << '\n';
  }
  if (!file.metadata.empty()) {
    out << "  preamble:\n";
    for (const auto& [key, value] : file.metadata) {
      out << "    " << key << ": " << value << '\n';
    }
  }
  out << '\n';
}

}  // namespace scopedsp::cli
