// The jitter and eye options of scopedsp-measure: --jitter, --n-periods, --bit-rate, --eye,
// --clock, --ber and --mask, their parsing and the mask file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "measure/Eye.h"
#include "measure/Jitter.h"

namespace CLI {
class App;
}

namespace scopedsp::cli {

struct TimingOptions {
  bool jitter = false;  // --jitter: the jitter rows for every channel with transitions
  bool eye = false;     // --eye: the eye and mask rows (and pictures with --svg)
  std::vector<std::size_t> nPeriods{2, 10, 50};
  // --bit-rate: bit/s, 0 for auto; unset: clocks (the eye then estimates the bit rate).
  std::optional<double> bitRate;
  ClockModel clock = ClockModel::linearFit();
  double ber = 1e-12;
  std::vector<MaskPolygon> mask = defaultEyeMask();
  std::string maskFile;  // empty: the built-in centre hexagon
};

// The texts the options are read into before they are checked.
struct TimingArguments {
  bool jitter = false;
  bool eye = false;
  std::string nPeriods;
  std::string bitRate;
  std::string clock = "fit";
  std::string ber;
  std::string maskFile;
};

// Registers the options on app, reading into arguments.
void addTimingOptions(CLI::App& app, TimingArguments& arguments);

// Checks the arguments and fills timing, reading the mask file; the error message otherwise
// ("--clock: expected fit or pll:ORDER:BANDWIDTH, got 'x'", "mask.json:3: ...").
std::optional<std::string> finishTimingOptions(const TimingArguments& arguments,
                                               TimingOptions& timing);

// The mask of a mask file's text: a JSON list of convex polygons, each a list of [x, y]
// points (x in UI, y in fractions of the eye amplitude). The error names the file and, for
// text that is not JSON, the line.
Result<std::vector<MaskPolygon>> parseMaskFile(const std::string& text, const std::string& path);

// True for a row name of the jitter or eye figures (n_period_error_N for N from 1 to 1000000),
// as the measurement registry has them.
bool isTimingMeasurement(const std::string& name);

}  // namespace scopedsp::cli
