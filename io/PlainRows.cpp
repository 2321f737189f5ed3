// RowReader's loops over runs of plain rows, read straight from the source's buffer: one loop
// per common row shape and one for any order of roles. A row that is not plain ends the run and
// is left to RowReader::read, which reads it or says why it is no row.
#include <cmath>
#include <cstdint>

#include "detail/NumberText.h"
#include "detail/RowReader.h"

namespace scopedsp::io_detail {

namespace {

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

}  // namespace scopedsp::io_detail
