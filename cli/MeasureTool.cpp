#include "MeasureTool.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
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

  // Must run before other text is written, or that text would land on the progress line. It writes
  // nothing when no line is shown, which keeps the escape code out of a redirected stream.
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

// Makes the folders of --svg and --html; false (with the message on errors) when one cannot be.
bool makeDirectories(const Options& options, std::ostream& errors) {
  for (const auto& [option, directory] :
       {std::pair{"--svg", options.svgDirectory}, std::pair{"--html", options.htmlDirectory}}) {
    std::error_code error;
    if (directory && (std::filesystem::create_directories(*directory, error), error)) {
      errors << kProgram << ": " << option << ": cannot create " << *directory << ": "
             << error.message() << '\n';
      return false;
    }
  }
  return true;
}

// The list of --files-from: standard input, or the file opened into listFile; null without
// --files-from, and listFile left closed when it cannot be opened.
std::istream* openList(const Options& options, std::istream& input, std::ifstream& listFile) {
  if (!options.filesFrom) {
    return nullptr;
  }
  if (*options.filesFrom == "-") {
    return &input;
  }
  listFile.open(*options.filesFrom);
  return &listFile;
}

// The worse of two exit statuses: an internal failure over bad input over success.
std::int32_t worse(std::int32_t status, std::int32_t other) {
  return status == kExitInternal || other == kExitInternal ? kExitInternal
                                                           : std::max(status, other);
}

// Measures the files of source, writing each file's report with writer as soon as it and all
// before it are done; the exit status of the files.
std::int32_t measureFiles(FileSource& source, const Options& options, std::istream& input,
                          std::ostream& out, std::ostream& errors, ProgressLine& progress) {
  const std::int32_t jobs =
      options.jobs > 0
          ? options.jobs
          : static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  const std::unique_ptr<ReportWriter> writer =
      options.format->make(options.info ? ReportContent::description : ReportContent::measurements);
  std::int32_t status = kExitMeasured;
  writer->begin(out);
  BatchCallbacks callbacks;
  // Each file's part of the output is formatted by the worker that measured it.
  callbacks.render = [&writer](const FileReport& report) { return writer->format(report); };
  callbacks.deliver = [&](std::size_t, FileOutcome&& outcome) {
    progress.clear();
    if (outcome.report.error) {
      errors << kProgram << ": " << *outcome.report.error << '\n';
      status = worse(status, outcome.internalFailure ? kExitInternal : kExitBadInput);
    }
    if (!outcome.pictureError.empty()) {
      errors << kProgram << ": " << outcome.pictureError << '\n';
      status = worse(status, kExitBadInput);
    }
    writer->file(out, outcome.text);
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
  writer->end(out);
  return status;
}

}  // namespace

std::int32_t runMeasureTool(int argc, const char* const* argv, std::istream& input,
                            std::ostream& out, std::ostream& errors, bool errorsIsTerminal) {
  ParsedCommandLine parsed = parseCommandLine(argc, argv);
  if (!parsed.options) {
    (parsed.exitStatus == 0 ? out : errors) << parsed.text;
    return parsed.exitStatus;
  }
  const Options& options = *parsed.options;
  if (!makeDirectories(options, errors)) {
    return kExitBadInput;
  }
  std::ifstream listFile;
  std::istream* list = openList(options, input, listFile);
  if (list == &listFile && !listFile) {
    errors << kProgram << ": --files-from: cannot open " << *options.filesFrom << '\n';
    return kExitBadInput;
  }
  NamedFiles named(options.files);
  std::optional<ListedFiles> listed;
  if (list != nullptr) {
    listed.emplace(*list);
  }
  ChainedFiles source(named, listed ? &*listed : nullptr);
  ProgressLine progress(errors, errorsIsTerminal,
                        options.filesFrom ? std::nullopt : std::optional(options.files.size()));
  std::int32_t status = measureFiles(source, options, input, out, errors, progress);
  if (list != nullptr && list->bad()) {
    errors << kProgram << ": --files-from: cannot read " << *options.filesFrom << '\n';
    status = worse(status, kExitBadInput);
  }
  return status;
}

}  // namespace scopedsp::cli
