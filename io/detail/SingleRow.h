// A text of one row of numbers and nothing else, read as one channel (a row vector).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/Capture.h"
#include "result/Result.h"

namespace scopedsp::io_detail {

// The capture of a text whose only line is line, when that line is a row of numbers (read with
// TimeColumn::automatic only): its first
// cell a number and at least two cells. The delimiter is a semicolon or a tab when the line
// holds one (the more frequent; a comma is then the decimal mark when the line holds one), else
// a comma. The samples are the cells in order (trailing empty cells dropped), channel "CH1"
// without unit, layout "single-row", the interval options.sampleInterval (else 1 s, with the
// warning no time base gives). cutAtEnd: the text ends in the line without a line end, so a
// last cell that fails as a number cut short would is left out with a warning. Nothing when
// the line is no such row (the general reading says why); a failure names name:1:column for
// a cell that is no number, or the memory the samples would need beyond options.memoryLimit.
// May throw std::bad_alloc.
std::optional<Result<Capture>> readSingleRow(std::string_view line, std::string_view name,
                                             const ReadOptions& options, bool cutAtEnd);

// The warning of a capture with no time base of its own and no interval given.
inline const char* const kNoTimeBaseWarning =
    "no time base in the file: 1 s per sample assumed; give --sample-interval";

}  // namespace scopedsp::io_detail
