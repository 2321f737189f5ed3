// Reads a capture file with scopedsp::readCapture, then measures every channel with the pulse
// analysis (measure/Transitions.h), the way scopedsp-measure does: frequency, period, rise and
// fall time, amplitude and overshoot, each with its count of occurrences, or why there is none.
// The file is the one given on the command line, or one this program writes first: 1000
// samples of a 1 kHz sine, 10 us apart, whose figures it then checks.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "io/Capture.h"
#include "measure/Transitions.h"

namespace {

constexpr double kInterval = 1e-5;  // s
constexpr double kTone = 1000.0;    // Hz
constexpr int kSamples = 1000;

std::filesystem::path writeExample() {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "scopedsp-capture-measure-example.csv";
  std::ofstream out(path);
  out << "Time (s),CH1 (V)\n";
  char row[64];
  const double pi = std::acos(-1.0);
  for (int i = 0; i < kSamples; ++i) {
    const double t = i * kInterval;
    std::snprintf(row, sizeof row, "%.6e,%.6e\n", t, 2.0 * std::sin(2.0 * pi * kTone * t));
    out << row;
  }
  return path;
}

constexpr const char* kNames[] = {"frequency", "period",    "rise_time",
                                  "fall_time", "amplitude", "overshoot"};

// One line per measurement: "  name  value unit  (count occurrences)" or "  name  n/a (why)".
// Returns the frequency (NaN when there is none).
double printChannel(const scopedsp::Channel& channel, const scopedsp::Capture& capture) {
  std::printf("%s (%s)\n", channel.name.c_str(), channel.unit.c_str());
  const scopedsp::Result<scopedsp::PulseAnalysis> analysis = scopedsp::PulseAnalysis::analyze(
      {channel.samples, capture.sampleInterval, capture.startTime}, {}, channel.unit);
  if (!analysis) {
    std::printf("  cannot measure: %s\n", analysis.reason().c_str());
    return NAN;
  }
  for (const std::string& warning : analysis->warnings()) {
    std::printf("  warning: %s\n", warning.c_str());
  }
  double frequency = NAN;
  for (const scopedsp::MeasurementInfo& info : scopedsp::measurementTable()) {
    bool wanted = false;
    for (const char* name : kNames) {
      wanted = wanted || info.name == name;
    }
    if (!wanted) {
      continue;
    }
    const std::string name(info.name);
    const scopedsp::Result<scopedsp::Statistics> m = analysis->measure(info.name);
    if (!m) {
      std::printf("  %-10s n/a (%s)\n", name.c_str(), m.reason().c_str());
      continue;
    }
    const std::string unit = scopedsp::unitSymbol(info.unit, channel.unit);
    std::printf("  %-10s %.6g %s  (%zu occurrences)\n", name.c_str(), m->value, unit.c_str(),
                m->count);
    if (info.name == "frequency") {
      frequency = m->value;
    }
  }
  return frequency;
}

}  // namespace

int main(int argc, char** argv) {
  const bool given = argc > 1;
  const std::filesystem::path path = given ? std::filesystem::path(argv[1]) : writeExample();
  const scopedsp::Result<scopedsp::Capture> capture = scopedsp::readCapture(path);
  if (!given) {
    std::filesystem::remove(path);
  }
  if (!capture) {
    std::fprintf(stderr, "%s\n", capture.reason().c_str());
    return 1;
  }
  std::printf("layout: %s, %zu samples %.6g s apart\n", capture->layout.c_str(),
              capture->sampleCount(), capture->sampleInterval);
  for (const std::string& warning : capture->warnings) {
    std::printf("warning: %s\n", warning.c_str());
  }
  double frequency = NAN;
  for (const scopedsp::Channel& channel : capture->channels) {
    const double f = printChannel(channel, *capture);
    frequency = std::isnan(frequency) ? f : frequency;
  }
  if (given) {
    return 0;
  }
  // The written tone: 100 samples per period, its mesial crossings interpolated between
  // samples written to seven digits.
  const bool ok = capture->sampleCount() == kSamples &&
                  std::fabs(capture->sampleInterval - kInterval) < 1e-12 &&
                  std::fabs(frequency - kTone) <= 1e-4 * kTone;
  return ok ? 0 : 1;
}
