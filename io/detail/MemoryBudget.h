// Refusing a capture whose samples cannot fit before anything is allocated for them.
#pragma once

#include <cstdint>
#include <string>

#include "io/Capture.h"

namespace scopedsp::io_detail {

// Empty when bytes of samples may be allocated; otherwise why not: more than
// options.memoryLimit, or more than the memory the system reports available (when it reports).
std::string memoryRefusal(std::uint64_t bytes, const ReadOptions& options);

}  // namespace scopedsp::io_detail
