#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

#include "ReportWriters.h"
#include "ReportedFigures.h"
#include "io/NumberText.h"

namespace scopedsp::cli {

namespace {

// A number, or null for none (a number that is not finite is written null too: see dump).
nlohmann::json number(const std::optional<double>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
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
  if (!m.method.empty()) {
    entry["method"] = m.method;
  }
  if (!m.window.empty()) {
    entry["window"] = m.window;
  }
  if (m.cycles) {
    entry["cycles"] = number(m.cycles);
  }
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

// Appends the JSON text of value: objects and arrays on one line without spaces, strings,
// integers, booleans and null as the JSON library writes them (invalid UTF-8 in a file's names
// replaced rather than refused), numbers that are not integers by shortestText, or null when
// not finite.
void dump(std::string& out, const nlohmann::json& value) {
  const auto asLibrary = [&out](const nlohmann::json& v) {
    out += v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      out += first ? "" : ",";
      first = false;
      asLibrary(nlohmann::json(key));
      out += ':';
      dump(out, member);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      out += i == 0 ? "" : ",";
      dump(out, value[i]);
    }
    out += ']';
  } else if (value.is_number_float()) {
    const double x = value.get<double>();
    std::isfinite(x) ? appendShortestText(out, x) : void(out += "null");
  } else {
    asLibrary(value);
  }
}

std::string dumped(const nlohmann::json& value) {
  std::string text;
  dump(text, value);
  return text;
}

// The document: its opening, the files' entries with a comma between two, its closing.
class JsonWriter final : public ReportWriter {
public:
  explicit JsonWriter(ReportContent content) : info_(content == ReportContent::description) {}
  void begin(std::ostream& out) override {
    out << R"({"schema_version":)" << kJsonSchemaVersion << R"(,"files":[)";
  }
  std::string format(const FileReport& report) const override {
    return dumped(fileJson(report, info_));
  }
  void file(std::ostream& out, std::string_view formatted) override {
    if (!first_) {
      out << ',';
    }
    first_ = false;
    out << formatted;
  }
  void end(std::ostream& out) override { out << "]}\n"; }

private:
  bool info_;
  bool first_ = true;
};

// One file's entry, with the schema version, on each line.
class JsonLinesWriter final : public ReportWriter {
public:
  explicit JsonLinesWriter(ReportContent content) : info_(content == ReportContent::description) {}
  std::string format(const FileReport& report) const override {
    nlohmann::json entry = fileJson(report, info_);
    entry["schema_version"] = kJsonSchemaVersion;
    return dumped(entry) + '\n';
  }

private:
  bool info_;
};

}  // namespace

std::unique_ptr<ReportWriter> makeJsonWriter(ReportContent content) {
  return std::make_unique<JsonWriter>(content);
}

std::unique_ptr<ReportWriter> makeJsonLinesWriter(ReportContent content) {
  return std::make_unique<JsonLinesWriter>(content);
}

}  // namespace scopedsp::cli
