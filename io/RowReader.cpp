#include "detail/RowReader.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "detail/NumberText.h"
#include "detail/TextFields.h"

namespace scopedsp::io_detail {

namespace {

constexpr std::size_t kQuotedCellBytes = 40;
// Rows the channels are lengthened by at a time: the memory touched runs at most this far ahead
// of the rows read.
constexpr std::int64_t kRowsPerStep = 65536;

// A cell's text for a message: at most 40 bytes, control bytes and quotes made harmless.
std::string quoted(std::string_view cell) {
  std::string text = "\"";
  for (const char c : cell.substr(0, kQuotedCellBytes)) {
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else {
      text += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    }
  }
  if (cell.size() > kQuotedCellBytes) {
    text += "...";
  }
  return text + "\"";
}

bool isBlankRow(std::string_view line, char delimiter) noexcept {
  return std::all_of(line.begin(), line.end(),
                     [delimiter](char c) { return c == delimiter || c == ' ' || c == '\t'; });
}

// The first byte from p on that is no blank of a cell (a space, or a tab unless tabs delimit);
// the line end stops it.
inline const char* skipPlainBlanks(const char* p, bool skipTabs) noexcept {
  while (*p == ' ' || (skipTabs && *p == '\t')) {
    ++p;
  }
  return p;
}

// The number at p, spaces before it skipped, up to the line end the row is known to reach;
// nullptr when the short exact path does not take it. A space is looked for only when the
// number is not found at once: a row with tabs before its numbers is left to read().
inline const char* plainNumber(const char* p, bool skipTabs, double& value) noexcept {
  const char* q = parseShortNumber<TextEnd::terminated>(p, nullptr, value);
  if (q == nullptr && *p == ' ') {
    q = parseShortNumber<TextEnd::terminated>(skipPlainBlanks(p, skipTabs), nullptr, value);
  }
  return q;
}

// True when the cell that ends at q (blanks after its number skipped, q moved past them) ends
// at a delimiter.
inline bool atDelimiter(const char*& q, char delimiter, bool skipTabs) noexcept {
  if (*q == delimiter) {
    return true;
  }
  q = skipPlainBlanks(q, skipTabs);
  return *q == delimiter;
}

// The end of a plain row from q on, just past its numbers: blanks, the empty cells
// the roles still have (emptyCells, each after its delimiter, blanks at most), any further
// delimiters and blanks, then "\n" or "\r\n". Gives the start of the next line, or nullptr
// when the rest is not that.
inline const char* plainRowEnd(const char* q, char delimiter, bool skipTabs,
                               std::size_t emptyCells) noexcept {
  for (std::size_t c = 0; c < emptyCells; ++c) {
    if (!atDelimiter(q, delimiter, skipTabs)) {
      return nullptr;
    }
    q = skipPlainBlanks(q + 1, skipTabs);
  }
  while (*q == delimiter) {
    ++q;
  }
  if (*q == '\n') {
    return q + 1;
  }
  while (*q == delimiter || *q == ' ' || *q == '\t') {
    ++q;
  }
  q += *q == '\r' ? 1 : 0;
  return *q == '\n' ? q + 1 : nullptr;
}

}  // namespace

RowReader::RowReader(const TextPlan& plan, Capture& capture, std::string_view name,
                     std::int64_t rowBound)
    : plan_(plan),
      capture_(capture),
      name_(name),
      roles_(plan.roles),
      skipTabs_(plan.delimiter != '\t'),
      columns_(plan.roles.size(), nullptr) {
  // The shape: a number first, channels after it, then only empty or preamble cells.
  std::size_t numbers = std::min<std::size_t>(1, roles_.size());
  while (numbers < roles_.size() && roles_[numbers] == CellRole::channel) {
    ++numbers;
  }
  const bool emptyAfter = std::all_of(
      roles_.begin() + static_cast<std::ptrdiff_t>(numbers), roles_.end(),
      [](CellRole role) { return role == CellRole::empty || role == CellRole::preamble; });
  if (numbers > 0 && emptyAfter) {
    numberColumns_ = numbers;
    emptyColumns_ = roles_.size() - numbers;
    shape_ = roles_.front() == CellRole::time      ? RowShape::timeFirst
             : roles_.front() == CellRole::number  ? RowShape::numberFirst
             : roles_.front() == CellRole::channel ? RowShape::channelFirst
                                                   : RowShape::general;
  }
  for (Channel& channel : capture_.channels) {
    channel.samples.reserve(static_cast<std::size_t>(rowBound));
  }
  resize(std::min<std::int64_t>(rowBound, kRowsPerStep));
}

void RowReader::finish() {
  for (Channel& channel : capture_.channels) {
    channel.samples.resize(static_cast<std::size_t>(rows_));
  }
}

bool RowReader::read(std::string_view line, std::int64_t lineNumber, bool collectPreamble) {
  cutOff_ = false;
  shown_ = line;
  if (plan_.decimalComma) {
    commasToPoints(line, pointed_);
    line = pointed_;
  }
  // A row starts with a number far more often than with a blank or a delimiter: only such a
  // line is scanned whole for being blank.
  const char first = line.empty() ? ' ' : line.front();
  if ((first == ' ' || first == '\t' || first == plan_.delimiter) &&
      isBlankRow(line, plan_.delimiter)) {
    if (blankLine_ == 0) {
      blankLine_ = lineNumber;
    }
    return true;
  }
  if (blankLine_ != 0) {
    return fail(blankLine_, 0,
                "empty line inside the data (expected a row of numbers, as on line " +
                    std::to_string(lineNumber) + ")");
  }
  if (rows_ == capacity_) {
    resize(capacity_ + kRowsPerStep);
  }
  const auto at = static_cast<std::size_t>(rows_);
  const char delimiter = plan_.delimiter;
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const char* p = begin;
  const std::size_t width = roles_.size();
  // What the row adds to the counts and the time steps, kept until it is known to be a row.
  std::int64_t nonFinite = 0;
  double seconds = 0.0;
  for (std::size_t column = 0; column < width; ++column) {
    const CellRole role = roles_[column];
    const char* const cellStart = p;
    if (role == CellRole::empty || role == CellRole::preamble) {
      const void* found = std::memchr(p, delimiter, static_cast<std::size_t>(end - p));
      const char* cellEnd = found != nullptr ? static_cast<const char*>(found) : end;
      const std::string_view cell =
          trimCell(std::string_view(p, static_cast<std::size_t>(cellEnd - p)));
      if (!cell.empty() && role == CellRole::empty) {
        return fail(lineNumber, cellStart - begin + 1,
                    "expected an empty cell between the numbers, found " +
                        quoted(shownCell(line, cellStart)));
      }
      if (!cell.empty() && collectPreamble && column == 0) {
        preambleCells(shown_);
      }
      p = cellEnd;
    } else {
      // Most cells are the bare number: blanks are looked for only past a byte that may be
      // one (the delimiter, never a blank skipped here, ends the number most often).
      if (p != end && static_cast<unsigned char>(*p) <= ' ') {
        p = skipBlanks(p, end);
      }
      double value = 0.0;
      const char* q = parseNumber(p, end, value);
      if (q != nullptr && q != end && *q != delimiter) {
        q = skipBlanks(q, end);
      }
      if (q == nullptr || (q != end && *q != delimiter)) {
        return badNumber(line, lineNumber, cellStart);
      }
      if (role == CellRole::channel) {
        nonFinite += std::isfinite(value) ? 0 : 1;
        columns_[column][at] = value;
      } else if (role == CellRole::time) {
        seconds = plan_.timeOffset + plan_.timeScale * value;
        if (!std::isfinite(seconds)) {
          return fail(lineNumber, cellStart - begin + 1,
                      "expected a finite time, found " + quoted(shownCell(line, cellStart)));
        }
      }
      p = q;
    }
    if (column + 1 < width) {
      if (p == end) {
        cutOff_ = true;
        return fail(
            lineNumber, 0,
            "expected " + std::to_string(width) + " columns, found " + std::to_string(column + 1));
      }
      ++p;
    }
  }
  for (const char* rest = p; rest != end; ++rest) {
    if (*rest != delimiter && *rest != ' ' && *rest != '\t') {
      return fail(lineNumber, rest - begin + 1,
                  "expected " + std::to_string(width) +
                      " columns, found more: " + quoted(shownCell(line, rest)));
    }
  }
  if (nonFinite > 0) {
    firstNonFiniteLine_ = nonFinite_ == 0 ? lineNumber : firstNonFiniteLine_;
    nonFinite_ += nonFinite;
  }
  if (plan_.hasTime) {
    addTime(at, seconds);
  }
  ++rows_;
  return true;
}

const char* RowReader::readPlainRows(const char* first, const char* end, std::int64_t& lines) {
  lines = 0;
  // After a blank line only read() may say what follows; decimal commas are read by read().
  if (blankLine_ != 0 || plan_.decimalComma) {
    return first;
  }
  switch (shape_) {
    case RowShape::timeFirst:
      return plainRowsOfShape<RowShape::timeFirst>(first, end, lines);
    case RowShape::numberFirst:
      return plainRowsOfShape<RowShape::numberFirst>(first, end, lines);
    case RowShape::channelFirst:
      return plainRowsOfShape<RowShape::channelFirst>(first, end, lines);
    case RowShape::general:
      break;
  }
  return plainRowsOfAnyShape(first, end, lines);
}

// Every scan in the plain-row loops stops at the "\n" that ends the row, so none needs a bound
// and none runs past end. The samples of a row are stored before it is known to be plain: a
// row that is not is read again by read(), which stores its own.
template <RowReader::RowShape kShape>
const char* RowReader::plainRowsOfShape(const char* row, const char* const end,
                                        std::int64_t& lines) {
  const char delimiter = plan_.delimiter;
  const bool skipTabs = skipTabs_;
  const std::size_t numbers = numberColumns_;
  const std::size_t emptyCells = emptyColumns_;
  const double timeScale = plan_.timeScale;
  const double timeOffset = plan_.timeOffset;
  double* const* const columns = columns_.data();
  // The row count and the room in locals, which stay in registers while the rows are read.
  const std::int64_t first = rows_;
  std::int64_t rows = first;
  std::int64_t capacity = capacity_;
  while (row != end) {
    if (rows == capacity) {
      if (external_) {
        break;
      }
      resize(capacity + kRowsPerStep);
      capacity = capacity_;
    }
    const auto at = static_cast<std::size_t>(rows);
    double value = 0.0;
    const char* q = plainNumber(row, skipTabs, value);
    if (q == nullptr) {
      break;
    }
    double seconds = 0.0;
    if constexpr (kShape == RowShape::timeFirst) {
      seconds = timeOffset + timeScale * value;
      if (!std::isfinite(seconds)) {
        break;
      }
    } else if constexpr (kShape == RowShape::channelFirst) {
      columns[0][at] = value;
    }
    std::size_t column = 1;
    for (; column < numbers; ++column) {
      if (!atDelimiter(q, delimiter, skipTabs)) {
        break;
      }
      q = plainNumber(q + 1, skipTabs, value);
      if (q == nullptr) {
        break;
      }
      columns[column][at] = value;
    }
    if (column < numbers) {
      break;
    }
    const char* const next = plainRowEnd(q, delimiter, skipTabs, emptyCells);
    if (next == nullptr) {
      break;
    }
    if constexpr (kShape == RowShape::timeFirst) {
      addTime(at, seconds);
    }
    ++rows;
    row = next;
  }
  rows_ = rows;
  lines = rows - first;
  return row;
}

const char* RowReader::plainRowsOfAnyShape(const char* row, const char* const end,
                                           std::int64_t& lines) {
  const char delimiter = plan_.delimiter;
  const bool skipTabs = skipTabs_;
  const std::size_t width = roles_.size();
  const CellRole* const roles = roles_.data();
  double* const* const columns = columns_.data();
  std::int64_t read = 0;
  while (row != end) {
    if (rows_ == capacity_) {
      if (external_) {
        break;
      }
      resize(capacity_ + kRowsPerStep);
    }
    const auto at = static_cast<std::size_t>(rows_);
    const char* q = row;
    double seconds = 0.0;
    bool plain = true;
    for (std::size_t column = 0; column < width && plain; ++column) {
      const CellRole role = roles[column];
      if (role == CellRole::empty || role == CellRole::preamble) {
        q = skipPlainBlanks(q, skipTabs);
      } else {
        double value = 0.0;
        q = plainNumber(q, skipTabs, value);
        if (q == nullptr) {
          plain = false;
          break;
        }
        if (role == CellRole::channel) {
          columns[column][at] = value;
        } else if (role == CellRole::time) {
          seconds = plan_.timeOffset + plan_.timeScale * value;
          plain = std::isfinite(seconds);
        }
      }
      // Each cell but the last ends at its delimiter; an empty one has only blanks before it.
      if (column + 1 < width) {
        plain = plain && atDelimiter(q, delimiter, skipTabs);
        ++q;
      }
    }
    const char* const next = plain ? plainRowEnd(q, delimiter, skipTabs, 0) : nullptr;
    if (next == nullptr) {
      break;
    }
    if (plan_.hasTime) {
      addTime(at, seconds);
    }
    ++rows_;
    ++read;
    row = next;
  }
  lines = read;
  return row;
}

// The first byte from p on that is no blank of a cell (a space, or a tab unless tabs delimit).
const char* RowReader::skipBlanks(const char* p, const char* end) const noexcept {
  while (p != end && (*p == ' ' || (skipTabs_ && *p == '\t'))) {
    ++p;
  }
  return p;
}

std::string_view RowReader::cellText(const char* from, const char* end) const {
  const void* found = std::memchr(from, plan_.delimiter, static_cast<std::size_t>(end - from));
  const char* cellEnd = found != nullptr ? static_cast<const char*>(found) : end;
  return trimCell(std::string_view(from, static_cast<std::size_t>(cellEnd - from)));
}

std::string_view RowReader::shownCell(std::string_view line, const char* from) const {
  const char* const shown = shown_.data() + (from - line.data());
  return cellText(shown, shown_.data() + shown_.size());
}

bool RowReader::badNumber(std::string_view line, std::int64_t lineNumber, const char* cellStart) {
  const std::string_view cell = shownCell(line, cellStart);
  // A cell that reaches the line end and starts a number: what a row cut inside its last
  // number looks like ("1,2.5e", "1,-", "1,").
  const std::string_view rest(cellStart,
                              static_cast<std::size_t>(line.data() + line.size() - cellStart));
  cutOff_ = rest.find(plan_.delimiter) == std::string_view::npos && isNumberPrefix(rest);
  const std::string what = cell.empty() ? "expected a number, found an empty cell"
                                        : "expected a number, found " + quoted(cell);
  return fail(lineNumber, cellStart - line.data() + 1, what);
}

void RowReader::preambleCells(std::string_view line) {
  std::vector<std::string_view> cells = splitCells(line, plan_.delimiter);
  std::size_t firstData = 0;
  while (firstData < roles_.size() && roles_[firstData] == CellRole::preamble) {
    ++firstData;
  }
  cells.resize(std::min(cells.size(), firstData));
  while (!cells.empty() && cells.back().empty()) {
    cells.pop_back();
  }
  if (cells.empty()) {
    return;
  }
  std::string value;
  for (std::size_t c = 1; c < cells.size(); ++c) {
    value += c > 1 ? std::string(1, plan_.delimiter) : std::string();
    value.append(cells[c]);
  }
  capture_.metadata.emplace_back(std::string(cells.front()), std::move(value));
}

void RowReader::keepTimes() {
  keepTimes_ = true;
  if (plan_.hasTime) {
    times_.resize(static_cast<std::size_t>(capacity_));
  }
}

void RowReader::writeInto(const RowReader& whole, std::int64_t firstRow, std::int64_t rows) {
  for (std::size_t column = 0; column < columns_.size(); ++column) {
    columns_[column] = whole.columns_[column] != nullptr
                           ? whole.columns_[column] + static_cast<std::size_t>(firstRow)
                           : nullptr;
  }
  capacity_ = rows;
  external_ = true;
  if (keepTimes_ && plan_.hasTime) {
    times_.resize(static_cast<std::size_t>(rows));
  }
}

void RowReader::prefault(std::int64_t fromRow, std::int64_t toRow) const noexcept {
#ifdef MADV_POPULATE_WRITE
  constexpr std::uintptr_t kPage = 4096;
  for (const Channel& channel : capture_.channels) {
    const auto capacity = static_cast<std::int64_t>(channel.samples.capacity());
    const std::int64_t to = std::min(toRow, capacity);
    if (fromRow >= to) {
      continue;
    }
    // The whole pages of the rows' bytes, found by their addresses' offsets within a page.
    auto* const bytes = reinterpret_cast<char*>(
        const_cast<double*>(channel.samples.data() + static_cast<std::size_t>(fromRow)));
    const auto first = reinterpret_cast<std::uintptr_t>(bytes);
    const auto last = first + static_cast<std::uintptr_t>(to - fromRow) * sizeof(double);
    const std::uintptr_t begin = (first + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = last & ~(kPage - 1);
    if (begin < end) {
      // A kernel without it refuses: then the pages come when they are first written.
      ::madvise(bytes + (begin - first), end - begin, MADV_POPULATE_WRITE);
    }
  }
#else
  (void)fromRow;
  (void)toRow;
#endif
}

void RowReader::adoptRows(const std::vector<const RowReader*>& pieces) {
  std::vector<std::pair<const double*, std::size_t>> runs;
  for (const RowReader* piece : pieces) {
    runs.emplace_back(piece->times_.data(), static_cast<std::size_t>(piece->rows_));
    rows_ += piece->rows_;
  }
  if (plan_.hasTime) {
    steps_.addRuns(runs);
  }
}

// Room for rows samples in every channel. Within the reserved room this moves nothing; past it
// the channels are moved once to a larger block.
void RowReader::resize(std::int64_t rows) {
  for (Channel& channel : capture_.channels) {
    channel.samples.resize(static_cast<std::size_t>(rows));
  }
  for (std::size_t column = 0; column < columns_.size(); ++column) {
    if (plan_.channelOf[column] >= 0) {
      columns_[column] =
          capture_.channels[static_cast<std::size_t>(plan_.channelOf[column])].samples.data();
    }
  }
  if (keepTimes_ && plan_.hasTime) {
    times_.resize(static_cast<std::size_t>(rows));
  }
  capacity_ = rows;
}

bool RowReader::fail(std::int64_t lineNumber, std::ptrdiff_t column, const std::string& what) {
  failure_.assign(name_);
  failure_.append(1, ':').append(std::to_string(lineNumber));
  if (column > 0) {
    failure_.append(1, ':').append(std::to_string(column));
  }
  failure_.append(": ").append(what);
  return false;
}

}  // namespace scopedsp::io_detail
