// Reading a delimited text export into a capture, row by row from a line source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "detail/RowReader.h"
#include "detail/TextSource.h"
#include "io/Capture.h"
#include "result/Result.h"

namespace scopedsp::io_detail {

// True when bytes (the first bytes of a text) start as a graph data file does: with its header
// prefix or with a first row "0<TAB>".
bool looksLikeGraphData(std::string_view bytes);

// Reads the rest of source's lines into rows, the plain ones straight from its buffer, each
// other one on its own; a last line without a line end that fails as a row cut short would is
// left out with a warning in capture. False with failure set ("<name>:<line>[:<column>]: ...")
// at the first fault. May throw std::bad_alloc.
bool readSourceRows(TextSource& source, RowReader& rows, Capture& capture, std::string_view name,
                    std::string& failure);

// The capture in the lines of source, named name in failures. totalBytes, the size of the
// whole text (or -1 when unknown), sizes the channels once from the length of the first rows.
// May throw std::bad_alloc; the public functions catch it.
Result<Capture> readDelimitedText(TextSource& source, std::string_view name,
                                  const ReadOptions& options, std::int64_t totalBytes);

}  // namespace scopedsp::io_detail
