#include "detail/NumberText.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace scopedsp::io_detail {

const char* parseLongNumber(const char* first, const char* last, double& value) noexcept {
  const std::from_chars_result parsed =
      std::from_chars(first, last, value, std::chars_format::general);
  if (parsed.ec == std::errc::result_out_of_range) {
    // A magnitude beyond the doubles is read as the infinity or the zero it rounds to.
    const char* exponent = first;
    while (exponent != parsed.ptr && *exponent != 'e' && *exponent != 'E') {
      ++exponent;
    }
    const bool tiny = exponent != parsed.ptr && exponent + 1 != parsed.ptr && exponent[1] == '-';
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (parsed.ec != std::errc()) {
    return nullptr;
  }
  return parsed.ptr;
}

}  // namespace scopedsp::io_detail
