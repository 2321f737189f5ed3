// Reads a small CSV export (a time column and one channel) with scopedsp::readCapture, then
// measures its period and frequency. The CSV is the one given on the command line, or one this
// program writes first: 1000 samples of a 1 kHz sine, 10 us apart.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "io/Capture.h"
#include "measure/WaveMeasureSpan.h"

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
  const scopedsp::Channel& channel = capture->channels.front();
  const scopedsp::SampleRate rate{1.0 / capture->sampleInterval};
  const double period = scopedsp::period(channel.samples, rate, 8, scopedsp::Permille{500.0});
  const double frequency = scopedsp::frequency(channel.samples, rate, 8, scopedsp::Permille{500.0});

  std::printf("layout:      %s, %zu samples of %s (%s), %.3g s apart\n", capture->layout.c_str(),
              capture->sampleCount(), channel.name.c_str(), channel.unit.c_str(),
              capture->sampleInterval);
  std::printf("period:      %.6f s\n", period);
  std::printf("frequency:   %.2f Hz\n", frequency);
  if (given) {
    return 0;
  }
  // The written tone: 100 samples per period, so both measurements land within a sample of it.
  const bool ok = capture->sampleCount() == kSamples &&
                  std::fabs(capture->sampleInterval - kInterval) < 1e-12 &&
                  std::fabs(period - 1.0 / kTone) <= kInterval &&
                  std::fabs(frequency - kTone) <= kTone * kInterval * kTone;
  return ok ? 0 : 1;
}
