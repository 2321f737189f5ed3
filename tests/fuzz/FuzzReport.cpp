// The front panel's report writers on any capture: the bytes are read as a capture file (text or
// binary, recognised by content), measured, and written as the interactive HTML report, the
// JSON entry and the CSV rows. Every input either is refused with a reason that names it, or
// gives a report file that is a whole HTML document with one table row per measurement, within
// the size a report may take (8 bytes per sample and channel, beside a fixed part for the
// script and style), and a JSON entry that parses.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "FileMeasure.h"
#include "FuzzInput.h"
#include "ReportWriters.h"
#include "SpectralPlans.h"
#include "io/Capture.h"

namespace {

// A folder of this process's own for the reports, made once.
const std::filesystem::path& reportFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path made = std::filesystem::temp_directory_path() /
                                 ("scopedsp-fuzz-report-" + std::to_string(getpid()));
    std::filesystem::create_directories(made);
    return made;
  }();
  return folder;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) {
    return 0;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  scopedsp::cli::Options options;
  options.htmlDirectory = reportFolder().string();
  options.files = {"fuzz.csv"};
  static scopedsp::cli::SpectralPlans plans;
  scopedsp::cli::MeasureContext context;
  context.plans = &plans;
  const scopedsp::cli::FileOutcome outcome = scopedsp::cli::measureCapture(
      "fuzz.csv", scopedsp::readCaptureBytes(bytes, "fuzz.csv"), options, context);
  const scopedsp::cli::FileReport& report = outcome.report;
  const auto formatted = [&report](std::string_view name) {
    return scopedsp::cli::findOutputFormat(name)
        ->make(scopedsp::cli::ReportContent::measurements)
        ->format(report);
  };
  FUZZ_CHECK(nlohmann::json::parse(formatted("jsonl"), nullptr, false).is_object());
  static_cast<void>(formatted("csv"));
  const std::filesystem::path written = reportFolder() / "fuzz.csv.html";
  if (report.error) {
    FUZZ_CHECK(report.error->rfind("fuzz.csv", 0) == 0);
    return 0;
  }
  FUZZ_CHECK(outcome.pictureError.empty());
  std::ifstream in(written, std::ios::binary);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::filesystem::remove(written);
  FUZZ_CHECK(html.rfind("<!DOCTYPE html>", 0) == 0);
  FUZZ_CHECK(html.find("</html>") != std::string::npos);
  std::size_t rows = 0;
  std::size_t samples = 0;
  for (const scopedsp::cli::ChannelReport& channel : report.channels) {
    rows += channel.measurements.size();
    samples += static_cast<std::size_t>(channel.samples);
  }
  // The rows' attributes; a name holding this text has its quote escaped, so it cannot add one.
  FUZZ_CHECK(count(html, "\" data-measurement=\"") == rows);
  // The fixed part (the charting library, the script, the style) is below 2 MB.
  FUZZ_CHECK(html.size() <= 8 * samples + (std::size_t{2} << 20) + 4096 * rows);
  return 0;
}
