// The demo's data rows against the formatted output they stand in for: for any index and any
// double, formatRow must write exactly the characters of "%d\t%f\n".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "FuzzInput.h"
#include "demo/RowFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  while (!in.empty()) {
    const std::int32_t index =
        in.byte() < 128 ? in.integer(0, 20000) : static_cast<std::int32_t>(in.word());
    const double value = in.number();

    char row[kMaxRowLength];
    const char* const end = formatRow(row, index, value);
    char expected[kMaxRowLength + 1];
    const int length = std::snprintf(expected, sizeof expected, "%d\t%f\n", index, value);
    FUZZ_CHECK(length > 0 && length < kMaxRowLength);
    FUZZ_CHECK(end - row == length);
    FUZZ_CHECK(std::memcmp(row, expected, static_cast<std::size_t>(length)) == 0);
  }
  return 0;
}
