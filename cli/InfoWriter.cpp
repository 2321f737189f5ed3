/*
 * Prints a file's description as indented plain text: path and warnings, then either the error
 * alone or the layout, channels, axis, segments and metadata. Both ways out end with a blank line,
 * which separates files written to one stream.
 */
#include <ostream>
#include <string>

#include "ReportWriters.h"
#include "SiFormat.h"

namespace scopedsp::cli {

void writeInfoText(std::ostream& out, const FileReport& file) {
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
    // Channels are numbered from 1 here, so index 0 prints as "channel 1".
    out << "  channel " << (i + 1) << ": " << channel.name << " (unit "
        << (channel.unit.empty() ? std::string("none") : channel.unit) << "), " << channel.samples
        << " samples, interval " << formatSi(channel.sampleInterval, file.xUnit) << ", start "
        << formatSi(channel.startTime, file.xUnit) << '\n';
    if (channel.digital) {
      out << "    logic record (values 0 and 1)\n";
    }
    if (!channel.codes.empty()) {
      out << "    codes: " << channel.codes << "; " << channel.scale << '\n';
    }
  }
  if (file.xUnit != "s") {
    out << "  x axis: " << file.xUnit << " (interval and start are in " << file.xUnit << ")\n";
  }
  // A capture with a single segment gets no segment list.
  if (file.segmentCount > 1) {
    out << "  segments: " << file.segmentCount << '\n';
    for (const SegmentReport& segment : file.segments) {
      out << "    segment " << segment.index << ": start " << formatSi(segment.startTime, "s");
      if (segment.triggerTime) {
        out << ", trigger " << formatSi(*segment.triggerTime, "s");
      }
      out << '\n';
    }
  }
  if (!file.metadata.empty()) {
    // rfind with position 0 can match only at the start, making this a prefix test: a layout
    // beginning "binary-" has a header, any other a preamble.
    out << (file.layout.rfind("binary-", 0) == 0 ? "  header:\n" : "  preamble:\n");
    for (const auto& [key, value] : file.metadata) {
      out << "    " << key << ": " << value << '\n';
    }
  }
  out << '\n';
}

}  // namespace scopedsp::cli
