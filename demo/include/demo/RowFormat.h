// The text of one data row of a graph data file, "%d\t%f\n", formatted without the formatted
// output machinery: the index and the value in fixed notation with six decimals give exactly
// the characters std::snprintf would give for the same format.
#pragma once

#include <cstdint>

// The longest row: an index of at most 11 characters, the tab, the value (a sign, up to 309
// integer digits, the point and six decimals) and the line end, with room to spare.
inline constexpr std::int32_t kMaxRowLength = 384;

// Writes the row for (index, value) at out, which has room for kMaxRowLength characters, and
// returns the end of what it wrote (no terminating zero).
char* formatRow(char* out, std::int32_t index, double value);
