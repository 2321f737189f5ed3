#include "TimingOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "OptionText.h"
#include "measure/MeasurementRegistry.h"

namespace scopedsp::cli {

namespace {

std::optional<std::string> parseClock(const std::string& text, ClockModel& clock) {
  if (text == "fit") {
    clock = ClockModel::linearFit();
    return std::nullopt;
  }
  const std::vector<std::string> parts = splitList(text, ':');
  const std::optional<double> order = parts.size() == 3 ? parseNumber(parts[1]) : std::nullopt;
  const std::optional<double> bandwidth = parts.size() == 3 ? parseNumber(parts[2]) : std::nullopt;
  if (parts.size() != 3 || parts[0] != "pll" || !order || !bandwidth ||
      (*order != 1 && *order != 2) || !(*bandwidth > 0.0)) {
    return "--clock: expected fit or pll:ORDER:BANDWIDTH (order 1 or 2, bandwidth in Hz), got '" +
           text + "'";
  }
  clock = ClockModel::pll(static_cast<int>(*order), *bandwidth);
  return std::nullopt;
}

}  // namespace

void addTimingOptions(CLI::App& app, TimingArguments& arguments) {
  app.add_flag("--jitter", arguments.jitter,
               "Jitter of every channel with transitions (TIE, period, RJ/DJ, TJ)");
  app.add_option("--n-periods", arguments.nPeriods, "N of each n_period_error_N (default 2,10,50)")
      ->type_name("N,...");
  app.add_option("--bit-rate", arguments.bitRate,
                 "NRZ data at R bit/s, or auto to estimate it (default: a clock)")
      ->type_name("R|auto");
  app.add_flag("--eye", arguments.eye, "Eye diagram and mask test of NRZ data");
  app.add_option("--clock", arguments.clock, "Ideal clock: fit (default) or a PLL")
      ->type_name("fit|pll:ORDER:BANDWIDTH");
  app.add_option("--ber", arguments.ber, "Bit error ratio of TJ and eye_width_at_ber (1e-12)")
      ->type_name("BER");
  app.add_option("--mask", arguments.maskFile,
                 "Eye mask: a JSON list of convex polygons of [x, y] points (default hexagon)")
      ->type_name("FILE");
}

std::optional<std::string> finishTimingOptions(const TimingArguments& arguments,
                                               TimingOptions& timing) {
  timing.jitter = arguments.jitter;
  timing.eye = arguments.eye;
  if (!arguments.nPeriods.empty()) {
    timing.nPeriods.clear();
    for (const std::string& part : splitList(arguments.nPeriods, ',')) {
      const std::optional<double> n = parseNumber(part);
      if (!n || *n < 1 || *n > 1e6 || std::floor(*n) != *n) {
        return "--n-periods: expected whole numbers from 1 to 1000000, got '" + arguments.nPeriods +
               "'";
      }
      timing.nPeriods.push_back(static_cast<std::size_t>(*n));
    }
  }
  if (!arguments.bitRate.empty()) {
    const std::optional<double> rate = parseNumber(arguments.bitRate);
    if (arguments.bitRate == "auto") {
      timing.bitRate = 0.0;
    } else if (rate && *rate > 0.0) {
      timing.bitRate = *rate;
    } else {
      return "--bit-rate: expected a positive number of bit/s or auto, got '" + arguments.bitRate +
             "'";
    }
  }
  if (std::optional<std::string> problem = parseClock(arguments.clock, timing.clock)) {
    return problem;
  }
  if (!arguments.ber.empty()) {
    const std::optional<double> ber = parseNumber(arguments.ber);
    if (!ber || !(*ber > 0.0 && *ber < 0.5)) {
      return "--ber: expected a ratio between 0 and 0.5, got '" + arguments.ber + "'";
    }
    timing.ber = *ber;
  }
  if (!arguments.maskFile.empty()) {
    std::ifstream in(arguments.maskFile, std::ios::binary);
    if (!in) {
      return "--mask: cannot read " + arguments.maskFile;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto mask = parseMaskFile(text.str(), arguments.maskFile);
    if (!mask) {
      return "--mask: " + mask.reason();
    }
    timing.mask = std::move(*mask);
    timing.maskFile = arguments.maskFile;
  }
  return std::nullopt;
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
      if (!point.is_array() || point.size() != 2 || !point[0].is_number() ||
          !point[1].is_number()) {
        return Failure::failure(notAList);
      }
      points.push_back({point[0].get<double>(), point[1].get<double>()});
    }
    mask.push_back(std::move(points));
  }
  if (std::string problem = maskProblem(mask); !problem.empty()) {
    return Failure::failure(path + ": " + problem);
  }
  return mask;
}

bool isTimingMeasurement(const std::string& name) {
  const MeasurementEntry* entry = findMeasurement(name);
  return entry != nullptr && (entry->family == Family::jitter || entry->family == Family::eye);
}

}  // namespace scopedsp::cli
