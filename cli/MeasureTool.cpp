#include "MeasureTool.h"

#include <chrono>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <system_error>
#include <thread>

#include "BatchRun.h"
#include "Options.h"
#include "ReportWriters.h"

namespace scopedsp::cli {

namespace {

constexpr const char* kProgram = "scopedsp-measure";

// The progress line: drawn on a terminal once the work has taken more than a second, updated in
// place and wiped at the end.
class ProgressLine {
public:
  ProgressLine(std::ostream& errors, bool terminal, std::size_t total)
      : errors_(errors),
        terminal_(terminal),
        total_(total),
        start_(std::chrono::steady_clock::now()) {}

  void update(std::size_t done) {
    if (!terminal_ || (shown_ && done == lastShown_) ||
        std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) {
      return;
    }
    lastShown_ = done;
    errors_ << "\r" << kProgram << ": measured " << done << " of " << total_ << " files"
            << std::flush;
    shown_ = true;
  }

  void clear() {
    if (shown_) {
      errors_ << "\r\033[K" << std::flush;
      shown_ = false;
    }
  }

private:
  std::ostream& errors_;
  bool terminal_;
  std::size_t total_;
  std::chrono::steady_clock::time_point start_;
  bool shown_ = false;
  std::size_t lastShown_ = 0;
};

}  // namespace

std::int32_t runMeasureTool(int argc, const char* const* argv, std::ostream& out,
                            std::ostream& errors, bool errorsIsTerminal) {
  ParsedCommandLine parsed = parseCommandLine(argc, argv);
  if (!parsed.options) {
    (parsed.exitStatus == 0 ? out : errors) << parsed.text;
    return parsed.exitStatus;
  }
  const Options& options = *parsed.options;
  if (options.svgDirectory) {
    std::error_code error;
    std::filesystem::create_directories(*options.svgDirectory, error);
    if (error) {
      errors << kProgram << ": --svg: cannot create " << *options.svgDirectory << ": "
             << error.message() << '\n';
      return kExitBadInput;
    }
  }

  const std::int32_t jobs =
      options.jobs > 0
          ? options.jobs
          : static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  std::int32_t status = kExitMeasured;
  ProgressLine progress(errors, errorsIsTerminal, options.files.size());
  const bool json = options.format == OutputFormat::json;
  const bool csv = options.format == OutputFormat::csv;
  if (json) {
    writeJsonStart(out);
  } else if (csv) {
    (options.info ? writeCsvInfoHeader : writeCsvHeader)(out);
  }
  // Each file's part of the output is formatted by the worker that measured it.
  const auto render = [&options, json, csv](std::size_t index, const FileReport& report) {
    std::ostringstream text;
    if (json) {
      writeJsonFile(text, report, index == 0, options.info);
    } else if (csv) {
      (options.info ? writeCsvInfoRows : writeCsvRows)(text, report);
    } else if (options.info) {
      writeInfo(text, report);
    } else {
      writeTable(text, report);
    }
    return std::move(text).str();
  };
  measureAll(
      options, jobs, render,
      [&](std::size_t, FileOutcome&& outcome) {
        progress.clear();
        if (outcome.report.error) {
          errors << kProgram << ": " << *outcome.report.error << '\n';
          status =
              outcome.internalFailure || status == kExitInternal ? kExitInternal : kExitBadInput;
        }
        if (!outcome.pictureError.empty()) {
          errors << kProgram << ": " << outcome.pictureError << '\n';
          status = status == kExitInternal ? kExitInternal : kExitBadInput;
        }
        out << outcome.text;
        out.flush();
      },
      [&](std::size_t done) { progress.update(done); });
  progress.clear();
  if (json) {
    writeJsonEnd(out);
  }
  return status;
}

}  // namespace scopedsp::cli
