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
constexpr std::array<char, 3> kDelimiters = {',', ';', '\t'};

bool isCommentLine(std::string_view line, char delimiter) noexcept {
  return !line.empty() && (line.front() == '#' || (line.front() == ';' && delimiter != ';'));
}

// One head line cut into cells, with the columns that hold numbers.
struct HeadLine {
  std::vector<std::string_view> cells;
  std::vector<bool> numeric;
  bool comment = false;
  // More cells than a capture may have channels: the cells past the first kMaxCells are not cut.
  bool wide = false;
  bool blank() const { return cells.empty(); }
  bool numericAt(std::size_t column) const { return column < numeric.size() && numeric[column]; }
  std::string_view cell(std::size_t column) const {
    return column < cells.size() ? cells[column] : std::string_view();
  }
};

// Cells kept of a head line: a row with more is refused (kMaxChannels), so no plan is made for
// its cells, and a head of long lines needs no more memory than its first cells.
constexpr std::size_t kMaxCells = kMaxChannels + 2;

HeadLine cutLine(std::string_view line, char delimiter, bool decimalComma) {
  HeadLine cut;
  cut.comment = isCommentLine(line, delimiter);
  cut.cells = splitCells(line, delimiter, kMaxCells, cut.wide);
  cut.numeric.resize(cut.cells.size());
  for (std::size_t c = 0; c < cut.cells.size(); ++c) {
    double ignored = 0.0;
    cut.numeric[c] = !cut.comment && cellIsNumber(cut.cells[c], ignored, decimalComma);
  }
  return cut;
}

struct DelimiterScore {
  std::size_t numbers = 0;     // numeric cells
  std::size_t texts = 0;       // other cells that are not empty
  std::size_t lines = 0;       // lines voted
  std::size_t commaLines = 0;  // lines with a numeric cell that holds a comma (a decimal comma)
};

DelimiterScore scoreDelimiter(const std::vector<std::string>& head, char delimiter,
                              bool decimalComma) {
  DelimiterScore score;
  std::size_t voted = 0;
  for (std::size_t i = head.size(); i-- > 0 && voted < kDelimiterVoteLines;) {
    const HeadLine line = cutLine(head[i], delimiter, decimalComma);
    if (line.blank() || line.comment) {
      continue;
    }
    ++voted;
    bool comma = false;
    for (std::size_t c = 0; c < line.cells.size(); ++c) {
      if (line.numeric[c]) {
        ++score.numbers;
        comma = comma || line.cells[c].find(',') != std::string_view::npos;
      } else if (!line.cells[c].empty()) {
        ++score.texts;
      }
    }
    score.commaLines += comma ? 1 : 0;
  }
  score.lines = voted;
  return score;
}

struct DelimiterChoice {
  char delimiter = ',';
  bool decimalComma = false;
};

// The delimiter under which the last lines hold the most numbers (the first of kDelimiters on a
// tie). A semicolon or a tab with decimal commas wins over it when at least half the lines hold
// a number with a comma and its numbers are more, or as many with fewer text cells ("0,5;1,25"
// holds two numbers either way, but cut at the commas it leaves the text "5;1"); one row with a
// comma among semicolon rows is a fault of that row.
DelimiterChoice chooseDelimiter(const std::vector<std::string>& head) {
  DelimiterChoice best;
  DelimiterScore bestScore;
  for (const char delimiter : kDelimiters) {
    const DelimiterScore score = scoreDelimiter(head, delimiter, false);
    if (score.numbers > bestScore.numbers) {
      best.delimiter = delimiter;
      bestScore = score;
    }
  }
  for (const char delimiter : {';', '\t'}) {
    const DelimiterScore score = scoreDelimiter(head, delimiter, true);
    if (score.commaLines > 0 && 2 * score.commaLines >= score.lines &&
        (score.numbers > bestScore.numbers ||
         (score.numbers == bestScore.numbers && score.texts < bestScore.texts))) {
      best = {delimiter, true};
      bestScore = score;
    }
  }
  return best;
}

bool coversColumns(const HeadLine& line, const std::vector<std::size_t>& columns) {
  return !line.comment && std::all_of(columns.begin(), columns.end(),
                                      [&](std::size_t c) { return line.numericAt(c); });
}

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

// Head lines looked at for rows of numbers: those that start in the first 64 KiB.
constexpr std::size_t kRowSearchBytes = std::size_t{64} << 10;

// True when some head line in the first 64 KiB is a row of numbers: a line (no comment) with a
// number in some cell and, from that cell on, only numbers and empty cells (text cells may only
// come first, as header cells beside the data do). A README's "3 (named 1, 2, 4) | 1000" holds
// a number cut at commas but is no such row.
bool hasRowOfNumbers(const std::vector<std::string>& head, const std::vector<HeadLine>& lines) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < lines.size() && offset < kRowSearchBytes; ++i) {
    offset += head[i].size() + 1;
    const HeadLine& line = lines[i];
    if (line.comment) {
      continue;
    }
    const auto first = std::find(line.numeric.begin(), line.numeric.end(), true);
    if (first == line.numeric.end()) {
      continue;
    }
    bool row = true;
    for (auto c = static_cast<std::size_t>(first - line.numeric.begin()); c < line.cells.size();
         ++c) {
      row = row && (line.numeric[c] || line.cells[c].empty());
    }
    if (row) {
      return true;
    }
  }
  return false;
}

// A data row with more cells than a capture may have channels, as a refusal naming its cell
// count; empty when there is none.
std::string wideRowRefusal(const std::vector<std::string>& head, const std::vector<HeadLine>& lines,
                           std::size_t start, std::size_t end, char delimiter) {
  for (std::size_t i = start; i < end; ++i) {
    if (lines[i].wide) {
      const auto cells = std::count(head[i].begin(), head[i].end(), delimiter) + 1;
      return std::to_string(i + 1) + ": " + std::to_string(cells) +
             " cells in a row: more than the " + std::to_string(kMaxChannels) +
             " channels a capture may have";
    }
  }
  return {};
}

bool isDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True when cell is an integer part as a decimal-comma number starts: an optional sign, digits.
bool isIntegerPart(std::string_view cell) {
  if (!cell.empty() && (cell.front() == '-' || cell.front() == '+')) {
    cell.remove_prefix(1);
  }
  return isDigits(cell);
}

// True when cell is a fraction as a decimal-comma number ends: digits, then maybe an exponent.
bool isFractionPart(std::string_view cell) {
  const std::size_t e = cell.find_first_of("eE");
  if (e == std::string_view::npos) {
    return isDigits(cell);
  }
  std::string_view exponent = cell.substr(e + 1);
  if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) {
    exponent.remove_prefix(1);
  }
  return isDigits(cell.substr(0, e)) && isDigits(exponent);
}

// The line (1-based) of a comma-delimited head whose numbers carry a decimal comma, 0 when none
// does: a quoted number with a comma ("\"1,25\""), or data rows of twice as many cells as the
// names line names, each pair an integer and a fraction ("0,000001,1,25" under "Time,Volt").
std::size_t decimalCommaLine(const std::vector<std::string>& head,
                             const std::vector<HeadLine>& lines, const HeadLine* namesLine,
                             std::size_t start, std::size_t end) {
  for (std::size_t i = 0; i < head.size(); ++i) {
    const std::string& line = head[i];
    for (std::size_t q = line.find('"'); q != std::string::npos; q = line.find('"', q + 1)) {
      const std::size_t close = line.find('"', q + 1);
      const std::string_view quoted =
          std::string_view(line).substr(q + 1, close == std::string::npos ? 0 : close - q - 1);
      const std::size_t comma = quoted.find(',');
      if (comma != std::string_view::npos && isIntegerPart(quoted.substr(0, comma)) &&
          isFractionPart(quoted.substr(comma + 1))) {
        return i + 1;
      }
    }
  }
  if (namesLine == nullptr) {
    return 0;
  }
  const auto named =
      static_cast<std::size_t>(std::count_if(namesLine->cells.begin(), namesLine->cells.end(),
                                             [](std::string_view cell) { return !cell.empty(); }));
  for (std::size_t i = start; i < end; ++i) {
    const HeadLine& row = lines[i];
    if (row.blank()) {
      continue;
    }
    if (named == 0 || row.cells.size() != 2 * named) {
      return 0;
    }
    for (std::size_t c = 0; c + 1 < row.cells.size(); c += 2) {
      if (!isIntegerPart(row.cells[c]) || !isFractionPart(row.cells[c + 1])) {
        return 0;
      }
    }
  }
  return start + 1;
}

std::string decimalCommaRefusal(std::size_t line) {
  return std::to_string(line) +
         ": numbers with a decimal comma in a comma-delimited file (the delimiter cannot be told "
         "from the decimal mark): export with a semicolon or tab delimiter, or a decimal point";
}

}  // namespace

Result<TextPlan> planText(const std::vector<std::string>& head, std::string_view name,
                          const ReadOptions& options) {
  TextPlan plan;
  const DelimiterChoice choice = chooseDelimiter(head);
  plan.delimiter = choice.delimiter;
  plan.decimalComma = choice.decimalComma;
  const bool comma = plan.decimalComma;
  std::vector<HeadLine> lines;
  lines.reserve(head.size());
  for (const std::string& line : head) {
    lines.push_back(cutLine(line, plan.delimiter, comma));
  }
  if (plan.delimiter == ',') {
    const std::size_t quoted = decimalCommaLine(head, lines, nullptr, 0, 0);
    if (quoted != 0) {
      return Result<TextPlan>::failure(std::string(name) + ":" + decimalCommaRefusal(quoted));
    }
  }
  if (!hasRowOfNumbers(head, lines)) {
    return Result<TextPlan>::failure(
        failAt(name, "not a capture: no rows of numbers in the first 64 KiB"));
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
  for (const std::vector<std::size_t>& pattern : patterns) {
    const std::ptrdiff_t votes = std::count(patterns.begin(), patterns.end(), pattern);
    if (votes > bestVotes || (votes == bestVotes && pattern.size() > columns.size())) {
      columns = pattern;
      bestVotes = votes;
    }
  }
  std::size_t end = last;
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
  const std::string wide = wideRowRefusal(head, lines, start, end, plan.delimiter);
  if (!wide.empty()) {
    return Result<TextPlan>::failure(std::string(name) + ":" + wide);
  }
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
  if (k > 0 && !lines[k - 1].comment && lines[k - 1].cells.size() == 1 && columns.size() >= 2 &&
      !lines[k - 1].numericAt(0)) {
    marker = true;
    markerText.assign(lines[k - 1].cells.front());
    --k;
    skipBlank();
  }
  const HeadLine* unitsLine = nullptr;
  if (k > 0 && !lines[k - 1].comment) {
    const HeadLine& candidate = lines[k - 1];
    bool anyUnit = false;
    bool allUnits = true;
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
    const bool timeFirst = !candidate.numericAt(columns.front()) &&
                           (isTimeName(lowerAscii(first.name)) || secondsPerUnit(first.unit) > 0.0);
    if (unitsLine != nullptr || (anyName && !anyNumber) || timeFirst) {
      namesLine = &candidate;
      --k;
    }
  }
  if (plan.delimiter == ',') {
    const std::size_t split = decimalCommaLine(head, lines, namesLine, start, end);
    if (split != 0) {
      return Result<TextPlan>::failure(std::string(name) + ":" + decimalCommaRefusal(split));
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
  const bool preamble = !plan.metadata.empty();
  if (marker) {
    plan.metadata.emplace_back(std::move(markerText), std::string());
  }
  // Header cells that share rows with the data (left of the first numeric column).
  bool besideData = false;
  if (firstColumn > 0) {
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
    for (std::size_t c = columns.back() + 1; c < namesLine->cells.size(); ++c) {
      const std::string lower = lowerAscii(namesLine->cells[c]);
      startAt = lower == "start" ? c : startAt;
      incrementAt = lower == "increment" ? c : incrementAt;
    }
    if (startAt != 0 && incrementAt != 0 && cellIsNumber(unitsLine->cell(startAt), start0, comma) &&
        cellIsNumber(unitsLine->cell(incrementAt), increment, comma) && std::isfinite(start0) &&
        std::isfinite(increment) && increment > 0.0) {
      startIncrement = true;
      plan.metadata.emplace_back(namesLine->cells[startAt], unitsLine->cell(startAt));
      plan.metadata.emplace_back(namesLine->cells[incrementAt], unitsLine->cell(incrementAt));
    }
  }

  for (const auto& [key, value] : plan.metadata) {
    const double interval = statedIntervalOf(key, value, comma);
    if (interval > 0.0 && std::isfinite(interval)) {
      plan.statedInterval = interval;
      plan.statedKey = key;
      break;
    }
  }

  // What each numeric column holds.
  const std::size_t width = columns.back() + 1;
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
    units[c] = std::string(unitCell.empty() ? headers[c].unit : unwrapUnit(unitCell));
  }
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
        rising = cellIsNumber(lines[i].cell(firstColumn), value, comma) && value > previous;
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
      channel.name = "CH" + std::to_string(plan.channels.size() + 1);
    }
    channel.unit = unitSymbol(units[c]);
    plan.channels.push_back(std::move(channel));
  }
  if (plan.channels.empty()) {
    return Result<TextPlan>::failure(
        failAt(name, "no channel columns (expected numbers beside the time column)"));
  }
  if (plan.channels.size() > kMaxChannels) {
    return Result<TextPlan>::failure(
        failAt(name, std::to_string(plan.channels.size()) + " channels: more than the " +
                         std::to_string(kMaxChannels) + " a capture may have"));
  }
  if (namesLine == nullptr && source != nullptr && plan.channels.size() == 1 && !source->empty()) {
    plan.channels.front().name = *source;
  }
  for (std::size_t n = 0; n < plan.channels.size(); ++n) {
    Channel& channel = plan.channels[n];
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
