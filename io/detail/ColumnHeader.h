// The names and units of a text's data columns, from the names line, the units line and the
// preamble, and the channels they make.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "detail/HeadFacts.h"
#include "detail/TextLayout.h"

namespace scopedsp::io_detail {

// What the header says of one column: its name without a unit suffix ("CH1(V)" -> "CH1") and
// its unit, from the units line when that has a cell there ("(ms)" -> "ms"), else from the
// name's suffix; both empty when the header is silent.
struct ColumnHeader {
  std::string_view name;
  std::string unit;
};

// The header of each column 0 .. facts.columns.back(); the columns that hold no data are empty.
std::vector<ColumnHeader> columnHeaders(const HeadFacts& facts);

// Makes every data column whose role is still empty a channel of plan: its name from the header
// (else "CH<n>", or the preamble's "Source" for the one channel of a file without names line),
// its unit as a symbol from the header or else the preamble's "Vertical Units" ("CH1:V" cells
// by name, plain cells in order). Gives the reason when there is no channel or more than a
// capture may have, else an empty text.
std::string planChannels(const HeadFacts& facts, const std::vector<ColumnHeader>& headers,
                         TextPlan& plan);

// The value of the first metadata pair whose key, in lower case, is lowerKey, or null.
const std::string* findMetadata(const std::vector<std::pair<std::string, std::string>>& metadata,
                                std::string_view lowerKey);

}  // namespace scopedsp::io_detail
