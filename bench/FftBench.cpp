// Times one in-place transform of 2^m points, and (when built with FFTW) the general FFTW
// library's split-array in-place transform of the same size on the same arrays.
//
// Every timed call starts from the same random input, copied into the work arrays outside the
// timed region, so repeated transforms neither overflow nor run into infinities. The work arrays
// start on a 64-byte boundary unless a benchmark says otherwise. With --benchmark_repetitions
// each benchmark also reports the minimum, the figure least disturbed by other load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchRecords.h"
#include "detail/FftPaths.h"
#include "dsp/SignalDsp.h"

#ifdef SCOPEDSP_BENCH_WITH_FFTW
#include <fftw3.h>
#endif

namespace {

const SignalDsp kDsp;

// Two arrays of n doubles starting `offset` doubles past a 64-byte boundary.
class WorkArrays {
public:
  WorkArrays(std::size_t n, std::size_t offset)
      : reBlock_(allocate(n + offset)),
        imBlock_(allocate(n + offset)),
        re_(reBlock_ + offset),
        im_(imBlock_ + offset) {}
  ~WorkArrays() {
    std::free(reBlock_);
    std::free(imBlock_);
  }
  WorkArrays(const WorkArrays&) = delete;
  WorkArrays& operator=(const WorkArrays&) = delete;

  double* re() const { return re_; }
  double* im() const { return im_; }

private:
  static double* allocate(std::size_t count) {
    const std::size_t bytes = (count * sizeof(double) + 63) / 64 * 64;
    return static_cast<double*>(std::aligned_alloc(64, bytes));
  }

  double* reBlock_;
  double* imBlock_;
  double* re_;
  double* im_;
};

// Runs `transform` on fresh copies of one random input and reports only its own time.
template <class Transform>
void timeTransform(benchmark::State& state, const WorkArrays& work, std::size_t n,
                   Transform transform) {
  const std::vector<double> inRe = support::randomSamples(n, 1);
  const std::vector<double> inIm = support::randomSamples(n, 2);
  for (auto _ : state) {
    std::memcpy(work.re(), inRe.data(), n * sizeof(double));
    std::memcpy(work.im(), inIm.data(), n * sizeof(double));
    benchmark::ClobberMemory();
    const auto start = std::chrono::steady_clock::now();
    transform();
    benchmark::ClobberMemory();
    const auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
  const double butterflies = static_cast<double>(n) / 2.0 * static_cast<double>(state.range(0));
  state.counters["ns/butterfly"] = benchmark::Counter(
      butterflies, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

using Transform = void (*)(double*, double*, std::int32_t, std::int32_t);

void dispatched(double* real, double* imag, std::int32_t m, std::int32_t inverse) {
  kDsp.fft(real, imag, m, inverse);
}

template <Transform transform, std::int32_t Inverse, std::size_t Offset>
void BM_Transform(benchmark::State& state) {
  const auto m = static_cast<std::int32_t>(state.range(0));
  const std::size_t n = std::size_t{1} << m;
  const WorkArrays work(n, Offset);
  timeTransform(state, work, n, [&] { transform(work.re(), work.im(), m, Inverse); });
}

double minimum(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10)
      ->Arg(14)
      ->Arg(16)
      ->Arg(20)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond)
      ->ComputeStatistics("min", minimum);
}

#ifdef SCOPEDSP_BENCH_WITH_FFTW
// FFTW's guru interface on split arrays, in place, planned with FFTW_MEASURE (planning
// overwrites the arrays, so it happens before the input is copied in).
void BM_FftwSplitInPlace(benchmark::State& state) {
  const auto m = static_cast<std::int32_t>(state.range(0));
  const std::size_t n = std::size_t{1} << m;
  const WorkArrays work(n, 0);
  fftw_iodim dim;
  dim.n = static_cast<int>(n);
  dim.is = 1;
  dim.os = 1;
  const fftw_plan plan = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, work.re(), work.im(),
                                                  work.re(), work.im(), FFTW_MEASURE);
  if (plan == nullptr) {
    state.SkipWithError("fftw_plan_guru_split_dft returned no plan");
    return;
  }
  timeTransform(state, work, n,
                [&] { fftw_execute_split_dft(plan, work.re(), work.im(), work.re(), work.im()); });
  fftw_destroy_plan(plan);
}
BENCHMARK(BM_FftwSplitInPlace)->Apply(sizes);
#endif

}  // namespace

// fft as callers get it (the widest path this processor runs), forward and inverse.
BENCHMARK_TEMPLATE(BM_Transform, dispatched, 0, 0)->Name("BM_Fft")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Transform, dispatched, 1, 0)->Name("BM_FftInverse")->Apply(sizes);
// Arrays 16 bytes past a 64-byte boundary, as the general-purpose allocator often returns them.
BENCHMARK_TEMPLATE(BM_Transform, dispatched, 0, 2)->Name("BM_FftOffset16Bytes")->Apply(sizes);
// Each path on its own (a path the processor cannot run is not registered).
BENCHMARK_TEMPLATE(BM_Transform, scopedsp::fft_detail::baselineTransform, 0, 0)
    ->Name("BM_FftBaselinePath")
    ->Apply(sizes);

int main(int argc, char** argv) {
#if SCOPEDSP_FFT_X86_PATHS
  if (scopedsp::fft_detail::avx2Supported()) {
    benchmark::RegisterBenchmark("BM_FftAvx2Path",
                                 BM_Transform<scopedsp::fft_detail::avx2Transform, 0, 0>)
        ->Apply(sizes);
  }
  if (scopedsp::fft_detail::avx512Supported()) {
    benchmark::RegisterBenchmark("BM_FftAvx512Path",
                                 BM_Transform<scopedsp::fft_detail::avx512Transform, 0, 0>)
        ->Apply(sizes);
  }
#endif
  return bench::runBenchmarks(argc, argv);
}
