// How many threads the creation of a plan (a measurement window, a spectrum plan, an FFT plan,
// a converter analysis) may use. Only the building of a plan's tables is shared out; the plan
// itself is the same object whatever the count, bit for bit, and its use stays on the caller's
// threads.
#pragma once

namespace scopedsp {

// The most threads a plan's creation starts, the calling thread included; a larger count is
// taken as this one.
inline constexpr unsigned kMostPlanThreads = 64;

// The threads plan creation may use, the calling thread included. 1 (the default) and 0 build
// on the calling thread alone. A larger count splits the tables into contiguous ranges of
// points, one a thread, each computed by the same expression per point as on one thread, so the
// plan is bit for bit the same for every count; sums over the tables stay on the calling thread
// in their one order. Short tables take fewer threads (each gets at least a thousand points or
// so). A thread that cannot be started (the system is out of threads or memory) is not an
// error: its range is built on the calling thread instead.
struct PlanThreads {
  unsigned count = 1;
};

}  // namespace scopedsp
