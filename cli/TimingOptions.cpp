/*
 * Defines the jitter and eye options and turns their texts into the fields of TimingOptions. Each
 * converter returns either the value or a reason that quotes the refused text, and
 * addTimingOptions attaches it to its option. The mask takes a longer path: the file is read
 * whole, parsed as JSON, checked for its shape and then checked by maskProblem.
 */
#include "TimingOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "OptionText.h"

namespace scopedsp::cli {

namespace {

// One bad part refuses the whole list, and the message quotes the full text.
Result<std::vector<std::size_t>> nPeriodsOf(const std::string& text) {
  std::vector<std::size_t> counts;
  for (const std::string& part : splitList(text, ',')) {
    const std::optional<double> n = parseNumber(part);
    // The range is tested before the cast below, which would be undefined for a value that does
    // not fit. The last test refuses fractions (2.5 has the floor 2) and also NaN, which passes
    // both range tests but is unequal to itself.
    if (!n || *n < 1 || *n > 1e6 || std::floor(*n) != *n) {
      return Result<std::vector<std::size_t>>::failure(
          "expected whole numbers from 1 to 1000000, got '" + text + "'");
    }
    counts.push_back(static_cast<std::size_t>(*n));
  }
  return counts;
}

// R bit/s, or auto (0: estimated).
Result<std::optional<double>> bitRateOf(const std::string& text) {
  // Zero stands for auto, which is why a typed 0 has to be refused below.
  if (text == "auto") {
    return std::optional<double>(0.0);
  }
  const std::optional<double> rate = parseNumber(text);
  // Written as a negated comparison so that NaN is refused too; a plain test for <= 0 would let it
  // through.
  if (!rate || !(*rate > 0.0)) {
    return Result<std::optional<double>>::failure(
        "expected a positive number of bit/s or auto, got '" + text + "'");
  }
  return rate;
}

Result<ClockModel> clockOf(const std::string& text) {
  if (text == "fit") {
    return ClockModel::linearFit();
  }
  const std::vector<std::string> parts = splitList(text, ':');
  // The fields are read only when there are exactly three, so the indexing stays in range.
  // "pll:2:1e6" gives order 2 and bandwidth 1e6, while "pll:2" leaves both unset and is refused
  // below.
  const std::optional<double> order = parts.size() == 3 ? parseNumber(parts[1]) : std::nullopt;
  const std::optional<double> bandwidth = parts.size() == 3 ? parseNumber(parts[2]) : std::nullopt;
  if (parts.size() != 3 || parts[0] != "pll" || !order || !bandwidth ||
      (*order != 1 && *order != 2) || !(*bandwidth > 0.0)) {
    return Result<ClockModel>::failure(
        "expected fit or pll:ORDER:BANDWIDTH (order 1 or 2, bandwidth in Hz), got '" + text + "'");
  }
  return ClockModel::pll(static_cast<int>(*order), *bandwidth);
}

Result<double> berOf(const std::string& text) {
  const std::optional<double> ber = parseNumber(text);
  // Both ends are excluded, and NaN fails the comparison as well.
  if (!ber || !(*ber > 0.0 && *ber < 0.5)) {
    return Result<double>::failure("expected a ratio between 0 and 0.5, got '" + text + "'");
  }
  return *ber;
}

// The mask of the file at path, read and checked.
Result<std::vector<MaskPolygon>> maskOf(const std::string& path) {
  // Binary mode hands the bytes to the parser unchanged, so the positions it reports fit the text
  // in which lines are counted.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return Result<std::vector<MaskPolygon>>::failure("cannot read " + path);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parseMaskFile(text.str(), path);
}

}  // namespace

// The options keep a reference to timing and write to it during parsing, so it must live at least
// until the command line has been parsed.
void addTimingOptions(CLI::App& app, TimingOptions& timing) {
  app.add_flag("--jitter", timing.jitter,
               "Jitter of every channel with transitions (TIE, period, RJ/DJ, TJ)");
  addConverted<std::vector<std::size_t>>(app, "--n-periods", timing.nPeriods, nPeriodsOf,
                                         "N of each n_period_error_N (default 2,10,50)")
      ->type_name("N,...");
  addConverted<std::optional<double>>(
      app, "--bit-rate", timing.bitRate, bitRateOf,
      "NRZ data at R bit/s, or auto to estimate it (default: a clock)")
      ->type_name("R|auto");
  app.add_flag("--eye", timing.eye, "Eye diagram and mask test of NRZ data");
  addConverted<ClockModel>(app, "--clock", timing.clock, clockOf,
                           "Ideal clock: fit (default) or a PLL")
      ->type_name("fit|pll:ORDER:BANDWIDTH");
  addConverted<double>(app, "--ber", timing.ber, berOf,
                       "Bit error ratio of TJ and eye_width_at_ber (1e-12)")
      ->type_name("BER");
  app.add_option_function<std::string>(
         "--mask",
         [&timing](const std::string& path) {
           Result<std::vector<MaskPolygon>> mask = maskOf(path);
           if (!mask) {
             // CLI11 reports this exception as a parse error under the option's name.
             throw CLI::ValidationError("--mask", mask.reason());
           }
           // The mask and its file name are set together and only after the checks, so a refused
           // file changes neither.
           timing.mask = std::move(*mask);
           timing.maskFile = path;
         },
         "Eye mask: a JSON list of convex polygons of [x, y] points (default hexagon)")
      ->type_name("FILE");
}

Result<std::vector<MaskPolygon>> parseMaskFile(const std::string& text, const std::string& path) {
  using Failure = Result<std::vector<MaskPolygon>>;
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    const auto upTo = std::min<std::size_t>(error.byte == 0 ? 0 : error.byte - 1, text.size());
    const auto line =
        1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(upTo), '\n');
    return Failure::failure(path + ":" + std::to_string(line) + ": not JSON");
  }
  const std::string notAList = path + ": expected a list of polygons, each a list of [x, y] points";
  if (!document.is_array()) {
    return Failure::failure(notAList);
  }
  std::vector<MaskPolygon> mask;
  for (const nlohmann::json& polygon : document) {
    if (!polygon.is_array()) {
      return Failure::failure(notAList);
    }
    MaskPolygon points;
    for (const nlohmann::json& point : polygon) {
      // The size is tested before the elements are read, and their types before get, which throws
      // on a value that is not a number.
      if (!point.is_array() || point.size() != 2 || !point[0].is_number() ||
          !point[1].is_number()) {
        return Failure::failure(notAList);
      }
      points.push_back({point[0].get<double>(), point[1].get<double>()});
    }
    mask.push_back(std::move(points));
  }
  // Up to here only the JSON shape is known to be right. maskProblem judges the polygons
  // themselves, and an empty text means that it found nothing to refuse.
  if (std::string problem = maskProblem(mask); !problem.empty()) {
    return Failure::failure(path + ": " + problem);
  }
  return mask;
}

}  // namespace scopedsp::cli
