// The end of the process when a demo buffer cannot be had.
#include "demo/CheckedArray.h"

#include <cstdio>
#include <cstdlib>

void failAllocation(std::int32_t number) {
  std::fprintf(stderr, "Error from line %d, memory allocation\n", number);
  std::exit(1);
}
