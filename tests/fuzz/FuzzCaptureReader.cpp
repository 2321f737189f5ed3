// The text capture reader on any bytes: every input either loads or gives a reason that names
// the input; a loaded capture has channels of one length and a finite positive interval; and the
// capture written as CSV and read again gives back the same doubles bit for bit (a NaN as a
// NaN), the same interval and the same start. Two forms of each input besides: its decimal-comma
// form (points and commas swapped, for an input without commas), which where it reads as the
// same layout and channels gives the same doubles; and the input cut inside a line, whose rows
// begin with the complete rows of the input cut at the start of that line, plus at most the row
// the cut left.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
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

// The text with its points made commas (swapped: for a text from an input without commas).
std::string withCommas(std::string_view text) {
  std::string swapped(text);
  for (char& c : swapped) {
    c = c == '.' ? ',' : c;
  }
  return swapped;
}

// The same layout, channel names and metadata (b's read from the decimal-comma form of a's text
// when commas is set): the reader took both texts the same way.
bool sameShape(const scopedsp::Capture& a, const scopedsp::Capture& b, bool commas) {
  const auto text = [commas](const std::string& t) { return commas ? withCommas(t) : t; };
  if (a.layout != b.layout || a.channels.size() != b.channels.size() ||
      a.metadata.size() != b.metadata.size()) {
    return false;
  }
  for (std::size_t k = 0; k < a.channels.size(); ++k) {
    if (text(a.channels[k].name) != b.channels[k].name) {
      return false;
    }
  }
  for (std::size_t k = 0; k < a.metadata.size(); ++k) {
    if (text(a.metadata[k].first) != b.metadata[k].first ||
        text(a.metadata[k].second) != b.metadata[k].second) {
      return false;
    }
  }
  return true;
}

// The first count samples of every channel of a and b are the same doubles.
void checkSamePrefix(const scopedsp::Capture& a, const scopedsp::Capture& b, std::size_t count) {
  for (std::size_t k = 0; k < a.channels.size(); ++k) {
    for (std::size_t i = 0; i < count; ++i) {
      FUZZ_CHECK(sameValue(a.channels[k].samples[i], b.channels[k].samples[i]));
    }
  }
}

void checkDecimalCommaForm(std::string_view text, const scopedsp::Capture& capture) {
  // A decimal comma is told from a delimiter only in a file of semicolon or tab delimiters: a
  // line without the file's delimiter ("-10,6") is two comma-delimited numbers as well.
  if (text.find(',') != std::string_view::npos) {
    return;
  }
  bool semicolons = true;
  bool tabs = true;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    // Blanks around a line delimit nothing: the delimiter must come between its other bytes.
    std::string_view line = text.substr(start, end - start);
    const std::size_t first = line.find_first_not_of(" \t\r");
    line = first == std::string_view::npos
               ? std::string_view()
               : line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    if (!line.empty()) {
      semicolons = semicolons && line.find(';') != std::string_view::npos;
      tabs = tabs && line.find('\t') != std::string_view::npos;
    }
    start = end + 1;
  }
  if (!semicolons && !tabs) {
    return;
  }
  const auto comma = scopedsp::readTextCapture(withCommas(text), "fuzz.csv");
  if (comma && sameShape(capture, *comma, true)) {
    FUZZ_CHECK(comma->sampleCount() == capture.sampleCount());
    checkSamePrefix(capture, *comma, capture.sampleCount());
  }
}

// The text cut cutBack bytes before its end, against the text cut at the start of that line.
void checkCutForm(std::string_view text, std::size_t cutBack) {
  if (cutBack >= text.size()) {
    return;
  }
  const std::string_view cut = text.substr(0, text.size() - cutBack);
  const std::size_t lineStart = cut.rfind('\n') == std::string_view::npos ? 0 : cut.rfind('\n') + 1;
  if (lineStart == 0 || lineStart == cut.size()) {
    return;
  }
  const auto partial = scopedsp::readTextCapture(cut, "fuzz.csv");
  const auto complete = scopedsp::readTextCapture(cut.substr(0, lineStart), "fuzz.csv");
  if (partial && complete && sameShape(*partial, *complete, false)) {
    FUZZ_CHECK(partial->sampleCount() >= complete->sampleCount());
    FUZZ_CHECK(partial->sampleCount() <= complete->sampleCount() + 1);
    checkSamePrefix(*partial, *complete, complete->sampleCount());
  }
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
  checkDecimalCommaForm(text, *capture);
  checkCutForm(text, 1 + static_cast<std::size_t>(data[0] % 32));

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
