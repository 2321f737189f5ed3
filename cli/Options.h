// The command line of scopedsp-measure: what to read, what to measure and how to report it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scopedsp::cli {

enum class OutputFormat { table, json, jsonl, csv };
enum class StateLevelMethod { histogram, minmax };

struct Options {
  std::vector<std::string> files;
  // A list of files to measure after those of the command line, one name per line ("-":
  // standard input); read as the run goes, never held whole.
  std::optional<std::string> filesFrom;
  OutputFormat format = OutputFormat::table;
  // Channels by name or 1-based number, in the order given; empty: every channel.
  std::vector<std::string> channels;
  // Record time window in seconds, both ends included.
  std::optional<double> gateStart;
  std::optional<double> gateEnd;
  // Reference levels in percent of the amplitude between the state levels.
  double lowPercent = 10.0;
  double middlePercent = 50.0;
  double highPercent = 90.0;
  StateLevelMethod stateLevels = StateLevelMethod::histogram;
  std::string window = "blackman-harris-7";
  std::int32_t harmonics = 6;
  std::optional<double> fullScale;       // volts peak to peak for full-scale ENOB
  std::optional<double> sampleInterval;  // seconds, for files that state none
  std::vector<std::string> only;         // measurement names; empty: all
  bool info = false;
  // --segment K|all: the 1-based segment of a segmented capture to measure (0: the first, with
  // a warning when there are more), or every segment with the statistics across them.
  std::int64_t segment = 0;
  bool allSegments = false;
  std::optional<std::string> svgDirectory;
  std::optional<std::string> htmlDirectory;
  std::int32_t jobs = 0;  // 0: one per core
};

// What parsing the command line gave: options to run with, or an exit status and the text to
// print (help on standard output with status 0, an error on standard error with status 2).
struct ParsedCommandLine {
  std::optional<Options> options;
  std::int32_t exitStatus = 0;
  std::string text;
};

// Parses argv (argv[0] the program name). Checks every value: numbers in range, 0 < P < M < D
// < 100 for the levels, T0 < T1 for the gate, known measurement and window names, at least one
// file.
ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

}  // namespace scopedsp::cli
