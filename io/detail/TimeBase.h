// The time base a text's head gives: an index with a start and an increment, an interval the
// preamble states, and the column that holds time (with its unit).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detail/ColumnHeader.h"
#include "detail/HeadFacts.h"
#include "detail/HeadLines.h"
#include "detail/TextLayout.h"
#include "io/Capture.h"

namespace scopedsp::io_detail {

// True for the names a time column goes by ("time", "x", "x-axis", "t", "sec", "second",
// "seconds"), given in lower case.
bool isTimeName(std::string_view lowerName);

// The interval a key/value pair states, in seconds, or 0: "Sample Interval", "Sampling Period",
// "X Increment", ... with a time unit or none (seconds), or "Sample Rate", ... with a rate unit
// or none (hertz); decimalComma reads the value with a decimal comma.
double statedIntervalOf(const std::string& key, const std::string& value, bool decimalComma);

// Plans the time base into plan (whose metadata holds the head's pairs and roles the columns
// 0 .. facts.columns.back()): an index with "Start" and "Increment" stated beside the units
// (their pairs appended to the metadata), the first stated interval of the metadata, and the
// time column, by options.timeColumn: the first data column, none, or (automatic) the index, a
// column named as time or in a time unit among the first two, or a first column that rises
// strictly in a file with a preamble and no names. Gives true for an index with start and
// increment.
bool planTimeBase(const HeadLines& cut, const HeadFacts& facts,
                  const std::vector<ColumnHeader>& headers, const ReadOptions& options,
                  TextPlan& plan);

}  // namespace scopedsp::io_detail
