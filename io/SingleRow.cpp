/*
 * Reads a line that is one row of numbers as a capture with a single channel. The delimiter is
 * chosen from the line itself, and a line that does not start like such a row gives nullopt, which
 * is no failure. Past that point a bad cell or too large a need for memory is a failure with a
 * reason, except a last value cut off by the end of the file, which is left out with a warning.
 */
#include "detail/SingleRow.h"

#include <algorithm>
#include <cmath>

#include "detail/MemoryBudget.h"
#include "detail/NumberText.h"
#include "detail/TextFields.h"

namespace scopedsp::io_detail {

namespace {

struct RowDelimiter {
  char delimiter = ',';
  bool decimalComma = false;
};

// Semicolons win a tie with tabs, and a comma beside either is taken as a decimal comma: "1,5;2,5"
// holds 1.5 and 2.5, while "1,5" holds 1 and 5.
RowDelimiter rowDelimiter(std::string_view line) {
  const auto semicolons = std::count(line.begin(), line.end(), ';');
  const auto tabs = std::count(line.begin(), line.end(), '\t');
  if (semicolons == 0 && tabs == 0) {
    return {};
  }
  return {semicolons >= tabs ? ';' : '\t', line.find(',') != std::string_view::npos};
}

}  // namespace

std::optional<Result<Capture>> readSingleRow(std::string_view line, std::string_view name,
                                             const ReadOptions& options, bool cutAtEnd) {
  const RowDelimiter choice = rowDelimiter(line);
  const char delimiter = choice.delimiter;
  std::size_t cut = line.find(delimiter);
  double value = 0.0;
  // At least one delimiter is needed, so a lone number is not taken as a row.
  if (cut == std::string_view::npos ||
      !cellIsNumber(line.substr(0, cut), value, choice.decimalComma)) {
    return std::nullopt;
  }
  // Trailing empty cells are no samples.
  std::string_view cells = line;
  // "1,2, ," becomes "1,2". The first cell is known to be a number, so something always remains.
  while (!cells.empty() && (cells.back() == delimiter || cells.back() == ' ' ||
                            (delimiter != '\t' && cells.back() == '\t'))) {
    cells.remove_suffix(1);
  }
  // One cell more than there are delimiters; the need is checked before anything is reserved.
  const auto count =
      static_cast<std::uint64_t>(std::count(cells.begin(), cells.end(), delimiter)) + 1;
  const std::string refusal = memoryRefusal(count * sizeof(double), options);
  if (!refusal.empty()) {
    return Result<Capture>::failure(std::string(name) + ": " + refusal);
  }
  Capture capture;
  capture.layout = "single-row";
  Channel channel;
  channel.name = "CH1";
  channel.samples.reserve(static_cast<std::size_t>(count));
  std::int64_t nonFinite = 0;
  std::size_t start = 0;
  // For "1,2" start goes 0, 2, 4 and the loop ends past the size of 3; min turns the npos of the
  // last cell into the line end.
  while (start <= cells.size()) {
    const std::size_t end = std::min(cells.find(delimiter, start), cells.size());
    const std::string_view cell = cells.substr(start, end - start);
    if (!cellIsNumber(cell, value, choice.decimalComma)) {
      const std::string_view shown = trimCell(cell);
      std::string pointed;
      if (choice.decimalComma) {
        commasToPoints(shown, pointed);
      }
      // Equal sizes mean nothing was trimmed: a delimiter or blank after the value would show it
      // was complete. "1,2,3e" keeps 1 and 2 and warns at column 5.
      if (cutAtEnd && end == cells.size() && cells.size() == line.size() &&
          isNumberPrefix(choice.decimalComma ? std::string_view(pointed) : shown)) {
        capture.warnings.push_back("the file ends inside the value at line 1, column " +
                                   std::to_string(start + 1) + ": that value is left out");
        break;
      }
      return Result<Capture>::failure(
          std::string(name) + ":1:" + std::to_string(start + 1) + ": expected a number, found " +
          (shown.empty() ? std::string("an empty cell")
                         : "\"" + std::string(shown.substr(0, 40)) + "\""));
    }
    nonFinite += std::isfinite(value) ? 0 : 1;
    channel.samples.push_back(value);
    start = end + 1;
  }
  capture.channels.push_back(std::move(channel));
  capture.sampleInterval = options.sampleInterval > 0.0 ? options.sampleInterval : 1.0;
  // Written as a negation so that a nan interval also counts as none given. This warning goes
  // ahead of one about a cut value.
  if (!(options.sampleInterval > 0.0)) {
    capture.warnings.insert(capture.warnings.begin(), kNoTimeBaseWarning);
  }
  if (nonFinite > 0) {
    capture.warnings.push_back(std::to_string(nonFinite) +
                               " cells are inf or nan (kept as values; the first on line 1)");
  }
  return capture;
}

}  // namespace scopedsp::io_detail
