// The head of a delimited text cut into cells once: the delimiter and decimal mark chosen from
// its last lines, which cells hold numbers, and the checks on the whole head that come before
// any layout (a row of numbers somewhere, no decimal comma in a comma-delimited file).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace scopedsp::io_detail {

// One head line cut into cells, with the columns that hold numbers.
struct HeadLine {
  std::vector<std::string_view> cells;
  std::vector<bool> numeric;
  // A "#..." line, or a ";..." line when ';' is not the delimiter: its cells are never numbers.
  bool comment = false;
  // More cells than a capture may have channels: the cells past the first kMaxCells are not cut.
  bool wide = false;
  bool blank() const { return cells.empty(); }
  bool numericAt(std::size_t column) const { return column < numeric.size() && numeric[column]; }
  std::string_view cell(std::size_t column) const {
    return column < cells.size() ? cells[column] : std::string_view();
  }
};

// The head's lines cut at the delimiter its last lines choose. The views point into the head.
struct HeadLines {
  char delimiter = ',';
  // The numbers use a comma as decimal mark (only with a semicolon or tab delimiter).
  bool decimalComma = false;
  std::vector<HeadLine> lines;
};

// The delimiter under which the last 16 non-blank, non-comment lines hold the most numbers (',',
// then ';', then tab on a tie), or ';' or tab with decimal commas where those read the lines
// better; then every line cut at it. lastLineCut: the head's last line is the text's last and
// has no line end (the text may have been cut inside it); it then votes only when the other
// lines hold no number, so that a cut row ("0,00" under rows of "0,001;1,25") cannot change
// how every other row is read.
HeadLines cutHead(const std::vector<std::string>& head, bool lastLineCut = false);

// True when the line starts a comment under delimiter: '#', or ';' when ';' does not delimit.
bool isCommentLine(std::string_view line, char delimiter) noexcept;

// True when some head line in the first 64 KiB is a row of numbers: a line (no comment) with a
// number in some cell and, from that cell on, only numbers and empty cells.
bool hasRowOfNumbers(const std::vector<std::string>& head, const std::vector<HeadLine>& lines);

// A data row of lines[start, end) with more cells than a capture may have channels, as
// "<line>: <cells> cells in a row: ..."; empty when there is none.
std::string wideRowRefusal(const std::vector<std::string>& head, const std::vector<HeadLine>& lines,
                           std::size_t start, std::size_t end, char delimiter);

// The line (1-based) of a comma-delimited head whose numbers carry a decimal comma, 0 when none
// does: a quoted number with a comma ("\"1,25\"") anywhere, or (with a names line) data rows
// lines[start, end) of twice as many cells as the names line names, each pair an integer and a
// fraction ("0,000001,1,25" under "Time,Volt").
std::size_t decimalCommaLine(const std::vector<std::string>& head,
                             const std::vector<HeadLine>& lines, const HeadLine* namesLine,
                             std::size_t start, std::size_t end);

// "<line>: numbers with a decimal comma in a comma-delimited file ...".
std::string decimalCommaRefusal(std::size_t line);

}  // namespace scopedsp::io_detail
