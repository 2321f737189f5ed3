#include "detail/HeadFacts.h"

#include <algorithm>

#include "detail/TextFields.h"
#include "detail/TimeBase.h"

namespace scopedsp::io_detail {

namespace {

// Lines from the end of the head whose numeric columns decide which columns hold the data.
constexpr std::size_t kColumnVoteLines = 4;

bool coversColumns(const HeadLine& line, const std::vector<std::size_t>& columns) {
  return !line.comment && std::all_of(columns.begin(), columns.end(),
                                      [&](std::size_t c) { return line.numericAt(c); });
}

// The numeric columns most of the last rows before line `last` share (the wider set on a tie),
// so one bad row at the end is reported as such rather than narrowing the data.
std::vector<std::size_t> votedColumns(const std::vector<HeadLine>& lines, std::size_t last) {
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
  return columns;
}

std::string failAt(std::string_view name, std::string_view what) {
  return std::string(name) + ": " + std::string(what);
}

// The data: the last run of rows that hold numbers in the same columns. Empty when there is
// none (reason says why).
bool findDataRun(const std::vector<HeadLine>& lines, HeadFacts& facts, std::string& reason) {
  std::size_t last = lines.size();
  while (last > 0 && lines[last - 1].blank()) {
    --last;
  }
  if (last == 0) {
    reason = "no numeric data (the file holds no rows)";
    return false;
  }
  const std::vector<std::size_t> columns = votedColumns(lines, last);
  std::size_t end = last;
  while (end > 0 && !coversColumns(lines[end - 1], columns)) {
    --end;
  }
  if (columns.empty() || end == 0) {
    reason =
        "no numeric data (expected rows of numbers after the header, found none in the first " +
        std::to_string(lines.size()) + " lines)";
    return false;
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
  facts.columns = columns;
  facts.start = start;
  facts.end = end;
  return true;
}

// A units line: a unit in some data column's cell and nothing else in them.
bool isUnitsLine(const HeadLine& candidate, const std::vector<std::size_t>& columns) {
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
  return anyUnit && allUnits;
}

// A units line whose units the reader need not know: a unit of time over the first data column,
// text over the others, under a line that names the time column ("time,CH1" over "s,furlong"),
// so that an unknown unit does not make the line of names a preamble.
bool isTimeUnitsLine(const HeadLine& candidate, const HeadLine* above,
                     const std::vector<std::size_t>& columns) {
  if (above == nullptr || above->comment || columns.size() < 2) {
    return false;
  }
  const bool anyNumber = std::any_of(columns.begin(), columns.end(), [&](std::size_t c) {
    return candidate.numericAt(c) || above->numericAt(c);
  });
  const std::string_view firstUnit = unwrapUnit(candidate.cell(columns.front()));
  const NameAndUnit firstName = splitNameAndUnit(above->cell(columns.front()));
  return !anyNumber && secondsPerUnit(firstUnit) > 0.0 && firstName.unit.empty() &&
         isTimeName(lowerAscii(firstName.name));
}

// A names line: a name over some data column and no number, or numbers naming channels
// ("x-axis,1,2,4") when a units line follows or the first cell names the time column.
bool isNamesLine(const HeadLine& candidate, const std::vector<std::size_t>& columns,
                 bool unitsFollow) {
  const bool anyName = std::any_of(columns.begin(), columns.end(),
                                   [&](std::size_t c) { return !candidate.cell(c).empty(); });
  const bool anyNumber = std::any_of(columns.begin(), columns.end(),
                                     [&](std::size_t c) { return candidate.numericAt(c); });
  const NameAndUnit first = splitNameAndUnit(candidate.cell(columns.front()));
  const bool timeFirst = !candidate.numericAt(columns.front()) &&
                         (isTimeName(lowerAscii(first.name)) || secondsPerUnit(first.unit) > 0.0);
  return unitsFollow || (anyName && !anyNumber) || timeFirst;
}

// The header above the data, from the bottom: blank lines, a marker line, a units line, the
// names line. Gives the line after the preamble (everything above these lines).
std::size_t findHeader(const std::vector<HeadLine>& lines, HeadFacts& facts,
                       std::string& markerText) {
  std::size_t k = facts.start;
  auto skipBlank = [&]() {
    while (k > 0 && lines[k - 1].blank()) {
      --k;
    }
  };
  skipBlank();
  if (k > 0 && !lines[k - 1].comment && lines[k - 1].cells.size() == 1 &&
      facts.columns.size() >= 2 && !lines[k - 1].numericAt(0)) {
    facts.marker = true;
    markerText.assign(lines[k - 1].cells.front());
    --k;
    skipBlank();
  }
  if (k > 0 && !lines[k - 1].comment &&
      (isUnitsLine(lines[k - 1], facts.columns) ||
       isTimeUnitsLine(lines[k - 1], k > 1 ? &lines[k - 2] : nullptr, facts.columns))) {
    facts.unitsLine = &lines[k - 1];
    --k;
    skipBlank();
  }
  // A marker line ends the preamble: nothing between it and the data names the columns.
  if (k > 0 && !lines[k - 1].comment && !facts.marker &&
      isNamesLine(lines[k - 1], facts.columns, facts.unitsLine != nullptr)) {
    facts.namesLine = &lines[k - 1];
    --k;
  }
  return k;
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

// The preamble lines [0, preambleEnd) as metadata, with the kinds of comment they are.
void gatherPreamble(const std::vector<std::string>& head, const std::vector<HeadLine>& lines,
                    std::size_t preambleEnd, char delimiter, HeadFacts& facts) {
  for (std::size_t i = 0; i < preambleEnd; ++i) {
    if (lines[i].blank() && !lines[i].comment) {
      continue;
    }
    facts.semicolonComments =
        facts.semicolonComments || (lines[i].comment && head[i].front() == ';');
    // "#key: value" and "#text" lines; "#1,..." is an instrument line that starts with '#'.
    const std::string_view text = head[i];
    facts.hashComments = facts.hashComments || (lines[i].comment && text.front() == '#' &&
                                                text.find(':') < text.find(delimiter));
    addPreambleLine(head[i], delimiter, facts.metadata);
  }
  facts.preamble = !facts.metadata.empty();
}

// Header cells that share rows with the data (left of the first numeric column).
void gatherBesideData(const std::vector<HeadLine>& lines, char delimiter, HeadFacts& facts) {
  const std::size_t firstColumn = facts.columns.front();
  if (firstColumn == 0) {
    return;
  }
  for (std::size_t i = facts.start; i < facts.end; ++i) {
    if (!lines[i].blank() && !lines[i].comment &&
        !joinCells(lines[i].cells, 0, firstColumn, delimiter).empty()) {
      facts.besideData = true;
      facts.metadata.emplace_back(lines[i].cell(0),
                                  joinCells(lines[i].cells, 1, firstColumn, delimiter));
    }
  }
}

}  // namespace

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

Result<HeadFacts> findHeadFacts(const std::vector<std::string>& head, const HeadLines& cut,
                                std::string_view name) {
  const std::vector<HeadLine>& lines = cut.lines;
  HeadFacts facts;
  std::string reason;
  if (!findDataRun(lines, facts, reason)) {
    return Result<HeadFacts>::failure(failAt(name, reason));
  }
  const std::string wide = wideRowRefusal(head, lines, facts.start, facts.end, cut.delimiter);
  if (!wide.empty()) {
    return Result<HeadFacts>::failure(std::string(name) + ":" + wide);
  }
  std::string markerText;
  const std::size_t preambleEnd = findHeader(lines, facts, markerText);
  if (cut.delimiter == ',') {
    const std::size_t split =
        decimalCommaLine(head, lines, facts.namesLine, facts.start, facts.end);
    if (split != 0) {
      return Result<HeadFacts>::failure(std::string(name) + ":" + decimalCommaRefusal(split));
    }
  }
  gatherPreamble(head, lines, preambleEnd, cut.delimiter, facts);
  if (facts.marker) {
    facts.metadata.emplace_back(std::move(markerText), std::string());
  }
  gatherBesideData(lines, cut.delimiter, facts);
  return facts;
}

}  // namespace scopedsp::io_detail
