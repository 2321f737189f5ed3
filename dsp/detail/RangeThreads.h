// Internal to the plan builders: a computation over the indices 0 .. count - 1 shared out in
// contiguous ranges to the threads that PlanThreads allows.
#pragma once

#include <cstddef>
#include <thread>

#include "dsp/PlanThreads.h"

namespace scopedsp::detail {

// The least indices a range is given: below that, starting a thread costs more than it saves.
inline constexpr std::size_t kLeastPointsPerRange = 1024;

// Work over the indices begin .. end - 1 of one range, with its context.
struct RangeTask {
  void (*run)(const void* context, std::size_t begin, std::size_t end);
  const void* context;
};

// Starts a thread running task.run(task.context, begin, end); throws std::system_error (or
// std::bad_alloc) when it cannot. The parameter of runInRanges, so that the tests can make a
// start fail.
using RangeThreadStarter = std::thread (*)(RangeTask task, std::size_t begin, std::size_t end);

// Starts a std::thread for the range.
std::thread startRangeThread(RangeTask task, std::size_t begin, std::size_t end);

// Runs task over 0 .. count - 1 in r contiguous ranges [count i / r, count (i + 1) / r), with
// r = min(threads, kMostPlanThreads, count / leastPerRange) and at least 1: range 0 on the
// calling thread, each of the others on a thread of its own from `start`. When a thread cannot
// be started, that range and every later one run on the calling thread. Returns when every
// range is done. Each index is visited exactly once, whatever the count of threads.
void runInRanges(std::size_t count, unsigned threads, RangeTask task,
                 std::size_t leastPerRange = kLeastPointsPerRange,
                 RangeThreadStarter start = startRangeThread) noexcept;

// The same for a callable f(begin, end).
template <class F>
void runInRanges(std::size_t count, PlanThreads threads, const F& f,
                 std::size_t leastPerRange = kLeastPointsPerRange) {
  const RangeTask task{[](const void* context, std::size_t begin, std::size_t end) {
                         (*static_cast<const F*>(context))(begin, end);
                       },
                       &f};
  runInRanges(count, threads.count, task, leastPerRange);
}

}  // namespace scopedsp::detail
