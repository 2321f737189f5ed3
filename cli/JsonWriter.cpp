#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

#include "ReportWriters.h"
#include "ReportedFigures.h"

namespace scopedsp::cli {

namespace {

// A finite number, or null.
nlohmann::json number(const std::optional<double>& value) {
  if (!value || !std::isfinite(*value)) {
    return nullptr;
  }
  return *value;
}

nlohmann::json measurementJson(const Measurement& m) {
  const ReportedFigures figures = reportedFigures(m);
  nlohmann::json entry = nlohmann::json::object();
  entry["value"] = number(figures.value);
  entry["unit"] = m.unit;
  entry["count"] = figures.count;
  entry["mean"] = number(figures.mean);
  entry["min"] = number(figures.min);
  entry["max"] = number(figures.max);
  entry["stddev"] = number(figures.stddev);
  if (figures.reason) {
    entry["reason"] = *figures.reason;
  }
  entry["warnings"] = m.warnings;
  return entry;
}

nlohmann::json channelsJson(const std::vector<ChannelReport>& reports, bool info) {
  nlohmann::json channels = nlohmann::json::array();
  for (const ChannelReport& channel : reports) {
    nlohmann::json c = nlohmann::json::object();
    c["name"] = channel.name;
    c["unit"] = channel.unit;
    c["samples"] = channel.samples;
    c["sample_interval"] = channel.sampleInterval;
    c["start_time"] = channel.startTime;
    c["warnings"] = channel.warnings;
    if (!info) {
      nlohmann::json measurements = nlohmann::json::object();
      for (const Measurement& m : channel.measurements) {
        measurements[m.name] = measurementJson(m);
      }
      c["measurements"] = std::move(measurements);
    }
    channels.push_back(std::move(c));
  }
  return channels;
}

nlohmann::json fileJson(const FileReport& file, bool info) {
  nlohmann::json entry = nlohmann::json::object();
  entry["path"] = file.path;
  entry["layout"] = file.layout;
  entry["error"] = file.error ? nlohmann::json(*file.error) : nlohmann::json(nullptr);
  entry["warnings"] = file.warnings;
  if (info) {
    nlohmann::json preamble = nlohmann::json::array();
    for (const auto& [key, value] : file.metadata) {
      preamble.push_back({{"key", key}, {"value", value}});
    }
    entry["preamble"] = std::move(preamble);
  }
  entry["channels"] = channelsJson(file.channels, info);
  // A segmented capture: the segments measured, each in the channels' shape.
  if (file.segmentCount > 1) {
    nlohmann::json segments = nlohmann::json::array();
    for (const SegmentReport& segment : file.segments) {
      nlohmann::json s = nlohmann::json::object();
      s["index"] = segment.index;
      s["start_time"] = segment.startTime;
      s["trigger_time"] = number(segment.triggerTime);
      s["channels"] = channelsJson(segment.channels, info);
      segments.push_back(std::move(s));
    }
    entry["segments"] = std::move(segments);
  }
  return entry;
}

// Invalid UTF-8 in a file's names is replaced rather than refused.
std::string dumped(const nlohmann::json& entry) {
  return entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void writeJsonStart(std::ostream& out) {
  out << R"({"schema_version":)" << kJsonSchemaVersion << R"(,"files":[)";
}

void writeJsonFile(std::ostream& out, const FileReport& file, bool first, bool info) {
  if (!first) {
    out << ',';
  }
  out << dumped(fileJson(file, info));
}

void writeJsonLine(std::ostream& out, const FileReport& file, bool info) {
  nlohmann::json entry = fileJson(file, info);
  entry["schema_version"] = kJsonSchemaVersion;
  out << dumped(entry) << '\n';
}

void writeJsonEnd(std::ostream& out) {
  out << "]}\n";
}

}  // namespace scopedsp::cli
