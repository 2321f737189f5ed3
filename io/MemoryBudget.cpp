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
  constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;
  return bytes < kMebibyte ? std::to_string(bytes) + " bytes"
                           : std::to_string((bytes + kMebibyte - 1) / kMebibyte) + " MiB";
}

}  // namespace

std::string memoryRefusal(std::uint64_t bytes, const ReadOptions& options) {
  if (options.memoryLimit != 0 && bytes > options.memoryLimit) {
    return "the samples need " + mebibytes(bytes) + ", more than the limit of " +
           mebibytes(options.memoryLimit);
  }
  // Below this the system is not asked: no capture that small is refused.
  constexpr std::uint64_t kAskAbove = std::uint64_t{64} << 20;
  const std::uint64_t available = bytes > kAskAbove ? availableBytes() : bytes;
  if (bytes > available) {
    return "the samples need " + mebibytes(bytes) + ", more than the " + mebibytes(available) +
           " of memory available";
  }
  return {};
}

}  // namespace scopedsp::io_detail
