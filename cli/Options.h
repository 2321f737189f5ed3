// The command line of scopedsp-measure: what to read, what to measure and how to report it,
// converted once into the settings the libraries take.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ReportWriters.h"
#include "TimingOptions.h"
#include "measure/ConverterMetrics.h"
#include "measure/Transitions.h"

namespace scopedsp::cli {

struct Options {
  std::vector<std::string> files;
  // A list of files to measure after those of the command line, one name per line ("-":
  // standard input); read as the run goes, never held whole.
  std::optional<std::string> filesFrom;
  // The form of the report (a row of kOutputFormats, never null): --format NAME or the row's
  // old flag (--json, --jsonl, --csv).
  const OutputFormat* format = &kOutputFormats[0];
  // Channels by name or 1-based number, in the order given; empty: every channel.
  std::vector<std::string> channels;
  // --gate T0:T1, record time in seconds: the samples Gate::samplesOf keeps, from T0 included
  // up to T1 left out (the pulse analysis's own rule), are cut from every channel before it is
  // measured, so that the pulse and spectral figures and the pictures see the same samples.
  std::optional<Gate> gate;
  // The pulse analysis settings: the state-level method (--state-levels) and the reference
  // levels in percent of the amplitude between the state levels (--levels). Its gate stays
  // empty: the samples arrive gated (see gate).
  PulseOptions pulse;
  // The spectral metrics' window by the name the reports give it (the name --window stands
  // for), the highest harmonic counted in THD, and the converter's full scale in volts peak to
  // peak for full-scale ENOB; converterSettings gives them as the analysis takes them.
  std::string window = "blackman_harris7";
  std::int32_t harmonics = 6;
  std::optional<double> fullScale;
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

// The converter analysis settings of options: its window (periodic), highest harmonic and full
// scale (0 when not given); the rest as ConverterTestSettings has them by default.
ConverterTestSettings converterSettings(const Options& options);

// What parsing the command line gave: options to run with, or an exit status and the text to
// print (help on standard output with status 0, an error on standard error with status 2).
struct ParsedCommandLine {
  std::optional<Options> options;
  std::int32_t exitStatus = 0;
  std::string text;
};

// Parses argv (argv[0] the program name). Checks every value with the checks of the library
// that takes it (pulseOptionsProblem, converterSettingsProblem), so that what it accepts the
// analyses accept, and with the program's own where it asks for more: numbers in range
// (positive and finite where a count of seconds or volts is asked for), 0 < P < M < D < 100
// for the levels (a reference on a state level itself is crossed by the noise about that
// state), 2 ... 50 harmonics (THD needs a harmonic), T0 < T1 for the gate, known measurement,
// window, state-level and format names, at most one form of output, NAME=U for --unit, at least
// one file. The numbers an error message repeats are the text given.
ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

}  // namespace scopedsp::cli
