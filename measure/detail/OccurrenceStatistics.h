// Statistics over the occurrences of a measurement, and the guard that turns an allocation
// failure inside the standard containers into a failed result. Internal to the measurement
// library.
#pragma once

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "dsp/Result.h"
#include "measure/Transitions.h"

namespace scopedsp::pulse {

// Count, mean, min, max and sample standard deviation of the occurrences (value = mean), or the
// failure `reasonWhenEmpty` when there are none.
Result<Statistics> statisticsOf(std::vector<double> occurrences, const char* reasonWhenEmpty);

// One occurrence: the statistics of a single value.
Result<Statistics> singleValue(double value);

// Runs make() and returns what it gives; an exception from the standard library (only
// allocations can throw here) becomes the failure "out of memory".
template <class T, class Make>
Result<T> guarded(Make&& make) noexcept {
  try {
    return std::forward<Make>(make)();
  } catch (const std::exception&) {
    return Result<T>::failure("out of memory");
  }
}

}  // namespace scopedsp::pulse
