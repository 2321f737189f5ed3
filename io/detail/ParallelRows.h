// The rows of a long text read by several threads, with the result of one thread bit for bit.
#pragma once

#include <string>
#include <string_view>

#include "detail/RowReader.h"
#include "detail/TextLayout.h"
#include "detail/TextSource.h"
#include "io/Capture.h"

namespace scopedsp::io_detail {

// Reads the rest of source's lines into rows, as readSourceRows does, on up to threads threads
// when the source is a text in memory or a regular file and holds at least 1 MiB per thread
// after its head (else on the calling thread alone). The whole lines left are split into one
// piece per thread at line ends found near the even split points; each thread reads the plain
// rows at the front of its piece into a reader of its own (rows that are not plain are left);
// the pieces are then taken in file order: a piece's rows are appended while rows takes plain
// rows, and the rest of the piece (from its first row that is not plain, or the whole piece
// after a blank line) is read on the calling thread as one thread reads it, with the line
// numbers of the file. expectedRows: the rows the whole text likely holds, for which room is made
// while the threads read. So the samples, time steps, warnings and the first fault in file order
// are those of readSourceRows. False with failure set at the first fault. May throw
// std::bad_alloc (also for an allocation that failed on another thread).
bool readRowsInParallel(TextSource& source, const TextPlan& plan, RowReader& rows, Capture& capture,
                        std::string_view name, unsigned threads, std::int64_t expectedRows,
                        std::string& failure);

}  // namespace scopedsp::io_detail
