#include "MeasureTool.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <optional>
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
  ProgressLine(std::ostream& errors, bool terminal, std::optional<std::size_t> total)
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
    errors_ << "\r" << kProgram << ": measured " << done;
    if (total_) {
      errors_ << " of " << *total_;
    }
    errors_ << " files" << std::flush;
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
  std::optional<std::size_t> total_;
  std::chrono::steady_clock::time_point start_;
  bool shown_ = false;
  std::size_t lastShown_ = 0;
};

// The command line's files, then those of the list.
class ChainedFiles final : public FileSource {
public:
  ChainedFiles(FileSource& first, FileSource* second) : first_(first), second_(second) {}
  std::optional<std::string> next() override {
    std::optional<std::string> name = first_.next();
    if (!name && second_ != nullptr) {
      name = second_->next();
    }
    return name;
  }

private:
  FileSource& first_;
  FileSource* second_;
};

}  // namespace

std::int32_t runMeasureTool(int argc, const char* const* argv, std::istream& input,
                            std::ostream& out, std::ostream& errors, bool errorsIsTerminal) {
  ParsedCommandLine parsed = parseCommandLine(argc, argv);
  if (!parsed.options) {
    (parsed.exitStatus == 0 ? out : errors) << parsed.text;
    return parsed.exitStatus;
  }
  const Options& options = *parsed.options;
  for (const auto& [option, directory] :
       {std::pair{"--svg", options.svgDirectory}, std::pair{"--html", options.htmlDirectory}}) {
    std::error_code error;
    if (directory && (std::filesystem::create_directories(*directory, error), error)) {
      errors << kProgram << ": " << option << ": cannot create " << *directory << ": "
             << error.message() << '\n';
      return kExitBadInput;
    }
  }

  const std::int32_t jobs =
      options.jobs > 0
          ? options.jobs
          : static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  std::ifstream listFile;
  std::istream* list = nullptr;
  if (options.filesFrom) {
    if (*options.filesFrom == "-") {
      list = &input;
    } else {
      listFile.open(*options.filesFrom);
      if (!listFile) {
        errors << kProgram << ": --files-from: cannot open " << *options.filesFrom << '\n';
        return kExitBadInput;
      }
      list = &listFile;
    }
  }
  NamedFiles named(options.files);
  std::optional<ListedFiles> listed;
  if (list != nullptr) {
    listed.emplace(*list);
  }
  ChainedFiles source(named, listed ? &*listed : nullptr);

  std::int32_t status = kExitMeasured;
  ProgressLine progress(errors, errorsIsTerminal,
                        options.filesFrom ? std::nullopt : std::optional(options.files.size()));
  const OutputFormat format = options.format;
  if (format == OutputFormat::json) {
    writeJsonStart(out);
  } else if (format == OutputFormat::csv) {
    (options.info ? writeCsvInfoHeader : writeCsvHeader)(out);
  }
  BatchCallbacks callbacks;
  // Each file's part of the output is formatted by the worker that measured it.
  callbacks.render = [&options, format](std::size_t index, const FileReport& report) {
    std::ostringstream text;
    if (format == OutputFormat::json) {
      writeJsonFile(text, report, index == 0, options.info);
    } else if (format == OutputFormat::jsonl) {
      writeJsonLine(text, report, options.info);
    } else if (format == OutputFormat::csv) {
      (options.info ? writeCsvInfoRows : writeCsvRows)(text, report);
    } else if (options.info) {
      writeInfo(text, report);
    } else {
      writeTable(text, report);
    }
    return std::move(text).str();
  };
  callbacks.deliver = [&](std::size_t, FileOutcome&& outcome) {
    progress.clear();
    if (outcome.report.error) {
      errors << kProgram << ": " << *outcome.report.error << '\n';
      status = outcome.internalFailure || status == kExitInternal ? kExitInternal : kExitBadInput;
    }
    if (!outcome.pictureError.empty()) {
      errors << kProgram << ": " << outcome.pictureError << '\n';
      status = status == kExitInternal ? kExitInternal : kExitBadInput;
    }
    out << outcome.text;
    out.flush();
  };
  callbacks.progress = [&](std::size_t done) { progress.update(done); };
  // A capture on standard input is read whole before the run (a stream cannot be read again).
  std::optional<std::string> standardInput;
  if (std::find(options.files.begin(), options.files.end(), "-") != options.files.end()) {
    standardInput.emplace(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
  }
  measureAll(source, options, jobs, callbacks, standardInput ? &*standardInput : nullptr);
  progress.clear();
  if (list != nullptr && list->bad()) {
    errors << kProgram << ": --files-from: cannot read " << *options.filesFrom << '\n';
    status = status == kExitInternal ? kExitInternal : kExitBadInput;
  }
  if (format == OutputFormat::json) {
    writeJsonEnd(out);
  }
  return status;
}

}  // namespace scopedsp::cli
