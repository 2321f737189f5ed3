// The jitter and eye options of scopedsp-measure: --jitter, --n-periods, --bit-rate, --eye,
// --clock, --ber and --mask, their parsing and the mask file.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// Registers the options on app, each converted into timing as the command line is parsed (the
// mask file read and checked then); a value refused is the parse error that names the option
// and what it expected ("--clock: expected fit or pll:ORDER:BANDWIDTH ..., got 'x'",
// "--mask: mask.json:3: not JSON").
void addTimingOptions(CLI::App& app, TimingOptions& timing);

// The mask of a mask file's text: a JSON list of convex polygons, each a list of [x, y]
// points (x in UI, y in fractions of the eye amplitude). The error names the file and, for
// text that is not JSON, the line.
Result<std::vector<MaskPolygon>> parseMaskFile(const std::string& text, const std::string& path);

}  // namespace scopedsp::cli
