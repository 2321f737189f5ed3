// The binary capture readers on any bytes: every input is either refused with a reason that
// names the input, or gives a capture whose sizes the file's bytes back (each stored sample
// takes at least one byte) with a finite positive interval; and that capture written as CSV
// and read again gives back the same doubles bit for bit (a NaN as a NaN).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "FuzzInput.h"
#include "io/Capture.h"

namespace {

bool sameValue(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) {
    return std::isnan(a) && std::isnan(b);
  }
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Samples of every channel of every segment: all of them come from the file's bytes.
std::size_t storedSamples(const scopedsp::Capture& capture) {
  std::size_t total = 0;
  if (capture.segments.empty()) {
    for (const scopedsp::Channel& channel : capture.channels) {
      total += channel.samples.size();
    }
  }
  for (const scopedsp::Segment& segment : capture.segments) {
    for (const scopedsp::Channel& channel : segment.channels) {
      total += channel.samples.size();
    }
  }
  return total;
}

void checkShape(const scopedsp::Capture& capture, std::size_t bytes) {
  FUZZ_CHECK(!capture.channels.empty());
  FUZZ_CHECK(capture.sampleCount() > 0);
  for (const scopedsp::Channel& channel : capture.channels) {
    FUZZ_CHECK(channel.samples.size() == capture.sampleCount());
    FUZZ_CHECK(channel.codes.empty() || channel.codes.size() == channel.samples.size());
  }
  FUZZ_CHECK(storedSamples(capture) <= bytes);
  FUZZ_CHECK(std::isfinite(capture.sampleInterval) && capture.sampleInterval > 0.0);
  FUZZ_CHECK(std::isfinite(capture.startTime));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto capture = scopedsp::readCaptureBytes(bytes, "fuzz.bin");
  if (!capture) {
    FUZZ_CHECK(capture.reason().rfind("fuzz.bin:", 0) == 0);
    return 0;
  }
  if (capture->layout.rfind("binary-", 0) != 0) {
    return 0;  // text: fuzz_capture_reader's ground
  }
  checkShape(*capture, size);
  const auto csv = scopedsp::formatCsv(*capture);
  if (!csv) {
    FUZZ_CHECK(csv.reason().rfind("the time column would not be finite", 0) == 0);
    return 0;
  }
  const auto again = scopedsp::readTextCapture(*csv, "again.csv");
  if (!again) {
    std::fprintf(stderr, "%s\n", again.reason().c_str());
  }
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(again->channels.size() == capture->channels.size());
  FUZZ_CHECK(again->sampleCount() == capture->sampleCount());
  for (std::size_t k = 0; k < capture->channels.size(); ++k) {
    const std::vector<double>& before = capture->channels[k].samples;
    const std::vector<double>& after = again->channels[k].samples;
    for (std::size_t i = 0; i < before.size(); ++i) {
      FUZZ_CHECK(sameValue(before[i], after[i]));
    }
  }
  FUZZ_CHECK(again->sampleInterval == capture->sampleInterval);
  FUZZ_CHECK(sameValue(again->startTime, capture->startTime));
  return 0;
}
