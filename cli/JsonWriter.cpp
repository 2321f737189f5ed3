#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

#include "ReportWriters.h"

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
  nlohmann::json entry = nlohmann::json::object();
  const bool finite = m.value && std::isfinite(*m.value);
  entry["value"] = number(m.value);
  entry["unit"] = m.unit;
  entry["count"] = finite ? m.count : 0;
  entry["mean"] = finite ? number(m.mean) : nullptr;
  entry["min"] = finite ? number(m.min) : nullptr;
  entry["max"] = finite ? number(m.max) : nullptr;
  entry["stddev"] = finite ? number(m.stddev) : nullptr;
  if (!finite) {
    entry["reason"] = !m.value ? m.reason : "the value is not finite";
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

}  // namespace

void writeJsonStart(std::ostream& out) {
  out << R"({"files":[)";
}

void writeJsonFile(std::ostream& out, const FileReport& file, bool first) {
  nlohmann::json entry = nlohmann::json::object();
  entry["path"] = file.path;
  entry["layout"] = file.layout;
  entry["error"] = file.error ? nlohmann::json(*file.error) : nlohmann::json(nullptr);
  nlohmann::json channels = nlohmann::json::array();
  for (const ChannelReport& channel : file.channels) {
    nlohmann::json c = nlohmann::json::object();
    c["name"] = channel.name;
    c["unit"] = channel.unit;
    c["samples"] = channel.samples;
    c["sample_interval"] = channel.sampleInterval;
    c["start_time"] = channel.startTime;
    nlohmann::json measurements = nlohmann::json::object();
    for (const Measurement& m : channel.measurements) {
      measurements[m.name] = measurementJson(m);
    }
    c["measurements"] = std::move(measurements);
    channels.push_back(std::move(c));
  }
  entry["channels"] = std::move(channels);
  if (!first) {
    out << ',';
  }
  // Invalid UTF-8 in a file's names is replaced rather than refused.
  out << entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void writeJsonEnd(std::ostream& out) {
  out << "]}\n";
}

}  // namespace scopedsp::cli
