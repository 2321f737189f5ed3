/*
 * Works out how a text tells time: which data column holds it, how its values become seconds, and
 * which sample interval the metadata states. planTimeBase first looks for a start and increment
 * beside the data, then searches the metadata for an interval, then picks the columns and writes
 * their roles to the plan. While columns are picked, an index equal to the number of headers means
 * none.
 */
#include "detail/TimeBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "detail/TextFields.h"

namespace scopedsp::io_detail {

namespace {

// The comparison is exact, so callers lower the word first and the lists stay in lower case.
bool isOneOf(std::string_view word, std::initializer_list<std::string_view> choices) {
  return std::find(choices.begin(), choices.end(), word) != choices.end();
}

bool isIndexName(std::string_view lowerName) {
  return isOneOf(lowerName, {"sample", "samples", "index", "no", "no.", "n", "sequence", "point"});
}

// Index plus start and increment, stated in the names and units lines beside the data: found
// sets start and increment and appends their pairs to metadata.
bool findStartIncrement(const HeadFacts& facts, bool decimalComma, double& start, double& increment,
                        std::vector<std::pair<std::string, std::string>>& metadata) {
  const HeadLine* names = facts.namesLine;
  const HeadLine* units = facts.unitsLine;
  if (names == nullptr || units == nullptr) {
    return false;
  }
  // 0 can stand for not found, since the search begins to the right of the last data column.
  std::size_t startAt = 0;
  std::size_t incrementAt = 0;
  for (std::size_t c = facts.columns.back() + 1; c < names->cells.size(); ++c) {
    const std::string lower = lowerAscii(names->cells[c]);
    startAt = lower == "start" ? c : startAt;
    incrementAt = lower == "increment" ? c : incrementAt;
  }
  if (startAt != 0 && incrementAt != 0 && cellIsNumber(units->cell(startAt), start, decimalComma) &&
      cellIsNumber(units->cell(incrementAt), increment, decimalComma) && std::isfinite(start) &&
      std::isfinite(increment) && increment > 0.0) {
    metadata.emplace_back(names->cells[startAt], units->cell(startAt));
    metadata.emplace_back(names->cells[incrementAt], units->cell(incrementAt));
    return true;
  }
  return false;
}

// True when the first data column rises strictly over the data rows.
bool firstColumnRises(const HeadLines& cut, const HeadFacts& facts) {
  bool rising = true;
  // From minus infinity any finite first value counts as a rise. Equal neighbours end it, and so
  // does a nan, which compares false.
  double previous = -std::numeric_limits<double>::infinity();
  for (std::size_t i = facts.start; i < facts.end && rising; ++i) {
    double value = 0.0;
    if (cut.lines[i].blank()) {
      continue;
    }
    rising = cellIsNumber(cut.lines[i].cell(facts.columns.front()), value, cut.decimalComma) &&
             value > previous;
    previous = value;
  }
  return rising;
}

// The time and index columns chosen automatically (width when none), scaling plan's time.
void chooseColumns(const HeadLines& cut, const HeadFacts& facts,
                   const std::vector<ColumnHeader>& headers, std::size_t& timeAt,
                   std::size_t& indexAt, TextPlan& plan) {
  const std::size_t width = headers.size();
  const std::vector<std::size_t>& columns = facts.columns;
  // Looking at two columns lets an index stand before the time: with Index, Time (ms), CH1 the
  // first pass sets indexAt to 0, the second sets timeAt to 1 and the scale to 1e-3.
  for (std::size_t n = 0; n < columns.size() && n < 2 && timeAt == width; ++n) {
    const std::size_t c = columns[n];
    const std::string lowerName = lowerAscii(headers[c].name);
    const double scale = secondsPerUnit(headers[c].unit);
    if (isIndexName(lowerName) || lowerAscii(headers[c].unit) == "sequence") {
      indexAt = c;
    } else if (scale > 0.0 || isTimeName(lowerName)) {
      timeAt = c;
      plan.timeScale = scale > 0.0 ? scale : 1.0;
    }
  }
  // No names: a first column that rises strictly is time when a preamble came with it.
  if (timeAt == width && facts.namesLine == nullptr && (facts.preamble || facts.besideData) &&
      columns.size() >= 2) {
    timeAt = firstColumnRises(cut, facts) ? columns.front() : width;
  }
}

}  // namespace

bool isTimeName(std::string_view lowerName) {
  return isOneOf(lowerName, {"time", "x", "x-axis", "t", "sec", "second", "seconds"});
}

// Gives seconds per sample, or 0.0 when the pair states none. "Sample Rate" with "2 MSa/s" gives 1
// / (2 * 1e6) = 5e-7; "Sample Interval" with "4 us" gives 4e-6. Refusing zero early also keeps it
// out of the division.
double statedIntervalOf(const std::string& key, const std::string& value, bool decimalComma) {
  double number = 0.0;
  std::string unit;
  std::string pointed;
  if (decimalComma) {
    commasToPoints(value, pointed);
  }
  if (!parseQuantity(decimalComma ? pointed : value, number, unit) || !std::isfinite(number) ||
      number <= 0.0) {
    return 0.0;
  }
  const std::string lowerKey = lowerAscii(key);
  if (isOneOf(lowerKey, {"sample interval", "sampling interval", "sampling period", "sample period",
                         "x increment", "xinc", "increment"})) {
    // An empty unit is not in the unit table and would give 0, so seconds are assumed without
    // asking it.
    const double scale = unit.empty() ? 1.0 : secondsPerUnit(unit);
    return scale > 0.0 ? number * scale : 0.0;
  }
  if (isOneOf(lowerKey, {"sample rate", "sampling rate", "sample frequency"})) {
    const std::string lowerUnit = lowerAscii(unit);
    double scale = 0.0;
    if (isOneOf(lowerUnit, {"", "hz", "s/s", "sa/s", "sps"})) {
      scale = 1.0;
    } else if (isOneOf(lowerUnit, {"khz", "ks/s", "ksa/s"})) {
      scale = 1e3;
    } else if (isOneOf(lowerUnit, {"mhz", "ms/s", "msa/s"})) {
      scale = 1e6;
    } else if (isOneOf(lowerUnit, {"ghz", "gs/s", "gsa/s"})) {
      scale = 1e9;
    }
    return scale > 0.0 ? 1.0 / (number * scale) : 0.0;
  }
  return 0.0;
}

// plan.metadata must be filled and plan.roles sized before the call. The result tells whether a
// start and increment were found, even when the options rule out using them for the time column.
bool planTimeBase(const HeadLines& cut, const HeadFacts& facts,
                  const std::vector<ColumnHeader>& headers, const ReadOptions& options,
                  TextPlan& plan) {
  double start = 0.0;
  double increment = 0.0;
  const bool startIncrement =
      findStartIncrement(facts, cut.decimalComma, start, increment, plan.metadata);
  for (const auto& [key, value] : plan.metadata) {
    const double interval = statedIntervalOf(key, value, cut.decimalComma);
    // A tiny stated rate can give an infinite interval, hence the second test. The first pair that
    // fits wins, so those already in the plan go before the Increment pair appended above.
    if (interval > 0.0 && std::isfinite(interval)) {
      plan.statedInterval = interval;
      plan.statedKey = key;
      break;
    }
  }
  const std::size_t width = headers.size();
  std::size_t timeAt = width;
  std::size_t indexAt = width;
  if (options.timeColumn == TimeColumn::first) {
    timeAt = facts.columns.front();
  } else if (options.timeColumn == TimeColumn::automatic) {
    // The first column then holds counts, which increment and start turn into seconds.
    // chooseColumns leaves this choice alone, as it searches only while timeAt is still width.
    if (startIncrement) {
      timeAt = facts.columns.front();
      plan.timeScale = increment;
      plan.timeOffset = start;
    }
    chooseColumns(cut, facts, headers, timeAt, indexAt, plan);
  }
  if (timeAt != width) {
    plan.roles[timeAt] = CellRole::time;
    plan.hasTime = true;
  }
  // The choice by rising values can land on a column that its sequence unit has already made the
  // index; the time role then stays.
  if (indexAt != width && indexAt != timeAt) {
    plan.roles[indexAt] = CellRole::number;
  }
  return startIncrement;
}

}  // namespace scopedsp::io_detail
