#include "detail/MemoryBudget.h"

#include <fstream>
#include <limits>
#include <string_view>

namespace scopedsp::io_detail {

namespace {

// Bytes the system says it can give without swapping ("MemAvailable" of /proc/meminfo), or the
// largest value when it says nothing.
std::uint64_t availableBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kibibytes = 0;
  std::string unit;
  while (meminfo >> key >> kibibytes >> unit) {
    if (key == "MemAvailable:") {
      return kibibytes * 1024;
    }
  }
  return std::numeric_limits<std::uint64_t>::max();
}

std::string mebibytes(std::uint64_t bytes) {
  return std::to_string((bytes + (std::uint64_t{1} << 20) - 1) >> 20) + " MiB";
}

}  // namespace

std::string memoryRefusal(std::uint64_t bytes, const ReadOptions& options) {
  if (options.memoryLimit != 0 && bytes > options.memoryLimit) {
    return "the samples need " + mebibytes(bytes) + ", more than the limit of " +
           mebibytes(options.memoryLimit);
  }
  const std::uint64_t available = availableBytes();
  if (bytes > available) {
    return "the samples need " + mebibytes(bytes) + ", more than the " + mebibytes(available) +
           " of memory available";
  }
  return {};
}

}  // namespace scopedsp::io_detail
