#include <unistd.h>
#include <exception>
#include <iostream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "MeasureTool.h"

namespace {

// The workers allocate and free a record's worth of memory for every file. Left to its
// defaults, the C library hands blocks above 128 KiB back to the kernel on every free and maps
// them again on the next allocation: each such unmapping stops every other worker's thread
// to flush its address translations, and the fresh pages must be faulted in and zeroed again.
// Keeping the freed memory in the process (it is the working set of the next file anyway)
// lets the workers run side by side; the tool is short-lived, so nothing is held for long.
void keepFreedMemoryForTheNextFile() {
#if defined(__GLIBC__)
  constexpr int kMebibyte = 1 << 20;
  mallopt(M_MMAP_THRESHOLD, 32 * kMebibyte);  // the largest the C library accepts
  mallopt(M_TRIM_THRESHOLD, 512 * kMebibyte);
  mallopt(M_TOP_PAD, 16 * kMebibyte);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  keepFreedMemoryForTheNextFile();
  try {
    return scopedsp::cli::runMeasureTool(argc, argv, std::cin, std::cout, std::cerr,
                                         isatty(2) == 1);
  } catch (const std::exception& error) {
    std::cerr << "scopedsp-measure: internal failure: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "scopedsp-measure: internal failure\n";
  }
  return scopedsp::cli::kExitInternal;
}
