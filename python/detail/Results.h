// How the bindings turn the library's results into Python values and exceptions, and keep the
// plans they build for the lengths used last.
#pragma once

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "dsp/Result.h"

namespace scopedsp::python {

// The value of a result; a failure raises ValueError with the library's reason.
template <typename T>
T valueOf(Result<T>&& result) {
  if (!result) {
    throw pybind11::value_error(result.reason());
  }
  return std::move(result).value();
}

// The plans built for the last `capacity` keys, so that repeated calls on records of one length
// build their tables once. Used with the GIL held; the plans themselves are read-only and are
// shared with the calls that use them, which may run without the GIL.
template <typename Key, typename Plan>
class PlanCache {
public:
  explicit PlanCache(std::size_t capacity) : capacity_(capacity) {}

  // The plan for key, built by make() (a Result<Plan>) when it is not kept; a failure raises
  // ValueError with the library's reason.
  template <typename Make>
  std::shared_ptr<const Plan> get(const Key& key, Make make) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].first == key) {
        std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(i),
                    entries_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return entries_.front().second;
      }
    }
    auto plan = std::make_shared<const Plan>(valueOf(make()));
    if (entries_.size() == capacity_) {
      entries_.pop_back();
    }
    entries_.insert(entries_.begin(), {key, plan});
    return plan;
  }

private:
  std::size_t capacity_;
  std::vector<std::pair<Key, std::shared_ptr<const Plan>>> entries_;  // most recent first
};

}  // namespace scopedsp::python
