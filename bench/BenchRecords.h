// What the library benchmarks share: the demo's record length (kRecordLength, 2^14) and
// deterministic records (support/Records.h), so every run times the same work, the
// elements-per-second counter and the run of a program that registers its own benchmarks.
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

// The body of a benchmark program's own main, after it registered its benchmarks: runs those
// the command line selects; 1 for an unrecognised argument.
inline int runBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
