// Measuring many files at once: a pool of workers takes the files in order, and the reports are
// handed back in the order the files were given, each as soon as it and all before it are done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <span>
#include <string>

#include "FileMeasure.h"
#include "Options.h"

namespace scopedsp::cli {

// The names of the files of a run, taken one at a time so that a list of millions of names is
// never held whole.
class FileSource {
public:
  FileSource() = default;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  virtual ~FileSource() = default;
  // The next file name, or nothing at the end of the list. Called by one thread at a time.
  virtual std::optional<std::string> next() = 0;
};

// The names given on the command line.
class NamedFiles final : public FileSource {
public:
  explicit NamedFiles(std::span<const std::string> names) : names_(names) {}
  std::optional<std::string> next() override;

private:
  std::span<const std::string> names_;
  std::size_t taken_ = 0;
};

// The names in a list, one per line: a line's end ("\n" or "\r\n") is not part of the name,
// blank lines are skipped, any other text (spaces included) is the name as it stands.
class ListedFiles final : public FileSource {
public:
  explicit ListedFiles(std::istream& list) : list_(list) {}
  std::optional<std::string> next() override;

private:
  std::istream& list_;
};

// What the run hands to its caller, on the calling thread and in the order of the files.
struct BatchCallbacks {
  // Formats a file's report; called by the worker that measured it, so that the output is
  // formatted in parallel too. An exception from it is the file's internal failure.
  std::function<std::string(const FileReport&)> render;
  // Receives file index's outcome, for index 0, 1, 2, ... in order.
  std::function<void(std::size_t, FileOutcome&&)> deliver;
  // Called with the number of files delivered after each delivery and about every 100 ms
  // while waiting.
  std::function<void(std::size_t)> progress;
};

// Measures the files of source with jobs workers (at least 1) and gives each outcome to the
// callbacks. Memory stays bounded whatever the number of files: a worker takes a new file only
// while fewer than a few files per worker wait to be delivered. The outcome of each file is
// the same whatever jobs is. Gives the number of files measured.
// standardInput: the content of standard input for a file named "-", or null.
std::size_t measureAll(FileSource& source, const Options& options, std::int32_t jobs,
                       const BatchCallbacks& callbacks, const std::string* standardInput = nullptr);

}  // namespace scopedsp::cli
