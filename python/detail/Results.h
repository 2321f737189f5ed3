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
// build their tables once. Each plan may be given a weight (its points, say); while the kept
// plans weigh more than `budget` together, the least recently used go, though never the one
// just asked for. Used with the GIL held; the plans themselves are read-only and are shared with
// the calls that use them, which may run without the GIL (a plan that leaves the cache lives on
// until its last call ends).
// The points that the plans kept by one cache of the transforms and spectra may hold together
// (about 16 to 64 bytes of tables a point, more for lengths with a large prime factor).
inline constexpr std::size_t kKeptPlanPoints = std::size_t{1} << 22;

template <typename Key, typename Plan>
class PlanCache {
public:
  explicit PlanCache(std::size_t capacity, std::size_t budget = static_cast<std::size_t>(-1))
      : capacity_(capacity), budget_(budget) {}

  // The plan for key, built by make() (a Result<Plan>) when it is not kept; a failure raises
  // ValueError with the library's reason.
  template <typename Make>
  std::shared_ptr<const Plan> get(const Key& key, Make make, std::size_t weight = 0) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].key == key) {
        std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(i),
                    entries_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return entries_.front().plan;
      }
    }
    auto plan = std::make_shared<const Plan>(valueOf(make()));
    entries_.insert(entries_.begin(), Entry{key, plan, weight});
    weight_ += weight;
    while (entries_.size() > 1 && (entries_.size() > capacity_ || weight_ > budget_)) {
      weight_ -= entries_.back().weight;
      entries_.pop_back();
    }
    return plan;
  }

private:
  struct Entry {
    Key key;
    std::shared_ptr<const Plan> plan;
    std::size_t weight;
  };
  std::size_t capacity_;
  std::size_t budget_;
  std::size_t weight_ = 0;
  std::vector<Entry> entries_;  // most recent first
};

}  // namespace scopedsp::python
