// The elementwise kernels and the statistics on records of the demo's length (and one short
// and one long length for the kernels the demo leans on most). In-place kernels are given
// scalars that keep the values where they started (x * -1, x / 2 then x / 0.5), so no run
// drifts into subnormal or infinite values; the logarithms get fresh input outside the timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchRecords.h"
#include "dsp/SignalDsp.h"

namespace {

using bench::countElements;

// All kernels run on this one const object, and a body template per call signature takes the
// kernel as a member-function pointer, so one loop serves several registrations. The length chosen
// by demoLength or threeLengths reaches a body through lengthOf, sizes vectors filled before the
// loop, and goes to countElements afterwards, when the iteration count is final. Bodies that write
// to memory end each iteration with ClobberMemory so the stores count as observed, while those
// that only return a number hand it to DoNotOptimize.
const SignalDsp kDsp;

// Narrows the benchmark's 64-bit argument to the kernels' length type, which holds the largest
// length registered here, 1 << 20. It reads argument 0, so a benchmark that calls it must be
// registered with an Arg.
std::int32_t lengthOf(const benchmark::State& state) {
  return static_cast<std::int32_t>(state.range(0));
}

void BM_FillVector(benchmark::State& state) {
  const std::int32_t n = lengthOf(state);
  std::vector<double> out(static_cast<std::size_t>(n));
  for (auto _ : state) {
    kDsp.fillVector(out.data(), 1.0, n);
    // Nothing ever reads out, so without this barrier the compiler could treat the fill as dead
    // work.
    benchmark::ClobberMemory();
  }
  countElements(state, n);
}

void BM_AddScalar(benchmark::State& state) {
  const std::int32_t n = lengthOf(state);
  std::vector<double> v = support::randomSamples(n, 1);
  for (auto _ : state) {
    // The pair undoes itself up to rounding: 1.0 becomes 1.5 and then 1.0 again, so v needs no
    // refill between iterations.
    kDsp.addScalar(v.data(), 0.5, n);
    kDsp.subtractScalar(v.data(), 0.5, n);
    benchmark::ClobberMemory();
  }
  // Each iteration makes two passes, so a length of 16384 counts as 32768 elements.
  countElements(state, 2 * static_cast<std::int64_t>(n));
}

void BM_MultiplyScalar(benchmark::State& state) {
  const std::int32_t n = lengthOf(state);
  std::vector<double> v = support::randomSamples(n, 1);
  for (auto _ : state) {
    // A factor of -1 changes only the sign, so every second iteration restores the starting record
    // exactly.
    kDsp.multiplyScalar(v.data(), -1.0, n);
    benchmark::ClobberMemory();
  }
  countElements(state, n);
}

// Divisors that are powers of two take the exact multiplication, others the division.
template <bool PowerOfTwo>
void BM_DivideScalar(benchmark::State& state) {
  const std::int32_t n = lengthOf(state);
  std::vector<double> v = support::randomSamples(n, 1);
  // Both divisors of a pair must fall in the same class, or one benchmark would time a mixture.
  // 2.0 and 0.5 are both powers of two and take 3.0 to 1.5 and back; 3.0 and the rounded 1.0 / 3.0
  // are not, and come back only up to rounding.
  const double there = PowerOfTwo ? 2.0 : 3.0;
  const double back = PowerOfTwo ? 0.5 : 1.0 / 3.0;
  for (auto _ : state) {
    kDsp.divideScalar(v.data(), there, n);
    kDsp.divideScalar(v.data(), back, n);
    benchmark::ClobberMemory();
  }
  countElements(state, 2 * static_cast<std::int64_t>(n));
}

using InPlaceKernel = void (SignalDsp::*)(double*, const double*, std::int32_t) const;

// The kernel is a template argument, so its address is a compile-time constant in each
// instantiation and no pointer has to be loaded in the timed loop.
template <InPlaceKernel kernel>
void BM_InPlace(benchmark::State& state) {
  const std::int32_t n = lengthOf(state);
  // This array is both input and output and is never refilled, so every iteration starts from the
  // result of the one before.
  std::vector<double> a = support::randomSamples(n, 1);
  // With b = -1 products keep their magnitude and sums move by one a call: no kernel drifts
  // towards overflow or subnormal values.
  std::vector<double> b(static_cast<std::size_t>(n), -1.0);
  for (auto _ : state) {
    (kDsp.*kernel)(a.data(), b.data(), n);
    benchmark::ClobberMemory();
  }
  countElements(state, n);
}

using BinaryKernel = void (SignalDsp::*)(double*, const double*, const double*, std::int32_t) const;

// The operands are const and the result goes to a third array, so each iteration repeats identical
// work and the values need no protection against drift.
template <BinaryKernel kernel>
void BM_Binary(benchmark::State& state) {
  const std::int32_t n = lengthOf(state);
  const std::vector<double> a = support::randomSamples(n, 1);
  const std::vector<double> b = support::randomSamples(n, 2);
  std::vector<double> out(static_cast<std::size_t>(n));
  for (auto _ : state) {
    (kDsp.*kernel)(out.data(), a.data(), b.data(), n);
    benchmark::ClobberMemory();
  }
  countElements(state, n);
}

using UnaryKernel = void (SignalDsp::*)(double*, const double*, std::int32_t) const;

// UnaryKernel and InPlaceKernel are the same type, so the compiler accepts a kernel registered
// with the wrong template. Here the first argument is output only; in BM_InPlace it is also an
// operand.
template <UnaryKernel kernel>
void BM_Unary(benchmark::State& state) {
  const std::int32_t n = lengthOf(state);
  // The range starts at 0 because this body also serves sqrtVector, and a negative number has no
  // real square root.
  const std::vector<double> in = support::randomSamples(n, 1, 0.0, 2.0);
  std::vector<double> out(static_cast<std::size_t>(n));
  for (auto _ : state) {
    (kDsp.*kernel)(out.data(), in.data(), n);
    benchmark::ClobberMemory();
  }
  countElements(state, n);
}

void BM_AbsInPlace(benchmark::State& state) {
  const std::int32_t n = lengthOf(state);
  std::vector<double> v = support::randomSamples(n, 1);
  for (auto _ : state) {
    // The first call makes the values non-negative and later calls leave them unchanged, so the
    // record cannot drift.
    kDsp.absInPlace(v.data(), n);
    benchmark::ClobberMemory();
  }
  countElements(state, n);
}

using LogKernel = void (SignalDsp::*)(double*, std::int32_t) const;

template <LogKernel kernel>
void BM_Logarithm(benchmark::State& state) {
  const std::int32_t n = lengthOf(state);
  // The inputs stay above zero, where the logarithm is finite.
  const std::vector<double> in = support::randomSamples(n, 1, 0.1, 1000.0);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    // Without this refill the logarithm would be taken of its own result: 1000 gives about 6.91,
    // then 1.93, 0.66 and -0.42, which has no real logarithm. Both vectors have the same size, so
    // the assignment reuses v's storage.
    v = in;
    state.ResumeTiming();
    (kDsp.*kernel)(v.data(), n);
    benchmark::ClobberMemory();
  }
  countElements(state, n);
}

void BM_FromInt16(benchmark::State& state) {
  const std::int32_t n = lengthOf(state);
  std::vector<std::int16_t> in(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    // The cast wraps, which spreads the samples over both signs: i = 885 gives 32745, and i = 886
    // gives 32782, stored as -32754. The product itself fits 32 bits even at the longest length.
    in[i] = static_cast<std::int16_t>(i * 37);
  }
  std::vector<double> out(static_cast<std::size_t>(n));
  for (auto _ : state) {
    kDsp.fromInt16(out.data(), in.data(), n);
    benchmark::ClobberMemory();
  }
  countElements(state, n);
}

void BM_FromInt32(benchmark::State& state) {
  const std::int32_t n = lengthOf(state);
  std::vector<std::int32_t> in(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    // The product must fit a signed 32-bit integer. At the demo's length the last one is 16383 *
    // 104729 = 1715775207, which fits; from i = 20506 on it would overflow, so a longer length
    // needs another formula.
    in[i] = i * 104729;
  }
  std::vector<double> out(static_cast<std::size_t>(n));
  for (auto _ : state) {
    kDsp.fromInt32(out.data(), in.data(), n);
    benchmark::ClobberMemory();
  }
  countElements(state, n);
}

void BM_MovingAverage(benchmark::State& state) {
  const std::int32_t n = lengthOf(state);
  std::vector<double> v = support::randomSamples(n, 1);
  for (auto _ : state) {
    // Works in place without a refill, so each iteration smooths the previous iteration's output.
    kDsp.movingAverage(v.data(), 16, n);
    benchmark::ClobberMemory();
  }
  countElements(state, n);
}

using Reduction = double (SignalDsp::*)(const double*, std::int32_t) const;

template <Reduction reduction>
void BM_Reduction(benchmark::State& state) {
  const std::int32_t n = lengthOf(state);
  const std::vector<double> in = support::randomSamples(n, 1);
  for (auto _ : state) {
    // The returned number is the only effect of the call, so it must be consumed here or the call
    // could be dropped. The input is only read, so no memory barrier is needed.
    benchmark::DoNotOptimize((kDsp.*reduction)(in.data(), n));
  }
  countElements(state, n);
}

// Fixes its own spectrum length instead of calling lengthOf, which is why its registration passes
// no argument. It sets no element counter, so only the time per call is reported.
void BM_ComputeBandLevel(benchmark::State& state) {
  const std::vector<double> spectrum = support::randomSamples(kRecordLength, 1, 0.0, 1.0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(kDsp.computeBandLevel(spectrum.data(), 64, 9));
  }
}

// The demo's length; the kernels of its averaging and conversion also short and long.
void demoLength(benchmark::internal::Benchmark* b) {
  b->Arg(kRecordLength);
}
void threeLengths(benchmark::internal::Benchmark* b) {
  // As arrays of doubles these take 8 KiB, 128 KiB and 8 MiB, so the same kernel is timed with its
  // data at different levels of the memory hierarchy.
  b->Arg(1024)->Arg(kRecordLength)->Arg(1 << 20);
}

}  // namespace

BENCHMARK(BM_FillVector)->Apply(demoLength);
BENCHMARK(BM_AddScalar)->Name("BM_AddScalarThenSubtractScalar")->Apply(demoLength);
BENCHMARK(BM_MultiplyScalar)->Apply(demoLength);
// The library appends the argument to the name, giving for example
// BM_DivideScalar/powerOfTwo/1024, so a filter on BM_DivideScalar selects both divisor classes.
BENCHMARK_TEMPLATE(BM_DivideScalar, true)->Name("BM_DivideScalar/powerOfTwo")->Apply(threeLengths);
BENCHMARK_TEMPLATE(BM_DivideScalar, false)->Name("BM_DivideScalar/other")->Apply(threeLengths);
// The explicit name replaces the template expression the macro would otherwise report. It is
// written by hand, so it must be changed together with the kernel.
BENCHMARK_TEMPLATE(BM_InPlace, &SignalDsp::multiplyInPlace)
    ->Name("BM_MultiplyInPlace")
    ->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_InPlace, &SignalDsp::addInPlace)->Name("BM_AddInPlace")->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_InPlace, &SignalDsp::subtractInPlace)
    ->Name("BM_SubtractInPlace")
    ->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Binary, &SignalDsp::multiplyVectors)
    ->Name("BM_MultiplyVectors")
    ->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Binary, &SignalDsp::addVectors)->Name("BM_AddVectors")->Apply(threeLengths);
BENCHMARK_TEMPLATE(BM_Binary, &SignalDsp::subtractVectors)
    ->Name("BM_SubtractVectors")
    ->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Binary, &SignalDsp::computeMagnitude)
    ->Name("BM_ComputeMagnitude")
    ->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Unary, &SignalDsp::squareVector)->Name("BM_SquareVector")->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Unary, &SignalDsp::sqrtVector)->Name("BM_SqrtVector")->Apply(demoLength);
BENCHMARK(BM_AbsInPlace)->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Logarithm, &SignalDsp::lnInPlace)->Name("BM_LnInPlace")->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Logarithm, &SignalDsp::log10InPlace)
    ->Name("BM_Log10InPlace")
    ->Apply(demoLength);
BENCHMARK(BM_FromInt16)->Apply(threeLengths);
// Kept to the demo's length because the input formula in the body overflows at 1 << 20.
BENCHMARK(BM_FromInt32)->Apply(demoLength);
BENCHMARK(BM_MovingAverage)->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Reduction, &SignalDsp::computeMean)
    ->Name("BM_ComputeMean")
    ->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Reduction, &SignalDsp::computeRms)->Name("BM_ComputeRms")->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Reduction, &SignalDsp::computeVariance)
    ->Name("BM_ComputeVariance")
    ->Apply(demoLength);
BENCHMARK_TEMPLATE(BM_Reduction, &SignalDsp::computeStdDev)
    ->Name("BM_ComputeStdDev")
    ->Apply(demoLength);
BENCHMARK(BM_ComputeBandLevel);
