// The text capture reader on any bytes: every input either loads or gives a reason that names
// the input; a loaded capture has channels of one length and a finite positive interval; and the
// capture written as CSV and read again gives back the same doubles bit for bit (a NaN as a
// NaN), the same interval and the same start.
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

void checkShape(const scopedsp::Capture& capture) {
  FUZZ_CHECK(!capture.channels.empty());
  FUZZ_CHECK(!capture.layout.empty());
  FUZZ_CHECK(capture.sampleCount() > 0);
  for (const scopedsp::Channel& channel : capture.channels) {
    FUZZ_CHECK(channel.samples.size() == capture.sampleCount());
  }
  FUZZ_CHECK(std::isfinite(capture.sampleInterval) && capture.sampleInterval > 0.0);
  FUZZ_CHECK(std::isfinite(capture.startTime));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto capture = scopedsp::readTextCapture(text, "fuzz.csv");
  if (!capture) {
    FUZZ_CHECK(capture.reason().rfind("fuzz.csv:", 0) == 0);
    return 0;
  }
  checkShape(*capture);

  const auto csv = scopedsp::formatCsv(*capture);
  if (!csv) {
    // The one refusal a loaded capture can meet: time stamps beyond the doubles.
    FUZZ_CHECK(csv.reason().rfind("the time column would not be finite", 0) == 0);
    return 0;
  }
  const auto again = scopedsp::readTextCapture(*csv, "again.csv");
  if (!again) {
    std::fprintf(stderr, "%s\n", again.reason().c_str());
  }
  FUZZ_CHECK(again.ok());
  checkShape(*again);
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
