// The sharing out of plan building to threads: every index once, in the ranges the split
// promises, and the calling thread taking over the ranges whose threads cannot be started.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "detail/RangeThreads.h"

namespace {

using scopedsp::detail::RangeTask;
using scopedsp::detail::runInRanges;

// What a run did: how often each index was visited, and each range with the thread it ran on.
struct Visits {
  struct Range {
    std::size_t begin;
    std::size_t end;
    std::thread::id thread;
  };
  std::vector<std::atomic<int>> counts;
  std::mutex lock;
  std::vector<Range> ranges;

  explicit Visits(std::size_t count) : counts(count) {}

  static void run(const void* context, std::size_t begin, std::size_t end) {
    auto* self = static_cast<Visits*>(const_cast<void*>(context));
    for (std::size_t i = begin; i < end; ++i) {
      self->counts[i].fetch_add(1);
    }
    const std::lock_guard<std::mutex> hold(self->lock);
    self->ranges.push_back({begin, end, std::this_thread::get_id()});
  }
  RangeTask task() { return {&Visits::run, this}; }
};

void expectEachIndexOnce(const Visits& visits) {
  for (std::size_t i = 0; i < visits.counts.size(); ++i) {
    ASSERT_EQ(visits.counts[i].load(), 1) << "index " << i;
  }
}

// The ranges sorted by start must tile [0, count) with sizes that differ by at most one.
void expectEvenTiling(std::vector<Visits::Range> ranges, std::size_t count) {
  std::sort(ranges.begin(), ranges.end(),
            [](const auto& a, const auto& b) { return a.begin < b.begin; });
  std::size_t next = 0;
  std::size_t smallest = count;
  std::size_t largest = 0;
  for (const auto& r : ranges) {
    EXPECT_EQ(r.begin, next);
    next = r.end;
    smallest = std::min(smallest, r.end - r.begin);
    largest = std::max(largest, r.end - r.begin);
  }
  EXPECT_EQ(next, count);
  EXPECT_LE(largest - smallest, 1U);
}

TEST(RangeThreads, EveryIndexOnceInTheRangesTheSplitPromises) {
  const struct {
    std::size_t count;
    unsigned threads;
    std::size_t leastPerRange;
    std::size_t ranges;  // expected
  } cases[] = {
      {0, 4, 1, 1},       {1, 4, 1, 1},          {5, 0, 1, 1},        {5, 1, 1, 1},
      {5, 3, 1, 3},       {5, 8, 1, 5},          {1000, 7, 1, 7},     {1000, 3, 400, 2},
      {1023, 8, 1024, 1}, {4097, 8, 1024, 4},    {10000, 200, 1, 64}, {100, 3, 0, 3},
      {2, 2, 1, 2},       {1 << 20, 8, 1024, 8},
  };
  for (const auto& c : cases) {
    Visits visits(c.count);
    runInRanges(c.count, c.threads, visits.task(), c.leastPerRange);
    SCOPED_TRACE(::testing::Message() << "count " << c.count << ", threads " << c.threads);
    expectEachIndexOnce(visits);
    EXPECT_EQ(visits.ranges.size(), c.ranges);
    expectEvenTiling(visits.ranges, c.count);
    // Range 0 is the calling thread's; every other one ran on a thread of its own.
    std::vector<std::thread::id> others;
    for (const auto& r : visits.ranges) {
      if (r.begin == 0) {
        EXPECT_EQ(r.thread, std::this_thread::get_id());
      } else {
        EXPECT_NE(r.thread, std::this_thread::get_id());
        others.push_back(r.thread);
      }
    }
    std::sort(others.begin(), others.end());
    EXPECT_EQ(std::adjacent_find(others.begin(), others.end()), others.end());
  }
}

// A starter that starts `allowed` threads and then fails as std::thread does when the system
// has no more, or with bad_alloc.
std::atomic<int> gStartsLeft{0};
std::atomic<bool> gFailWithBadAlloc{false};

std::thread limitedStart(RangeTask task, std::size_t begin, std::size_t end) {
  if (gStartsLeft.fetch_sub(1) <= 0) {
    if (gFailWithBadAlloc.load()) {
      throw std::bad_alloc();
    }
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
  return scopedsp::detail::startRangeThread(task, begin, end);
}

TEST(RangeThreads, RangesWhoseThreadsCannotStartRunOnTheCallingThread) {
  for (const bool badAlloc : {false, true}) {
    for (const int allowed : {0, 1, 3}) {
      gStartsLeft = allowed;
      gFailWithBadAlloc = badAlloc;
      constexpr std::size_t kCount = 8000;
      Visits visits(kCount);
      runInRanges(kCount, 6, visits.task(), 1, &limitedStart);
      SCOPED_TRACE(::testing::Message() << allowed << " threads started, bad_alloc " << badAlloc);
      expectEachIndexOnce(visits);
      ASSERT_EQ(visits.ranges.size(), 6U);
      expectEvenTiling(visits.ranges, kCount);
      std::size_t onCaller = 0;
      for (const auto& r : visits.ranges) {
        onCaller += r.thread == std::this_thread::get_id() ? 1 : 0;
      }
      EXPECT_EQ(onCaller, 6U - static_cast<std::size_t>(allowed));
    }
  }
}

}  // namespace
