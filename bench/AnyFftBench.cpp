// Times the real-input any-length FFT (RealFftPlan::forward with caller scratch) and, when built
// with FFTW, FFTW's real-to-complex transform of the same length planned once with
// FFTW_MEASURE, out of place, on the same input; at the power-of-two sizes also the complex plan
// beside FFTW's complex transform. The two sides are registered size by size, one after the
// other, so both sides of a comparison run under the same machine load. With
// --benchmark_repetitions each benchmark also reports the minimum.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchRecords.h"
#include "dsp/FftPlan.h"

#ifdef SCOPEDSP_BENCH_WITH_FFTW
#include <fftw3.h>
#endif

namespace {

const std::size_t kSizes[] = {1000, 2500, 7919, 10000, 10007, 16384, 65536, 100000};
const std::size_t kComplexSizes[] = {16384, 65536};

std::vector<double> input(std::size_t n) {
  return support::randomSamples(n, 1);
}

void realPlan(benchmark::State& state, std::size_t n) {
  const auto plan = scopedsp::RealFftPlan::create(n);
  if (!plan) {
    state.SkipWithError(plan.reason().c_str());
    return;
  }
  const std::vector<double> x = input(n);
  std::vector<std::complex<double>> out(plan->bins());
  std::vector<std::complex<double>> scratch(plan->scratchSize());
  for (auto _ : state) {
    plan->forward(x, out, scratch);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void complexPlan(benchmark::State& state, std::size_t n) {
  const auto plan = scopedsp::ComplexFftPlan::create(n);
  if (!plan) {
    state.SkipWithError(plan.reason().c_str());
    return;
  }
  const std::vector<double> re = input(n);
  std::vector<std::complex<double>> x(n);
  for (std::size_t j = 0; j < n; ++j) {
    x[j] = {re[j], re[n - 1 - j]};
  }
  std::vector<std::complex<double>> out(n);
  std::vector<std::complex<double>> scratch(plan->scratchSize());
  for (auto _ : state) {
    plan->forward(x, out, scratch);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

#ifdef SCOPEDSP_BENCH_WITH_FFTW
void fftwDft(benchmark::State& state, std::size_t n) {
  fftw_complex* in = fftw_alloc_complex(n);
  fftw_complex* out = fftw_alloc_complex(n);
  const fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(n), in, out, FFTW_FORWARD, FFTW_MEASURE);
  const std::vector<double> re = input(n);
  for (std::size_t j = 0; j < n; ++j) {
    in[j][0] = re[j];
    in[j][1] = re[n - 1 - j];
  }
  for (auto _ : state) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  fftw_free(out);
  fftw_free(in);
}

void fftwR2c(benchmark::State& state, std::size_t n) {
  // Planning with FFTW_MEASURE overwrites the arrays, so the input is written afterwards.
  double* in = fftw_alloc_real(n);
  fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
  const fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_MEASURE);
  const std::vector<double> x = input(n);
  std::copy(x.begin(), x.end(), in);
  for (auto _ : state) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  fftw_free(out);
  fftw_free(in);
}
#endif

double minimum(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

// One timed case in microseconds, with the minimum beside the mean, median and spread.
template <class Function>
void registerCase(const std::string& name, Function function, std::size_t n) {
  benchmark::RegisterBenchmark(name.c_str(), function, n)
      ->Unit(benchmark::kMicrosecond)
      ->ComputeStatistics("min", minimum);
}

}  // namespace

int main(int argc, char** argv) {
  for (const std::size_t n : kSizes) {
    registerCase("RealFftPlan/" + std::to_string(n), realPlan, n);
#ifdef SCOPEDSP_BENCH_WITH_FFTW
    registerCase("FftwR2c/" + std::to_string(n), fftwR2c, n);
#endif
  }
  for (const std::size_t n : kComplexSizes) {
    registerCase("ComplexFftPlan/" + std::to_string(n), complexPlan, n);
#ifdef SCOPEDSP_BENCH_WITH_FFTW
    registerCase("FftwDft/" + std::to_string(n), fftwDft, n);
#endif
  }
  return bench::runBenchmarks(argc, argv);
}
