// Finding the shape of a delimited text export from its first lines: the delimiter, where the
// data rows start, which numeric column holds what, the names, units, stated interval and the
// preamble's key/value pairs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/Capture.h"
#include "result/Result.h"

namespace scopedsp::io_detail {

// The most channels a text capture may have: a file with more is refused, naming the count.
constexpr std::size_t kMaxChannels = 1024;

// What a cell of a data row holds.
enum class CellRole : std::uint8_t {
  empty,     // must be empty (a gap between numeric columns)
  channel,   // a sample of the channel channelOf[column]
  time,      // the time column (scaled by timeScale, shifted by timeOffset)
  number,    // a number that is checked and not kept (an index beside a time column)
  preamble,  // a header cell beside the data: its text becomes metadata
};

struct TextPlan {
  char delimiter = ',';
  // The numbers use a comma as decimal mark (a semicolon or tab delimiter); a point in a number
  // is then refused.
  bool decimalComma = false;
  // Index into the head lines of the first data row, and of the line after the rows the plan
  // was made from (their header cells beside the data are in metadata already).
  std::size_t dataStart = 0;
  std::size_t plannedEnd = 0;
  // Roles of the cells 0 .. roles.size() - 1; every further cell of a row must be empty.
  std::vector<CellRole> roles;
  std::vector<int> channelOf;
  std::vector<Channel> channels;  // names and units, no samples
  // Seconds = timeOffset + timeScale * cell.
  double timeScale = 1.0;
  double timeOffset = 0.0;
  bool hasTime = false;
  // The interval the header states, in seconds (0: none), and the key that stated it.
  double statedInterval = 0.0;
  std::string statedKey;
  std::vector<std::pair<std::string, std::string>> metadata;
  std::string layout;
};

// Plans the reading of a text whose first lines are head (line ends and byte-order mark
// removed; the text may continue after them). Fails with "<name>:<line>: ..." when the head
// holds no run of numeric rows. lastLineCut: head's last line is the text's last and has no line
// end (see cutHead).
Result<TextPlan> planText(const std::vector<std::string>& head, std::string_view name,
                          const ReadOptions& options, bool lastLineCut = false);

}  // namespace scopedsp::io_detail
