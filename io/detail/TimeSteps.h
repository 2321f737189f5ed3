// The steps of a time column as the rows give its stamps: their median from a bounded sample,
// their extremes and how many repeat the stamp before.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace scopedsp::io_detail {

class TimeSteps {
public:
  // Steps kept for the median: all of them up to this many, then every second, fourth, ...
  // step, so the memory stays bounded on any length.
  static constexpr std::size_t kKeptSteps = std::size_t{1} << 16;

  // May throw std::bad_alloc (the store of kept steps).
  TimeSteps() : kept_(std::make_unique_for_overwrite<double[]>(kKeptSteps)) {}

  // Takes the next stamp, in seconds (finite). Inline and without a call in the common case:
  // it runs once per row.
  void add(double time) noexcept {
    if (count_ > 0) [[likely]] {
      const double step = time - previous_;
      minimum_ = std::min(minimum_, step);
      maximum_ = std::max(maximum_, step);
      repeats_ += step == 0.0 ? 1 : 0;
      // Step n is kept when n is a multiple of the stride, counted down so no division is
      // needed.
      if (--untilKept_ == 0) {
        keep(step);
      }
    } else {
      first_ = time;
    }
    previous_ = time;
    ++count_;
  }

  // Takes the stamps of runs, in order, as add() would one by one: the same counts, extremes,
  // kept steps and median to the bit, the runs worked through on a thread each (on this one when
  // no thread can be started). Each run: its first stamp and its count. A step n (between stamps
  // n - 1 and n, counted from 1) is kept when n - 1 is a multiple of the stride, and the stride
  // is the smallest power of two that keeps at most kKeptSteps of them, so the kept steps of
  // the whole are known from the count alone. May throw std::bad_alloc.
  void addRuns(const std::vector<std::pair<const double*, std::size_t>>& runs);

  // The stamps taken.
  std::int64_t count() const noexcept { return count_; }
  // The first and the last stamp (0 before any).
  double first() const noexcept { return first_; }
  double last() const noexcept { return previous_; }
  // The smallest and the largest step (+inf and -inf before two stamps).
  double minimum() const noexcept { return minimum_; }
  double maximum() const noexcept { return maximum_; }
  // The steps of exactly 0 s.
  std::int64_t repeats() const noexcept { return repeats_; }
  // The median of the kept steps (the mean of the two middle ones for an even count); 0 before
  // two stamps. Reorders the kept steps.
  double median() noexcept;

private:
  void keep(double step) noexcept;

  std::unique_ptr<double[]> kept_;
  std::size_t keptCount_ = 0;
  std::int64_t stride_ = 1;
  std::int64_t untilKept_ = 1;
  std::int64_t count_ = 0;
  double first_ = 0.0;
  double previous_ = 0.0;
  double minimum_ = std::numeric_limits<double>::infinity();
  double maximum_ = -std::numeric_limits<double>::infinity();
  std::int64_t repeats_ = 0;
};

}  // namespace scopedsp::io_detail
