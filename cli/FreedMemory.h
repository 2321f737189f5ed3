// How a process that measures file after file keeps the memory it frees.
#pragma once

namespace scopedsp::cli {

// Each file allocates and frees a record's worth of memory. Left to its defaults (or to a
// worker's MALLOC_TRIM_THRESHOLD_), the C library hands blocks above 128 KiB back to the kernel
// on every free and maps them again on the next allocation: each such unmapping stops every
// other thread of the process to flush its address translations, and the fresh pages must be
// faulted in and zeroed again, which costs more than measuring a short record. This keeps
// blocks below 32 MiB in the process and returns the top of the heap only beyond 512 MiB
// free (it is the working set of the next file anyway), so that memory stays flat at the
// largest file's working set. Does nothing outside the GNU C library. Safe to call more than
// once.
void keepFreedMemoryForTheNextFile() noexcept;

}  // namespace scopedsp::cli
