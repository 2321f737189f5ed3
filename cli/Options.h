// The command line of scopedsp-measure: what to read, what to measure and how to report it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TimingOptions.h"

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
  std::string window = "blackman_harris";
  std::int32_t harmonics = 6;
  std::optional<double> fullScale;  // volts peak to peak for full-scale ENOB
  // Seconds between samples: for files that state none; one that does gets this one instead,
  // with a warning that gives both.
  std::optional<double> sampleInterval;
  // Measurement names in the order given; empty: all, in the registry's order.
  std::vector<std::string> only;
  // --unit NAME=U: the unit of the channel NAME (a name or a 1-based number), in the order given.
  std::vector<std::pair<std::string, std::string>> units;
  // Describe what was read (in the output format chosen) instead of measuring.
  bool info = false;
  // --segment K|all: the 1-based segment of a segmented capture to measure (0: the first, with
  // a warning when there are more), or every segment with the statistics across them.
  std::int64_t segment = 0;
  bool allSegments = false;
  std::optional<std::string> svgDirectory;
  std::optional<std::string> htmlDirectory;
  std::int32_t jobs = 0;  // 0: one per core
  TimingOptions timing;   // --jitter, --eye and their settings
};

// What parsing the command line gave: options to run with, or an exit status and the text to
// print (help on standard output with status 0, an error on standard error with status 2).
struct ParsedCommandLine {
  std::optional<Options> options;
  std::int32_t exitStatus = 0;
  std::string text;
};

// Parses argv (argv[0] the program name). Checks every value: numbers in range (positive and
// finite where a count of seconds or volts is asked for), 0 < P < M < D < 100 for the levels,
// T0 < T1 for the gate, known measurement and window names, NAME=U for --unit, at least one
// file. The numbers an error message repeats are the text given.
ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

}  // namespace scopedsp::cli
