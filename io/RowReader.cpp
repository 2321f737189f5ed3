/*
 * Turns text lines into rows of samples in a capture's channels, one read() call per line. The
 * constructor picks the row shape for the plain-row loops and makes room; readCells() then walks a
 * line by the column roles and stores each sample through columns_ at index rows_. A row counts
 * only once the whole of it has passed, when rows_ goes up; a failure leaves its reason in
 * failure_ and comes back as false. finish() has to follow the last row, since the channels are
 * longer than the rows read until then. For reading in pieces, writeInto() aims a reader at
 * another reader's channels, and adoptRows() later adds up the pieces' counts and times.
 */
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

// A cell's text for a message: at most 40 bytes, control bytes and quotes made harmless.
std::string quoted(std::string_view cell) {
  std::string text = "\"";
  for (const char c : cell.substr(0, kQuotedCellBytes)) {
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else {
      // The cast keeps bytes from 0x80 up, as in UTF-8 text, from being negative where char is
      // signed and so taken for control bytes.
      text += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    }
  }
  if (cell.size() > kQuotedCellBytes) {
    text += "...";
  }
  return text + "\"";
}

// An empty line is blank too, and so is one of delimiters alone, such as ";; ;".
bool isBlankRow(std::string_view line, char delimiter) noexcept {
  return std::all_of(line.begin(), line.end(),
                     [delimiter](char c) { return c == delimiter || c == ' ' || c == '\t'; });
}

}  // namespace

// Entries of columns_ start as nullptr, and resize() fills in only those of columns that have a
// channel.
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
  // The first cell was counted whatever its role is. With roles time, channel, channel, empty this
  // gives numbers = 3 and one empty column, hence timeFirst; a first cell that is itself empty or
  // preamble ends as general below.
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
  // The whole bound is reserved at once, so that later resize() calls within it leave the samples
  // where they are and pointers into them stay valid.
  for (Channel& channel : capture_.channels) {
    channel.samples.reserve(static_cast<std::size_t>(rowBound));
  }
  resize(std::min<std::int64_t>(rowBound, kRowsPerStep));
}

// Drops the unused room past the last row, with any samples a refused row left there.
void RowReader::finish() {
  for (Channel& channel : capture_.channels) {
    channel.samples.resize(static_cast<std::size_t>(rows_));
  }
}

// True means the line was stored or is blank; false means failure_ holds the reason. shown_ keeps
// the line as it was given, for messages and preamble text, while the numbers may be parsed from
// the copy in pointed_.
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
  RowScan scan{line, lineNumber, static_cast<std::size_t>(rows_)};
  if (!readCells(scan, collectPreamble)) {
    return false;
  }
  // Counted only after the whole row has passed, so a refused row adds nothing. The first line has
  // to be taken before nonFinite_ is raised, as zero marks that none was seen yet.
  if (scan.nonFinite > 0) {
    firstNonFiniteLine_ = nonFinite_ == 0 ? lineNumber : firstNonFiniteLine_;
    nonFinite_ += scan.nonFinite;
  }
  if (plan_.hasTime) {
    addTime(scan.at, scan.seconds);
  }
  ++rows_;
  return true;
}

// read()'s steps are inlined into it: as calls they made a row that only read() takes (long
// numbers, decimal commas) about a tenth slower to read.
[[gnu::always_inline]] inline bool RowReader::readCells(RowScan& scan, bool collectPreamble) {
  // After each cell p stands on the delimiter that ended it or on the line end, which the column
  // check and the scan for extra cells both rely on.
  const char* const end = scan.line.data() + scan.line.size();
  const char* p = scan.line.data();
  const std::size_t width = roles_.size();
  for (std::size_t column = 0; column < width; ++column) {
    const CellRole role = roles_[column];
    p = role == CellRole::empty || role == CellRole::preamble
            ? skipTextCell(scan, p, role, collectPreamble && column == 0)
            : readNumberCell(scan, p, column);
    if (p == nullptr) {
      return false;
    }
    // The last cell needs no delimiter after it. For three roles, "1,2" reaches the end after its
    // second cell and gives "expected 3 columns, found 2"; cutOff_ records that the row stopped
    // short.
    if (column + 1 < width) {
      if (p == end) {
        cutOff_ = true;
        return fail(
            scan.lineNumber, 0,
            "expected " + std::to_string(width) + " columns, found " + std::to_string(column + 1));
      }
      ++p;
    }
  }
  // Extra delimiters and blanks are accepted: for two roles "1,2,," passes, while "1,2,,x" fails
  // at column 6.
  for (const char* rest = p; rest != end; ++rest) {
    if (*rest != plan_.delimiter && *rest != ' ' && *rest != '\t') {
      return fail(scan.lineNumber, rest - scan.line.data() + 1,
                  "expected " + std::to_string(width) +
                      " columns, found more: " + quoted(shownCell(scan.line, rest)));
    }
  }
  return true;
}

// Gives the cell's end, or nullptr after a failure. Preamble cells may hold any text; cells with
// the role empty must be blank.
[[gnu::always_inline]] inline const char* RowReader::skipTextCell(const RowScan& scan,
                                                                  const char* p, CellRole role,
                                                                  bool collectPreamble) {
  const char* const end = scan.line.data() + scan.line.size();
  const void* found = std::memchr(p, plan_.delimiter, static_cast<std::size_t>(end - p));
  const char* cellEnd = found != nullptr ? static_cast<const char*>(found) : end;
  const std::string_view cell =
      trimCell(std::string_view(p, static_cast<std::size_t>(cellEnd - p)));
  if (!cell.empty() && role == CellRole::empty) {
    fail(scan.lineNumber, p - scan.line.data() + 1,
         "expected an empty cell between the numbers, found " + quoted(shownCell(scan.line, p)));
    return nullptr;
  }
  // readCells() asks for this at column 0 only, so a row adds at most one metadata entry. shown_
  // is passed so that decimal commas in the text stay commas.
  if (!cell.empty() && collectPreamble) {
    preambleCells(shown_);
  }
  return cellEnd;
}

[[gnu::always_inline]] inline const char* RowReader::readNumberCell(RowScan& scan,
                                                                    const char* const cellStart,
                                                                    std::size_t column) {
  const char* const end = scan.line.data() + scan.line.size();
  const char delimiter = plan_.delimiter;
  // Most cells are the bare number: blanks are looked for only past a byte that may be one (the
  // delimiter, never a blank skipped here, ends the number most often).
  const char* p = cellStart;
  if (p != end && static_cast<unsigned char>(*p) <= ' ') {
    p = skipBlanks(p, end);
  }
  double value = 0.0;
  const char* q = parseNumber(p, end, value);
  if (q != nullptr && q != end && *q != delimiter) {
    q = skipBlanks(q, end);
  }
  // A number followed by anything but blanks and a delimiter or the line end is refused, so
  // "12abc" is not read as 12.
  if (q == nullptr || (q != end && *q != delimiter)) {
    badNumber(scan.line, scan.lineNumber, cellStart);
    return nullptr;
  }
  // A cell whose role is neither channel nor time must still hold a number, but its value is
  // dropped. An infinite or nan sample is kept and counted, whereas such a time ends the reading.
  const CellRole role = roles_[column];
  if (role == CellRole::channel) {
    scan.nonFinite += std::isfinite(value) ? 0 : 1;
    columns_[column][scan.at] = value;
  } else if (role == CellRole::time) {
    // With offset 0.5 and scale 0.001, a cell of 200 gives 0.7 seconds. It waits in scan until
    // read() knows that the whole row is good.
    scan.seconds = plan_.timeOffset + plan_.timeScale * value;
    if (!std::isfinite(scan.seconds)) {
      fail(scan.lineNumber, cellStart - scan.line.data() + 1,
           "expected a finite time, found " + quoted(shownCell(scan.line, cellStart)));
      return nullptr;
    }
  }
  return q;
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

// Finds the same cell in the line as given by its byte offset, so the copy with points must be
// exactly as long as that line.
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
  // For "1,2.5e" the rest is "2.5e" and the flag is set; in "1,,2" a delimiter follows the empty
  // cell, so the row was not cut there.
  cutOff_ = rest.find(plan_.delimiter) == std::string_view::npos && isNumberPrefix(rest);
  const std::string what = cell.empty() ? "expected a number, found an empty cell"
                                        : "expected a number, found " + quoted(cell);
  return fail(lineNumber, cellStart - line.data() + 1, what);
}

// Only the leading preamble columns are used: the first cell becomes the name and the others,
// joined by the delimiter again, the value. With three such columns, "Rate,5,Hz,1,2" gives "Rate"
// and "5,Hz".
void RowReader::preambleCells(std::string_view line) {
  std::vector<std::string_view> cells = splitCells(line, plan_.delimiter);
  std::size_t firstData = 0;
  while (firstData < roles_.size() && roles_[firstData] == CellRole::preamble) {
    ++firstData;
  }
  cells.resize(std::min(cells.size(), firstData));
  // Without this the value would end in bare delimiters.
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

// Sizes times_ to the present room; resize() and writeInto() keep it in step later, so this may be
// called before or after either.
void RowReader::keepTimes() {
  keepTimes_ = true;
  if (plan_.hasTime) {
    times_.resize(static_cast<std::size_t>(capacity_));
  }
}

// Row 0 of this reader lands on row firstRow of whole, which must have the same columns and room
// for firstRow + rows rows. whole must not move its samples while these pointers are in use.
void RowReader::writeInto(const RowReader& whole, std::int64_t firstRow, std::int64_t rows) {
  for (std::size_t column = 0; column < columns_.size(); ++column) {
    columns_[column] = whole.columns_[column] != nullptr
                           ? whole.columns_[column] + static_cast<std::size_t>(firstRow)
                           : nullptr;
  }
  capacity_ = rows;
  // Makes the plain-row loops stop when the room is full instead of resizing, which would point
  // columns_ back at this reader's own channels.
  external_ = true;
  if (keepTimes_ && plan_.hasTime) {
    times_.resize(static_cast<std::size_t>(rows));
  }
}

// Asks the kernel to make the pages of these rows writable ahead of the first write. The limit is
// the capacity, not the size, as the rows may so far be only reserved.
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
    // The start is rounded up and the end down, since madvise needs a page-aligned start and pages
    // at the edges may hold other data. Bytes 5000 to 13000 (1000 rows) give 8192 to 12288, one
    // page.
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

// The samples are already in place through writeInto(), so only counts and times are taken over.
// The runs go in the order of pieces, which should be row order; with a time column each piece
// needs keepTimes() before it reads, or times_ would be empty here.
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
  // Taken anew each time because the vectors may have moved. A negative channelOf marks a column
  // without a channel, whose pointer stays as it is.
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

// Returns false so that callers can return its result directly. Columns count from 1, and 0 leaves
// the column out: "a.csv:12:5: ..." against "a.csv:12: ...".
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
