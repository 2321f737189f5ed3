/*
 * Works out from the first lines of a text file how the whole is laid out: its delimiter, where
 * the rows of numbers start, what the header says and what each column holds. planText first picks
 * the delimiter and cuts the lines into cells, then finds the data from the bottom up, and then
 * peels the header off from the line above the data to the top. What the header states is gathered
 * as key and value pairs, and the interval, the channel names and units and the layout name are
 * drawn from these afterwards, so the order of the steps matters.
 */
#include "detail/TextLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "detail/TextFields.h"

namespace scopedsp::io_detail {

namespace {

// Lines from the end of the head whose numeric columns decide which columns hold the data.
constexpr std::size_t kColumnVoteLines = 4;
// Lines from the end of the head that choose the delimiter.
constexpr std::size_t kDelimiterVoteLines = 16;
// The order settles ties: chooseDelimiter wants a strictly higher score, so the earlier one stays.
constexpr std::array<char, 3> kDelimiters = {',', ';', '\t'};

// With ';' as the delimiter, a leading ';' is just an empty first cell, so such a line must not be
// dropped as a comment.
bool isCommentLine(std::string_view line, char delimiter) noexcept {
  return !line.empty() && (line.front() == '#' || (line.front() == ';' && delimiter != ';'));
}

// One head line cut into cells, with the columns that hold numbers.
struct HeadLine {
  // Views into the head line that was cut, which must stay unchanged while they are in use.
  std::vector<std::string_view> cells;
  // As long as cells, and all false on a comment line, so a comment cannot pass for data.
  std::vector<bool> numeric;
  bool comment = false;
  // True for a line of bare delimiters as well, since splitCells drops empty cells at the end.
  bool blank() const { return cells.empty(); }
  bool numericAt(std::size_t column) const { return column < numeric.size() && numeric[column]; }
  std::string_view cell(std::size_t column) const {
    return column < cells.size() ? cells[column] : std::string_view();
  }
};

HeadLine cutLine(std::string_view line, char delimiter) {
  HeadLine cut;
  cut.comment = isCommentLine(line, delimiter);
  cut.cells = splitCells(line, delimiter);
  cut.numeric.resize(cut.cells.size());
  for (std::size_t c = 0; c < cut.cells.size(); ++c) {
    cut.numeric[c] = !cut.comment && cellIsNumber(cut.cells[c]);
  }
  return cut;
}

// Scores a delimiter by the numeric cells it yields: "1;2;3" gives three with ';' and none with
// ','. Lines are cut anew for each candidate because whether a line is blank or a comment depends
// on the delimiter. If nothing scores, the comma stays.
char chooseDelimiter(const std::vector<std::string>& head) {
  char best = ',';
  std::size_t bestScore = 0;
  for (const char delimiter : kDelimiters) {
    std::size_t score = 0;
    std::size_t voted = 0;
    // Votes are taken from the end, where the data is expected, so numbers in a long preamble
    // carry no weight once enough rows have voted.
    for (std::size_t i = head.size(); i-- > 0 && voted < kDelimiterVoteLines;) {
      const HeadLine line = cutLine(head[i], delimiter);
      if (line.blank() || line.comment) {
        continue;
      }
      ++voted;
      score += static_cast<std::size_t>(std::count(line.numeric.begin(), line.numeric.end(), true));
    }
    if (score > bestScore) {
      best = delimiter;
      bestScore = score;
    }
  }
  return best;
}

// Numbers in further columns do no harm. With no columns the test holds for any line that is not a
// comment, which is why planText checks columns.empty() separately.
bool coversColumns(const HeadLine& line, const std::vector<std::size_t>& columns) {
  return !line.comment && std::all_of(columns.begin(), columns.end(),
                                      [&](std::size_t c) { return line.numericAt(c); });
}

// Joins the cells from "from" up to but not including "to". Empty cells at the end go, inner ones
// stay: a, empty, b, empty becomes "a,,b".
std::string joinCells(const std::vector<std::string_view>& cells, std::size_t from, std::size_t to,
                      char delimiter) {
  std::string joined;
  to = std::min(to, cells.size());
  std::size_t last = to;
  while (last > from && cells[last - 1].empty()) {
    --last;
  }
  for (std::size_t c = from; c < last; ++c) {
    if (c > from) {
      joined += delimiter;
    }
    joined.append(cells[c]);
  }
  return joined;
}

// A preamble line as a key and its value: "#key: value", ";key,value", "key,v1,v2".
void addPreambleLine(std::string_view line, char delimiter,
                     std::vector<std::pair<std::string, std::string>>& metadata) {
  if (!line.empty() && line.front() == '#') {
    line.remove_prefix(1);
    const std::size_t colon = line.find(':');
    // find gives npos, the largest value, when there is no delimiter, so a colon alone is then
    // enough. In "#a,b: c" the comma comes first, and the line is cut into the key "a" and the
    // value "b: c" below.
    if (colon != std::string_view::npos && colon < line.find(delimiter)) {
      metadata.emplace_back(trimCell(line.substr(0, colon)), trimCell(line.substr(colon + 1)));
      return;
    }
  } else if (!line.empty() && line.front() == ';' && delimiter != ';') {
    line.remove_prefix(1);
  }
  const std::vector<std::string_view> cells = splitCells(line, delimiter);
  if (!cells.empty()) {
    metadata.emplace_back(cells.front(), joinCells(cells, 1, cells.size(), delimiter));
  }
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> choices) {
  return std::find(choices.begin(), choices.end(), word) != choices.end();
}

// The interval a key/value pair states, in seconds, or 0.
double statedIntervalOf(const std::string& key, const std::string& value) {
  double number = 0.0;
  std::string unit;
  if (!parseQuantity(value, number, unit) || !std::isfinite(number) || number <= 0.0) {
    return 0.0;
  }
  const std::string lowerKey = lowerAscii(key);
  if (isOneOf(lowerKey, {"sample interval", "sampling interval", "sampling period", "sample period",
                         "x increment", "xinc", "increment"})) {
    // A bare number is taken as seconds. A unit that is not a time, as in "5 V", gives a scale of
    // 0 and so no interval.
    const double scale = unit.empty() ? 1.0 : secondsPerUnit(unit);
    return scale > 0.0 ? number * scale : 0.0;
  }
  if (isOneOf(lowerKey, {"sample rate", "sampling rate", "sample frequency"})) {
    // Case is lost here, so "MS/s" arrives as "ms/s" and is read as 1e6 samples per second. A rate
    // of 2 MSa/s gives 1 / (2 * 1e6) = 5e-7 s.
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

// The first match wins. The pointer goes into metadata, so no pair may be added while it is in
// use.
const std::string* findMetadata(const std::vector<std::pair<std::string, std::string>>& metadata,
                                std::string_view lowerKey) {
  for (const auto& [key, value] : metadata) {
    if (lowerAscii(key) == lowerKey) {
      return &value;
    }
  }
  return nullptr;
}

bool isIndexName(std::string_view lowerName) {
  return isOneOf(lowerName, {"sample", "samples", "index", "no", "no.", "n", "sequence", "point"});
}

bool isTimeName(std::string_view lowerName) {
  return isOneOf(lowerName, {"time", "x", "x-axis", "t", "sec", "second", "seconds"});
}

std::string failAt(std::string_view name, std::string_view what) {
  return std::string(name) + ": " + std::string(what);
}

}  // namespace

// Fails when the head has no filled line, no row of numbers, or no column left over for a channel.
// Line positions in the plan count from 0 within head.
Result<TextPlan> planText(const std::vector<std::string>& head, std::string_view name,
                          const ReadOptions& options) {
  TextPlan plan;
  plan.delimiter = chooseDelimiter(head);
  std::vector<HeadLine> lines;
  lines.reserve(head.size());
  for (const std::string& line : head) {
    lines.push_back(cutLine(line, plan.delimiter));
  }

  // The data: the last run of rows that hold numbers in the same columns.
  std::size_t last = lines.size();
  while (last > 0 && lines[last - 1].blank()) {
    --last;
  }
  if (last == 0) {
    return Result<TextPlan>::failure(failAt(name, "no numeric data (the file holds no rows)"));
  }
  // The numeric columns most of the last rows share (the wider set on a tie), so one bad row at
  // the end is reported as such rather than narrowing the data.
  std::vector<std::vector<std::size_t>> patterns;
  // Lines without numbers cast no vote, so closing text does not use up the places.
  for (std::size_t i = last; i-- > 0 && patterns.size() < kColumnVoteLines;) {
    std::vector<std::size_t> pattern;
    for (std::size_t c = 0; c < lines[i].numeric.size(); ++c) {
      if (lines[i].numericAt(c)) {
        pattern.push_back(c);
      }
    }
    if (!pattern.empty()) {
      patterns.push_back(std::move(pattern));
    }
  }
  std::vector<std::size_t> columns;
  std::ptrdiff_t bestVotes = 0;
  // If the last four rows hold numbers in columns {0,1}, {0,1}, {0,1} and {0}, the first set wins
  // by three votes to one. At two votes each, {0,1} wins as the wider.
  for (const std::vector<std::size_t>& pattern : patterns) {
    const std::ptrdiff_t votes = std::count(patterns.begin(), patterns.end(), pattern);
    if (votes > bestVotes || (votes == bestVotes && pattern.size() > columns.size())) {
      columns = pattern;
      bestVotes = votes;
    }
  }
  std::size_t end = last;
  // end is one past the last line with numbers in all the chosen columns; lines below it stay in
  // head for the reader to deal with.
  while (end > 0 && !coversColumns(lines[end - 1], columns)) {
    --end;
  }
  if (columns.empty() || end == 0) {
    return Result<TextPlan>::failure(
        failAt(name,
               "no numeric data (expected rows of numbers after the header, found none in "
               "the first " +
                   std::to_string(lines.size()) + " lines)"));
  }
  std::size_t start = end - 1;
  while (start > 0) {
    std::size_t above = start - 1;
    // Blank lines are stepped over, so a gap between rows does not end the run.
    while (above > 0 && lines[above].blank()) {
      --above;
    }
    if (!coversColumns(lines[above], columns)) {
      break;
    }
    start = above;
  }
  // A row that breaks the run (a text cell, a missing cell) must not turn the rows above it into
  // a preamble: the data starts at the first line that holds numbers in all the columns, and
  // reading the rows reports the one that breaks them.
  for (std::size_t i = 0; i < start; ++i) {
    if (coversColumns(lines[i], columns)) {
      start = i;
      break;
    }
  }
  plan.dataStart = start;
  plan.plannedEnd = end;
  // Patterns are built from left to right, so front() is the leftmost numeric column and back()
  // the rightmost.
  const std::size_t firstColumn = columns.front();

  // The header above the data, from the bottom: blank lines, a marker line, a units line, the
  // names line; everything above them is the preamble.
  std::size_t k = start;
  auto skipBlank = [&]() {
    while (k > 0 && lines[k - 1].blank()) {
      --k;
    }
  };
  skipBlank();
  bool marker = false;
  std::string markerText;
  // A lone text cell above two or more columns cannot be their names, so it is a marker. Above a
  // single column it may well be the name, hence the test on columns.size().
  if (k > 0 && !lines[k - 1].comment && lines[k - 1].cells.size() == 1 && columns.size() >= 2 &&
      !lines[k - 1].numericAt(0)) {
    marker = true;
    markerText.assign(lines[k - 1].cells.front());
    --k;
    skipBlank();
  }
  // unitsLine and namesLine point into lines, so lines must not grow from here on.
  const HeadLine* unitsLine = nullptr;
  if (k > 0 && !lines[k - 1].comment) {
    const HeadLine& candidate = lines[k - 1];
    bool anyUnit = false;
    bool allUnits = true;
    // Only the data columns count, and empty cells are neutral: "s,V" is a units line, while
    // "Time,V" is not, because "Time" is no unit word.
    for (const std::size_t c : columns) {
      const std::string_view cell = candidate.cell(c);
      if (cell.empty()) {
        continue;
      }
      if (isUnitCell(cell) && !candidate.numericAt(c)) {
        anyUnit = true;
      } else {
        allUnits = false;
      }
    }
    if (anyUnit && allUnits) {
      unitsLine = &candidate;
      --k;
      skipBlank();
    }
  }
  // A marker line ends the preamble: nothing between it and the data names the columns.
  const HeadLine* namesLine = nullptr;
  if (k > 0 && !lines[k - 1].comment && !marker) {
    const HeadLine& candidate = lines[k - 1];
    const bool anyName = std::any_of(columns.begin(), columns.end(),
                                     [&](std::size_t c) { return !candidate.cell(c).empty(); });
    const bool anyNumber = std::any_of(columns.begin(), columns.end(),
                                       [&](std::size_t c) { return candidate.numericAt(c); });
    // Numbers can name channels ("x-axis,1,2,4") when a units line follows or the first cell
    // names the time column.
    const NameAndUnit first = splitNameAndUnit(candidate.cell(columns.front()));
    // The unit alone is enough: "Run (ms),1,2" passes although "Run" is no time name.
    const bool timeFirst = !candidate.numericAt(columns.front()) &&
                           (isTimeName(lowerAscii(first.name)) || secondsPerUnit(first.unit) > 0.0);
    if (unitsLine != nullptr || (anyName && !anyNumber) || timeFirst) {
      namesLine = &candidate;
      --k;
    }
  }
  bool semicolonComments = false;
  bool hashComments = false;
  for (std::size_t i = 0; i < k; ++i) {
    if (lines[i].blank() && !lines[i].comment) {
      continue;
    }
    semicolonComments = semicolonComments || (lines[i].comment && head[i].front() == ';');
    // "#key: value" and "#text" lines; "#1,..." is an instrument line that starts with '#'.
    const std::string_view text = head[i];
    hashComments = hashComments || (lines[i].comment && text.front() == '#' &&
                                    text.find(':') < text.find(plan.delimiter));
    addPreambleLine(head[i], plan.delimiter, plan.metadata);
  }
  // Taken before the marker and the cells beside the data add their pairs, so it speaks only for
  // the lines above the header.
  const bool preamble = !plan.metadata.empty();
  if (marker) {
    plan.metadata.emplace_back(std::move(markerText), std::string());
  }
  // Header cells that share rows with the data (left of the first numeric column).
  bool besideData = false;
  if (firstColumn > 0) {
    // With the first numeric column at 3, the row "Source,CH1,,-0.5,0.02" adds the key "Source"
    // with the value "CH1", while its numbers remain data.
    for (std::size_t i = start; i < end; ++i) {
      if (!lines[i].blank() && !lines[i].comment &&
          !joinCells(lines[i].cells, 0, firstColumn, plan.delimiter).empty()) {
        besideData = true;
        plan.metadata.emplace_back(lines[i].cell(0),
                                   joinCells(lines[i].cells, 1, firstColumn, plan.delimiter));
      }
    }
  }

  // Index plus start and increment, stated in the names and units lines beside the data.
  bool startIncrement = false;
  double start0 = 0.0;
  double increment = 0.0;
  if (namesLine != nullptr && unitsLine != nullptr) {
    std::size_t startAt = 0;
    std::size_t incrementAt = 0;
    // The search starts to the right of the data columns, so 0 can stand for not found. Names
    // "X,CH1,Start,Increment" over units "Sequence,Volt,-0.5,0.001" give start0 = -0.5 and
    // increment = 0.001.
    for (std::size_t c = columns.back() + 1; c < namesLine->cells.size(); ++c) {
      const std::string lower = lowerAscii(namesLine->cells[c]);
      startAt = lower == "start" ? c : startAt;
      incrementAt = lower == "increment" ? c : incrementAt;
    }
    if (startAt != 0 && incrementAt != 0 && cellIsNumber(unitsLine->cell(startAt), start0) &&
        cellIsNumber(unitsLine->cell(incrementAt), increment) && std::isfinite(start0) &&
        std::isfinite(increment) && increment > 0.0) {
      startIncrement = true;
      plan.metadata.emplace_back(namesLine->cells[startAt], unitsLine->cell(startAt));
      plan.metadata.emplace_back(namesLine->cells[incrementAt], unitsLine->cell(incrementAt));
    }
  }

  // The first pair that states an interval wins, so preamble lines come before cells beside the
  // data. An "Increment" pair added just above counts too: its bare 0.001 is read as 0.001 s.
  for (const auto& [key, value] : plan.metadata) {
    const double interval = statedIntervalOf(key, value);
    if (interval > 0.0 && std::isfinite(interval)) {
      plan.statedInterval = interval;
      plan.statedKey = key;
      break;
    }
  }

  // What each numeric column holds.
  const std::size_t width = columns.back() + 1;
  // During the steps below, empty also means not yet assigned: the channel loop takes the numeric
  // columns that still have this role.
  plan.roles.assign(width, CellRole::empty);
  plan.channelOf.assign(width, -1);
  for (std::size_t c = 0; c < firstColumn; ++c) {
    plan.roles[c] = CellRole::preamble;
  }
  std::vector<NameAndUnit> headers(width);
  std::vector<std::string> units(width);
  for (const std::size_t c : columns) {
    headers[c] = namesLine != nullptr ? splitNameAndUnit(namesLine->cell(c)) : NameAndUnit{};
    const std::string_view unitCell =
        unitsLine != nullptr ? unitsLine->cell(c) : std::string_view();
    // A filled cell in the units line goes before a unit in brackets after the name.
    units[c] = std::string(unitCell.empty() ? headers[c].unit : unwrapUnit(unitCell));
  }
  // width is one past the last column and stands for none.
  std::size_t timeAt = width;
  std::size_t indexAt = width;
  if (options.timeColumn == TimeColumn::first) {
    timeAt = firstColumn;
  } else if (options.timeColumn == TimeColumn::automatic) {
    if (startIncrement) {
      timeAt = firstColumn;
      plan.timeScale = increment;
      plan.timeOffset = start0;
    }
    // Two columns are tried because an index may stand before the time: in "No,Time (ms),CH1"
    // column 0 is the index and column 1 the time, with a scale of 1e-3. The loop does nothing if
    // start and increment have already settled the time column.
    for (std::size_t n = 0; n < columns.size() && n < 2 && timeAt == width; ++n) {
      const std::size_t c = columns[n];
      const std::string lowerName = lowerAscii(headers[c].name);
      const double scale = secondsPerUnit(units[c]);
      if (isIndexName(lowerName) || lowerAscii(units[c]) == "sequence") {
        indexAt = c;
      } else if (scale > 0.0 || isTimeName(lowerName)) {
        timeAt = c;
        plan.timeScale = scale > 0.0 ? scale : 1.0;
      }
    }
    // No names: a first column that rises strictly is time when a preamble came with it.
    if (timeAt == width && namesLine == nullptr && (preamble || besideData) &&
        columns.size() >= 2) {
      bool rising = true;
      double previous = -std::numeric_limits<double>::infinity();
      for (std::size_t i = start; i < end && rising; ++i) {
        double value = 0.0;
        if (lines[i].blank()) {
          continue;
        }
        // Equal neighbours end the rise, and so does a nan, which compares false.
        rising = cellIsNumber(lines[i].cell(firstColumn), value) && value > previous;
        previous = value;
      }
      timeAt = rising ? firstColumn : width;
    }
  }
  if (timeAt != width) {
    plan.roles[timeAt] = CellRole::time;
    plan.hasTime = true;
  }
  if (indexAt != width && indexAt != timeAt) {
    // This role keeps the index from becoming a channel.
    plan.roles[indexAt] = CellRole::number;
  }

  // The channels, their names and units.
  const std::string* source = findMetadata(plan.metadata, "source");
  const std::string* verticalUnits = findMetadata(plan.metadata, "vertical units");
  std::vector<std::string_view> listedUnits;
  if (verticalUnits != nullptr) {
    listedUnits = splitCells(*verticalUnits, plan.delimiter);
  }
  for (const std::size_t c : columns) {
    if (plan.roles[c] != CellRole::empty) {
      continue;
    }
    plan.roles[c] = CellRole::channel;
    plan.channelOf[c] = static_cast<int>(plan.channels.size());
    Channel channel;
    channel.name.assign(headers[c].name);
    if (channel.name.empty()) {
      // Numbered by channel and not by column: the first unnamed column after a time column is
      // "CH1".
      channel.name = "CH" + std::to_string(plan.channels.size() + 1);
    }
    channel.unit = unitSymbol(units[c]);
    plan.channels.push_back(std::move(channel));
  }
  if (plan.channels.empty()) {
    return Result<TextPlan>::failure(
        failAt(name, "no channel columns (expected numbers beside the time column)"));
  }
  if (namesLine == nullptr && source != nullptr && plan.channels.size() == 1 && !source->empty()) {
    plan.channels.front().name = *source;
  }
  for (std::size_t n = 0; n < plan.channels.size(); ++n) {
    Channel& channel = plan.channels[n];
    // Units from the header win; the listed ones just fill gaps.
    if (!channel.unit.empty() || listedUnits.empty()) {
      continue;
    }
    // "CH1:V" cells name their channel; plain cells go to the channels in order.
    for (const std::string_view cell : listedUnits) {
      const std::size_t colon = cell.find(':');
      if (colon != std::string_view::npos && cell.substr(0, colon) == channel.name) {
        channel.unit = unitSymbol(cell.substr(colon + 1));
      }
    }
    if (channel.unit.empty() && n < listedUnits.size() &&
        listedUnits[n].find(':') == std::string_view::npos) {
      channel.unit = unitSymbol(listedUnits[n]);
    }
  }

  // Looks for values such as "CH1:V", which pack a channel and its property into one cell.
  const bool packed = std::any_of(plan.metadata.begin(), plan.metadata.end(), [](const auto& kv) {
    const std::string lower = lowerAscii(kv.second);
    return lower.size() > 3 && lower.compare(0, 2, "ch") == 0 &&
           lower.find(':') != std::string::npos;
  });
  const bool numberedChannels =
      std::all_of(plan.channels.begin(), plan.channels.end(),
                  [](const Channel& ch) { return cellIsNumber(ch.name); });
  const bool bracketUnits =
      namesLine != nullptr &&
      std::any_of(namesLine->cells.begin(), namesLine->cells.end(),
                  [](std::string_view cell) { return !cell.empty() && cell.back() == ']'; });
  // The first match decides, so special layouts stand before general ones. A file with start and
  // increment also has a units line and would otherwise end up under one of the units-line names.
  if (startIncrement) {
    plan.layout = "index-start-increment";
  } else if (besideData) {
    plan.layout = "header-beside-data";
  } else if (plan.delimiter == ';' && unitsLine != nullptr) {
    plan.layout = "semicolon-units-line";
  } else if (semicolonComments) {
    plan.layout = "semicolon-comment-preamble";
  } else if (hashComments) {
    plan.layout = "hash-comment-preamble";
  } else if (marker) {
    plan.layout = "preamble-data-marker";
  } else if (packed) {
    plan.layout = "packed-preamble";
  } else if (unitsLine != nullptr) {
    const bool sourceNames = namesLine != nullptr && lowerAscii(namesLine->cell(0)) == "source";
    plan.layout = sourceNames        ? "source-units-line"
                  : numberedChannels ? "numbered-channels-units-line"
                                     : "time-units-line";
  } else if (preamble) {
    plan.layout = plan.statedInterval > 0.0 ? "preamble-time-column" : "instrument-preamble";
  } else if (namesLine == nullptr) {
    plan.layout = "headerless";
  } else {
    plan.layout = bracketUnits ? "bracket-units-header" : "generic-csv";
  }
  return plan;
}

}  // namespace scopedsp::io_detail
