// Every window builder, applyWindow for the three selectors the system uses, and besselI0, at
// the demo's record length.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchRecords.h"
#include "dsp/SignalDsp.h"

namespace {

// Times window construction, weighting and the Bessel function on one shared const SignalDsp. The
// builders share a single loop, because the member function to call is a template argument, and
// the weighting loop is likewise instantiated per window kind. Buffers are allocated before the
// timed loops, so their allocation stays out of the figures. The registrations at the end pick the
// instantiations, and demoLength supplies the length that the loops read back through range(0).
const SignalDsp kDsp;

template <WindowBuilder builder>
void BM_Build(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  std::vector<double> w(static_cast<std::size_t>(n));
  for (auto _ : state) {
    (kDsp.*builder)(w.data(), n);
    // Nothing here reads the weights, so this barrier keeps the compiler from treating the stores
    // into w as dead.
    benchmark::ClobberMemory();
  }
  bench::countElements(state, n);
}

// applyWindow obtains, fills and releases its scratch weights every call. The record is
// restored outside the timing, since repeated weighting would drive it to zero.
template <WindowKind kind>
void BM_ApplyWindow(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::vector<double> record = support::randomSamples(n, 1);
  std::vector<double> data(static_cast<std::size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    // Both vectors hold n elements, so the assignment copies into the existing storage and does
    // not reallocate.
    data = record;
    state.ResumeTiming();
    kDsp.applyWindow(data.data(), kind, n);
    benchmark::ClobberMemory();
  }
  bench::countElements(state, n);
}

// Arguments across the range the Kaiser-Bessel-derived windows pass (0 to 9.675 pi).
void BM_BesselI0(benchmark::State& state) {
  // The upper bound just covers the stated range: 9.675 * 3.14159 is about 30.395.
  const std::vector<double> arguments = support::randomSamples(1024, 1, 0.0, 30.4);
  for (auto _ : state) {
    for (double x : arguments) {
      // One iteration makes 1024 calls, so the time per iteration must be divided by 1024 to get
      // the cost of one.
      benchmark::DoNotOptimize(kDsp.besselI0(x));
    }
  }
  bench::countElements(state, static_cast<std::int64_t>(arguments.size()));
}

// Benchmarks that read range(0) need the Arg set here; without it they would have no length.
void demoLength(benchmark::internal::Benchmark* b) {
  b->Arg(kRecordLength)->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK_TEMPLATE(BM_Build, &SignalDsp::buildCosineWindow)->Name("BM_Cosine")->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Build, &SignalDsp::buildHammingWindow)->Name("BM_Hamming")->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Build, &SignalDsp::buildHannWindow)->Name("BM_Hann")->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Build, &SignalDsp::buildRectangularWindow)
    ->Name("BM_Rectangular")
    ->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Build, &SignalDsp::buildKbdWindow)->Name("BM_Kbd")->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Build, &SignalDsp::buildKbdHannWindow)->Name("BM_KbdHann")->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Build, &SignalDsp::buildGaussWindow)->Name("BM_Gauss")->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Build, &SignalDsp::buildBlackmanHarrisWindow)
    ->Name("BM_BlackmanHarris")
    ->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Build, &SignalDsp::buildBlackmanWindow)
    ->Name("BM_Blackman")
    ->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Build, &SignalDsp::buildNuttallWindow)->Name("BM_Nuttall")->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Build, &SignalDsp::buildBlackmanNuttallWindow)
    ->Name("BM_BlackmanNuttall")
    ->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Build, &SignalDsp::buildLanczosWindow)->Name("BM_Lanczos")->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_ApplyWindow, COSIN)->Name("BM_ApplyWindow/COSIN")->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_ApplyWindow, RECTG)->Name("BM_ApplyWindow/RECTG")->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_ApplyWindow, GAUSS)->Name("BM_ApplyWindow/GAUSS")->Apply(demoLength);
// Registered without demoLength because it never reads range(0); its time is reported in the
// library's default unit, nanoseconds.
BENCHMARK(BM_BesselI0);
