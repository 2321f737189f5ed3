// Reading a delimited text export into a capture, row by row from a line source.
#pragma once

#include <cstdint>
#include <string_view>

#include "detail/TextSource.h"
#include "io/Capture.h"
#include "result/Result.h"

namespace scopedsp::io_detail {

// True when bytes (the first bytes of a text) start as a graph data file does: with its header
// prefix or with a first row "0<TAB>".
bool looksLikeGraphData(std::string_view bytes);

// The capture in the lines of source, named name in failures. totalBytes, the size of the
// whole text (or -1 when unknown), sizes the channels once from the length of the first rows.
// May throw std::bad_alloc; the public functions catch it.
Result<Capture> readDelimitedText(TextSource& source, std::string_view name,
                                  const ReadOptions& options, std::int64_t totalBytes);

}  // namespace scopedsp::io_detail
