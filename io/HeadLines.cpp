#include "detail/HeadLines.h"

#include <algorithm>
#include <array>

#include "detail/TextFields.h"
#include "detail/TextLayout.h"

namespace scopedsp::io_detail {

namespace {

// Lines from the end of the head that choose the delimiter.
constexpr std::size_t kDelimiterVoteLines = 16;
constexpr std::array<char, 3> kDelimiters = {',', ';', '\t'};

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
  std::size_t delimited = 0;   // lines that hold the delimiter between other bytes
};

// The score of the lines head[0, end).
DelimiterScore scoreDelimiter(const std::vector<std::string>& head, std::size_t end, char delimiter,
                              bool decimalComma) {
  DelimiterScore score;
  std::size_t voted = 0;
  for (std::size_t i = end; i-- > 0 && voted < kDelimiterVoteLines;) {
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
    // Between other bytes: leading and trailing tabs delimit nothing.
    score.delimited += trimCell(head[i]).find(delimiter) != std::string_view::npos ? 1 : 0;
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
// holds two numbers either way, but cut at the commas it leaves the text "5;1"), or as many
// numbers and text cells while every line holds the delimiter ("x<TAB>1,5" is a label and 1.5,
// not the text "x<TAB>1" and 5); one row with a comma among semicolon rows is a fault of that
// row.
DelimiterChoice chooseDelimiter(const std::vector<std::string>& head, std::size_t end) {
  DelimiterChoice best;
  DelimiterScore bestScore;
  for (const char delimiter : kDelimiters) {
    const DelimiterScore score = scoreDelimiter(head, end, delimiter, false);
    if (score.numbers > bestScore.numbers) {
      best.delimiter = delimiter;
      bestScore = score;
    }
  }
  for (const char delimiter : {';', '\t'}) {
    const DelimiterScore score = scoreDelimiter(head, end, delimiter, true);
    if (score.commaLines > 0 && 2 * score.commaLines >= score.lines &&
        (score.numbers > bestScore.numbers ||
         (score.numbers == bestScore.numbers &&
          (score.texts < bestScore.texts ||
           (score.texts == bestScore.texts && score.delimited == score.lines))))) {
      best = {delimiter, true};
      bestScore = score;
    }
  }
  return best;
}

// The choice of the lines above a last line that may be cut, when they hold a number; else of
// every line.
DelimiterChoice chooseHeadDelimiter(const std::vector<std::string>& head, bool lastLineCut) {
  if (lastLineCut && head.size() > 1) {
    for (const char delimiter : kDelimiters) {
      if (scoreDelimiter(head, head.size() - 1, delimiter, false).numbers > 0) {
        return chooseDelimiter(head, head.size() - 1);
      }
    }
  }
  return chooseDelimiter(head, head.size());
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

}  // namespace

bool isCommentLine(std::string_view line, char delimiter) noexcept {
  return !line.empty() && (line.front() == '#' || (line.front() == ';' && delimiter != ';'));
}

HeadLines cutHead(const std::vector<std::string>& head, bool lastLineCut) {
  HeadLines cut;
  const DelimiterChoice choice = chooseHeadDelimiter(head, lastLineCut);
  cut.delimiter = choice.delimiter;
  cut.decimalComma = choice.decimalComma;
  cut.lines.reserve(head.size());
  for (const std::string& line : head) {
    cut.lines.push_back(cutLine(line, cut.delimiter, cut.decimalComma));
  }
  return cut;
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

}  // namespace scopedsp::io_detail
