// The threads of plan building: the ranges shared out, and the calling thread's fallback when a
// thread cannot be started. This file alone is built with exceptions, to catch the failure of
// std::thread's constructor; nothing thrown leaves it.
#include "detail/RangeThreads.h"

#include <array>
#include <cstddef>
#include <new>
#include <system_error>
#include <thread>

namespace scopedsp::detail {

std::thread startRangeThread(RangeTask task, std::size_t begin, std::size_t end) {
  return std::thread(task.run, task.context, begin, end);
}

void runInRanges(std::size_t count, unsigned threads, RangeTask task, std::size_t leastPerRange,
                 RangeThreadStarter start) noexcept {
  std::size_t ranges = threads < kMostPlanThreads ? threads : kMostPlanThreads;
  const std::size_t fitting = leastPerRange > 0 ? count / leastPerRange : count;
  ranges = ranges < fitting ? ranges : fitting;
  if (ranges <= 1) {
    task.run(task.context, 0, count);
    return;
  }
  const auto bound = [count, ranges](std::size_t i) {
    return count / ranges * i + count % ranges * i / ranges;
  };
  std::array<std::thread, kMostPlanThreads> started;
  std::size_t running = 1;  // ranges 1 .. running - 1 have their threads
  for (; running < ranges; ++running) {
    try {
      started[running] = start(task, bound(running), bound(running + 1));
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  task.run(task.context, 0, bound(1));
  for (std::size_t i = running; i < ranges; ++i) {
    task.run(task.context, bound(i), bound(i + 1));
  }
  for (std::size_t i = 1; i < running; ++i) {
    started[i].join();
  }
}

}  // namespace scopedsp::detail
