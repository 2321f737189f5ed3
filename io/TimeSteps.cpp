#include "detail/TimeSteps.h"

#include <new>
#include <system_error>
#include <thread>

namespace scopedsp::io_detail {

void TimeSteps::keep(double step) noexcept {
  // When the store is full, every second kept step goes and the stride doubles: the store
  // fills at step 65536 * stride, a multiple of the doubled stride, so that step is kept too.
  if (keptCount_ == kKeptSteps) {
    for (std::size_t i = 0; i < kKeptSteps / 2; ++i) {
      kept_[i] = kept_[2 * i];
    }
    keptCount_ = kKeptSteps / 2;
    stride_ *= 2;
  }
  kept_[keptCount_++] = step;
  untilKept_ = stride_;
}

namespace {

using Runs = std::vector<std::pair<const double*, std::size_t>>;

// What the steps of one run add: their extremes and repeats.
struct RunSteps {
  double minimum = std::numeric_limits<double>::infinity();
  double maximum = -std::numeric_limits<double>::infinity();
  std::int64_t repeats = 0;
};

// One run of stamps and where it lies in the whole: the index of its first stamp and the stamp
// before that one (unused when the first stamp is the very first).
struct PlacedRun {
  const double* stamps = nullptr;
  std::size_t count = 0;
  std::int64_t first = 0;
  double before = 0.0;
};

// The steps ending at the stamps of run: their extremes and repeats, and those the stride keeps
// (every step n with n - 1 a multiple of stride) written into kept at their places.
RunSteps stepsOfRun(const PlacedRun& run, std::int64_t stride, double* kept) noexcept {
  RunSteps result;
  // The stamp at index 0 has no step before it.
  const std::size_t from = run.first == 0 ? 1 : 0;
  if (from >= run.count) {
    return result;
  }
  // Steps n - 1 = first + i - 1 that the stride keeps: the first of them, then every stride-th.
  const std::int64_t offset = run.first + static_cast<std::int64_t>(from) - 1;
  std::int64_t untilKept = (stride - offset % stride) % stride;
  auto keptAt = static_cast<std::size_t>((offset + untilKept) / stride);
  double previous = from == 0 ? run.before : run.stamps[0];
  double minimum = result.minimum;
  double maximum = result.maximum;
  std::int64_t repeats = 0;
  for (std::size_t i = from; i < run.count; ++i) {
    const double step = run.stamps[i] - previous;
    previous = run.stamps[i];
    minimum = std::min(minimum, step);
    maximum = std::max(maximum, step);
    repeats += step == 0.0 ? 1 : 0;
    if (untilKept == 0) {
      kept[keptAt++] = step;
      untilKept = stride;
    }
    --untilKept;
  }
  return {minimum, maximum, repeats};
}

// work(r) for every r below count, each on a thread of its own; on this thread those for which
// no thread can be started.
template <typename Work>
void onThreads(std::size_t count, const Work& work) {
  std::vector<std::thread> workers;
  std::size_t started = 0;
  try {
    workers.reserve(count);
    for (; started < count; ++started) {
      workers.emplace_back(work, started);
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  for (std::size_t r = started; r < count; ++r) {
    work(r);
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
}

// The runs with their places: the first stamp's index from index on, and the stamp before each
// (last before the first run); last becomes the last stamp of all.
std::vector<PlacedRun> placeRuns(const Runs& runs, std::int64_t index, double& last) {
  std::vector<PlacedRun> placed(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    placed[r] = {runs[r].first, runs[r].second, index, last};
    index += static_cast<std::int64_t>(runs[r].second);
    last = runs[r].second > 0 ? runs[r].first[runs[r].second - 1] : last;
  }
  return placed;
}

}  // namespace

void TimeSteps::addRuns(const std::vector<std::pair<const double*, std::size_t>>& runs) {
  std::int64_t added = 0;
  for (const auto& run : runs) {
    added += static_cast<std::int64_t>(run.second);
  }
  const std::int64_t total = count_ + added;
  // Past the first kKeptSteps steps, or with fewer than two stamps, one by one.
  if (stride_ != 1 || total < 2 || added == 0) {
    for (const auto& [stamps, count] : runs) {
      for (std::size_t i = 0; i < count; ++i) {
        add(stamps[i]);
      }
    }
    return;
  }
  const std::int64_t steps = total - 1;
  std::int64_t stride = 1;
  while (steps > static_cast<std::int64_t>(kKeptSteps) * stride) {
    stride *= 2;
  }
  // The steps kept so far are steps 1 .. count_ - 1, each at its index less one: those the
  // new stride keeps move to the front, in order (never to a later place).
  for (std::int64_t n = 1; n < count_; n += stride) {
    kept_[static_cast<std::size_t>((n - 1) / stride)] = kept_[static_cast<std::size_t>(n - 1)];
  }
  double last = previous_;
  const std::vector<PlacedRun> pieces = placeRuns(runs, count_, last);
  std::vector<RunSteps> results(runs.size());
  double* const kept = kept_.get();
  onThreads(runs.size(), [&](std::size_t r) { results[r] = stepsOfRun(pieces[r], stride, kept); });
  for (const RunSteps& result : results) {
    minimum_ = std::min(minimum_, result.minimum);
    maximum_ = std::max(maximum_, result.maximum);
    repeats_ += result.repeats;
  }
  if (count_ == 0) {
    for (const auto& run : runs) {
      if (run.second > 0) {
        first_ = run.first[0];
        break;
      }
    }
  }
  keptCount_ = static_cast<std::size_t>((steps - 1) / stride + 1);
  stride_ = stride;
  untilKept_ = stride - (steps - (1 + (steps - 1) / stride * stride));
  previous_ = last;
  count_ = total;
}

double TimeSteps::median() noexcept {
  if (keptCount_ == 0) {
    return 0.0;
  }
  double* const begin = kept_.get();
  double* const end = begin + keptCount_;
  const std::size_t half = keptCount_ / 2;
  std::nth_element(begin, begin + half, end);
  const double upper = begin[half];
  if (keptCount_ % 2 != 0) {
    return upper;
  }
  const double lower = *std::max_element(begin, begin + half);
  return lower + (upper - lower) / 2;
}

}  // namespace scopedsp::io_detail
