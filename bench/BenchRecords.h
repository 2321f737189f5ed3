// What the library benchmarks share: the demo's record length (kRecordLength, 2^14) and
// deterministic records (support/Records.h), so every run times the same work, and the
// elements-per-second counter.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "demo/DemoRunner.h"
#include "support/Records.h"

namespace bench {

// Reports the elements handled per second for a benchmark over `count` elements a call.
inline void countElements(benchmark::State& state, std::int64_t count) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

}  // namespace bench
