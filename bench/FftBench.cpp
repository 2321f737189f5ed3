// Times one in-place transform of 2^m points, forward and inverse, and (when built with FFTW) the
// general FFTW library's split-array in-place transform of the same size beside it.
//
// Every timed call starts from the same random input, copied into the work arrays outside the
// timed region, so repeated transforms neither overflow nor run into infinities.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/SignalDsp.h"

#ifdef SCOPEDSP_BENCH_WITH_FFTW
#include <fftw3.h>
#endif

namespace {

const SignalDsp kDsp;

std::vector<double> randomSamples(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> values(count);
  for (double& v : values) {
    v = uniform(engine);
  }
  return values;
}

// Runs `transform` on fresh copies of one random input and reports only its own time.
template <class Transform>
void timeTransform(benchmark::State& state, double* re, double* im, std::size_t n,
                   Transform transform) {
  const std::vector<double> inRe = randomSamples(n, 1);
  const std::vector<double> inIm = randomSamples(n, 2);
  for (auto _ : state) {
    std::memcpy(re, inRe.data(), n * sizeof(double));
    std::memcpy(im, inIm.data(), n * sizeof(double));
    benchmark::ClobberMemory();
    const auto start = std::chrono::steady_clock::now();
    transform();
    benchmark::ClobberMemory();
    const auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
  benchmark::DoNotOptimize(re);
  benchmark::DoNotOptimize(im);
  const double butterflies = static_cast<double>(n) / 2.0 * static_cast<double>(state.range(0));
  state.counters["ns/butterfly"] = benchmark::Counter(
      butterflies, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Fft(benchmark::State& state) {
  const auto m = static_cast<std::int32_t>(state.range(0));
  const std::size_t n = std::size_t{1} << m;
  std::vector<double> re(n);
  std::vector<double> im(n);
  timeTransform(state, re.data(), im.data(), n,
                [&] { kDsp.fft(re.data(), im.data(), m, 0); });
}

void BM_FftInverse(benchmark::State& state) {
  const auto m = static_cast<std::int32_t>(state.range(0));
  const std::size_t n = std::size_t{1} << m;
  std::vector<double> re(n);
  std::vector<double> im(n);
  timeTransform(state, re.data(), im.data(), n,
                [&] { kDsp.fft(re.data(), im.data(), m, 1); });
}

#ifdef SCOPEDSP_BENCH_WITH_FFTW
// FFTW's guru interface on split arrays, in place, planned with FFTW_MEASURE (planning
// overwrites the arrays, so it happens before the input is copied in).
void BM_FftwSplitInPlace(benchmark::State& state) {
  const auto m = static_cast<std::int32_t>(state.range(0));
  const std::size_t n = std::size_t{1} << m;
  double* re = fftw_alloc_real(n);
  double* im = fftw_alloc_real(n);
  fftw_iodim dim;
  dim.n = static_cast<int>(n);
  dim.is = 1;
  dim.os = 1;
  const fftw_plan plan = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, re, im, re, im,
                                                  FFTW_MEASURE);
  if (plan == nullptr) {
    state.SkipWithError("fftw_plan_guru_split_dft returned no plan");
  } else {
    timeTransform(state, re, im, n, [&] { fftw_execute_split_dft(plan, re, im, re, im); });
    fftw_destroy_plan(plan);
  }
  fftw_free(re);
  fftw_free(im);
}
BENCHMARK(BM_FftwSplitInPlace)->Arg(10)->Arg(14)->Arg(16)->Arg(20)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK(BM_Fft)->Arg(10)->Arg(14)->Arg(16)->Arg(20)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftInverse)->Arg(10)->Arg(14)->Arg(16)->Arg(20)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
