// Where the data of a text's head lies and what stands above and beside it, found once from the
// cut head lines: the numeric columns and the run of data rows, the marker, units and names
// lines above them, and the preamble's key/value pairs with the kinds of line it holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detail/HeadLines.h"
#include "result/Result.h"

namespace scopedsp::io_detail {

struct HeadFacts {
  // The columns every data row holds numbers in, ascending (never empty).
  std::vector<std::size_t> columns;
  // The data rows: head lines start .. end - 1 (blank lines among them are skipped).
  std::size_t start = 0;
  std::size_t end = 0;
  // The header lines above the data, each a line of the HeadLines the facts were found in, or
  // null: a units line ("Second,Volt"), a names line ("TIME,CH1"), and whether a marker line
  // ("Waveform Data") ends the preamble.
  const HeadLine* unitsLine = nullptr;
  const HeadLine* namesLine = nullptr;
  bool marker = false;
  // The kinds of line the preamble holds: ";key,value" comments, "#key: value" comments.
  bool semicolonComments = false;
  bool hashComments = false;
  // The preamble above the header gave a key/value pair.
  bool preamble = false;
  // Header cells share rows with the data, left of the first numeric column.
  bool besideData = false;
  // The preamble's pairs in file order, then the marker line's text (with an empty value), then
  // the header cells beside the data (the first cell the key, the others joined the value).
  std::vector<std::pair<std::string, std::string>> metadata;
};

// The facts of a head cut into lines (cut.lines are head's lines). Fails with "<name>: no
// numeric data (...)" when no run of rows shares numeric columns, "<name>:<line>: <n> cells in a
// row ..." for a data row wider than a capture, and "<name>:<line>: numbers with a decimal
// comma ..." for comma-delimited rows that split decimal commas. The line pointers point into
// cut.lines.
Result<HeadFacts> findHeadFacts(const std::vector<std::string>& head, const HeadLines& cut,
                                std::string_view name);

// The cells from .. to - 1 (trailing empty ones dropped) joined by the delimiter.
std::string joinCells(const std::vector<std::string_view>& cells, std::size_t from, std::size_t to,
                      char delimiter);

}  // namespace scopedsp::io_detail
