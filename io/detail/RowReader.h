// The rows of a delimited text's data part into the channels of a capture: each line on its
// own (read), or runs of plain rows straight from the source's buffer (readPlainRows).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "detail/TextLayout.h"
#include "detail/TimeSteps.h"
#include "io/Capture.h"

namespace scopedsp::io_detail {

class RowReader {
public:
  // Reads the rows plan describes into capture's channels (named, without samples), with room
  // reserved for rowBound rows; failures name the text name. May throw std::bad_alloc here and
  // in every member below that adds samples.
  RowReader(const TextPlan& plan, Capture& capture, std::string_view name, std::int64_t rowBound);

  // Reads one line of the data part (without its line end); false with failure() set when it
  // is not a row. collectPreamble: the header cells beside the data in the first columns become
  // metadata.
  bool read(std::string_view line, std::int64_t lineNumber, bool collectPreamble);

  // Reads the rows at the front of [first, end), whole lines of which the last ends with "\n",
  // as long as they are plain: each cell what its role wants (a number the short exact path
  // takes, or nothing), with blanks at most around it, and "\n" or "\r\n" after the last cell
  // or after empty cells and blanks. A plain row gets the values, steps and counts read() gives
  // it, from one pass over its bytes that finds the cells and the line end together; a row that
  // is not plain (inf or nan, a long or odd number, text, a missing cell, a blank line) is left
  // to read(), which reads it or says why it is no row. Gives where the first line that is not
  // plain starts (end when all are); lines gets the rows read.
  const char* readPlainRows(const char* first, const char* end, std::int64_t& lines);

  // True after read() gave false on a fault a row cut short explains: fewer cells than the
  // columns, or a last cell that reaches the line end and holds only bytes a number may start
  // with. The reader leaves such a last line of a text without its line end out, with a warning.
  bool cutOff() const noexcept { return cutOff_; }

  // For a reader of one piece of the rows, read on a thread of its own: the time stamps of the
  // plain rows are kept, one per row, for the reader of the whole text to take in order
  // (appendRows), instead of going into steps(). Call before reading.
  void keepTimes();
  // True when readPlainRows would read rows now (no blank line before, no decimal commas): the
  // rows of a piece read on its own may then be appended as if read here.
  bool takesPlainRows() const noexcept { return blankLine_ == 0 && !plan_.decimalComma; }
  // Makes this reader (of the same plan as whole, constructed with no room) read its rows into
  // whole's channels, from row firstRow on, for at most rows rows: readPlainRows stops when they
  // are full. whole must make no room meanwhile.
  void writeInto(const RowReader& whole, std::int64_t firstRow, std::int64_t rows);
  // Takes the rows pieces wrote into this reader's channels (writeInto, one after the other
  // from row rows()) as read here: their count, and their time stamps into steps() in order.
  void adoptRows(const std::vector<const RowReader*>& pieces);
  // Asks the system for the pages of the room the channels have reserved for the rows
  // [fromRow, toRow) (those within the reservation), so that making room for them later only
  // writes them: a hint that changes no sample, and several threads may ask for several ranges
  // at once.
  void prefault(std::int64_t fromRow, std::int64_t toRow) const noexcept;
  // Room for at least rows rows (a resize of the channels, done ahead of the rows).
  void makeRoom(std::int64_t rows) {
    if (rows > capacity_) {
      resize(rows);
    }
  }

  // Cuts the channels to the rows read.
  void finish();

  std::int64_t rows() const noexcept { return rows_; }
  // The channel cells that are inf or nan, and the line of the first of them (0: none).
  std::int64_t nonFinite() const noexcept { return nonFinite_; }
  std::int64_t firstNonFiniteLine() const noexcept { return firstNonFiniteLine_; }
  // The steps of the time column, in seconds (no stamps without one).
  TimeSteps& steps() noexcept { return steps_; }
  // "<name>:<line>[:<column>]: <what was expected>" after read() gave false.
  const std::string& failure() const noexcept { return failure_; }

private:
  // Rows the channels are lengthened by at a time: the memory touched runs at most this far
  // ahead of the rows read.
  static constexpr std::int64_t kRowsPerStep = 65536;

  // The layouts readPlainRows has a loop of its own for: a time column, an index checked and
  // not kept, or a channel first, then channels, then empty cells; any other order of roles.
  enum class RowShape : std::uint8_t { timeFirst, numberFirst, channelFirst, general };

  template <RowShape kShape>
  const char* plainRowsOfShape(const char* row, const char* end, std::int64_t& lines);
  const char* plainRowsOfAnyShape(const char* row, const char* end, std::int64_t& lines);

  // One line read() reads, at row index at, and what its cells add to the counts and the time
  // steps, kept until the line is known to be a row.
  struct RowScan {
    std::string_view line;
    std::int64_t lineNumber = 0;
    std::size_t at = 0;
    std::int64_t nonFinite = 0;
    double seconds = 0.0;
  };
  // The cells of scan's line, each what its role wants, and nothing but blanks and delimiters
  // after the last; false with failure() set otherwise.
  bool readCells(RowScan& scan, bool collectPreamble);
  // The empty or preamble cell at p: gives its end (its delimiter or the line end), or nullptr
  // with failure() set for text where an empty cell belongs. collectPreamble: the line's header
  // cells become metadata when the cell holds text.
  const char* skipTextCell(const RowScan& scan, const char* p, CellRole role, bool collectPreamble);
  // The number cell of the column at cellStart, stored by its role: gives its end (blanks after
  // it skipped), or nullptr with failure() set for no number or a time that is not finite.
  const char* readNumberCell(RowScan& scan, const char* cellStart, std::size_t column);
  const char* skipBlanks(const char* p, const char* end) const noexcept;
  std::string_view cellText(const char* from, const char* end) const;
  // The cell that starts at from, a byte of line (the text read), as the file gives it.
  std::string_view shownCell(std::string_view line, const char* from) const;
  bool badNumber(std::string_view line, std::int64_t lineNumber, const char* cellStart);
  void preambleCells(std::string_view line);
  void resize(std::int64_t rows);
  // The time stamp of the row at index at: kept (keepTimes) or taken into the steps.
  void addTime(std::size_t at, double seconds) {
    if (keepTimes_) {
      times_[at] = seconds;
    } else {
      steps_.add(seconds);
    }
  }
  bool fail(std::int64_t lineNumber, std::ptrdiff_t column, const std::string& what);

  const TextPlan& plan_;
  Capture& capture_;
  std::string_view name_;
  const std::vector<CellRole>& roles_;
  bool skipTabs_;
  RowShape shape_ = RowShape::general;
  // For the shapes with numbers first: the leading numeric columns, and the empty cells the
  // roles have after them (each needs its delimiter).
  std::size_t numberColumns_ = 0;
  std::size_t emptyColumns_ = 0;
  // The samples of the channel each column feeds (null for the other columns), and the rows
  // the channels have room for.
  std::vector<double*> columns_;
  std::int64_t capacity_ = 0;
  // The rows go into another reader's channels (writeInto): no room is ever made here.
  bool external_ = false;
  TimeSteps steps_;
  bool keepTimes_ = false;
  std::vector<double> times_;
  std::int64_t rows_ = 0;
  std::int64_t nonFinite_ = 0;
  std::int64_t firstNonFiniteLine_ = 0;
  std::int64_t blankLine_ = 0;
  // The line as the file gives it (read() may read its decimal commas made points, pointed_).
  std::string_view shown_;
  std::string pointed_;
  bool cutOff_ = false;
  std::string failure_;
};

}  // namespace scopedsp::io_detail
