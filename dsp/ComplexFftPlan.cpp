// The complex any-length FFT plan: interleaved complex values in and out, the split transform in
// between.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "detail/SplitFft.h"
#include "dsp/FftPlan.h"
#include "internal/ArrayMemory.h"

namespace scopedsp {

using radix_detail::Split;
using radix_detail::SplitFft;

// Runs complex transforms on top of SplitFft, which works on separate real and imaginary arrays.
// The factory checks the length, has the tables built and records how much scratch one transform
// needs; every public transform then goes through run, which carves the caller's scratch into the
// split arrays plus working space and has the kernels join the result into interleaved output.
// Callers pass scratch of at least scratchSize() elements or use the overloads that allocate it
// per call.
struct ComplexFftPlan::State {
  SplitFft fft;
  const radix_detail::PathKernels* kernels = &radix_detail::fastestKernels();
  std::size_t scratch = 0;  // complex elements
};

Result<ComplexFftPlan> ComplexFftPlan::create(std::size_t n, PlanThreads threads) {
  if (n == 0) {
    return Result<ComplexFftPlan>::failure("an FFT needs at least one point");
  }
  // A length of exactly 2^40 still passes; the bound makes the later casts to a signed 64-bit
  // count lossless.
  if (n > (std::size_t{1} << 40)) {
    return Result<ComplexFftPlan>::failure("FFT length too large");
  }
  std::unique_ptr<State> state(new (std::nothrow) State);
  // The null test must come first, since init is called through the pointer. Either failure gives
  // the same message, and the unique_ptr frees a half-built State.
  if (!state || !state->fft.init(static_cast<std::int64_t>(n),
                                 radix_detail::fastestKernels().stages, threads)) {
    return Result<ComplexFftPlan>::failure("out of memory for the FFT tables");
  }
  // The split copy of the data and the transform's own scratch.
  const auto doubles = static_cast<std::size_t>(2 * radix_detail::splitPitch(state->fft.size()) +
                                                state->fft.scratchDoubles());
  // Two doubles fill one complex element, so an odd count rounds up: 13 doubles need 7 elements.
  state->scratch = (doubles + 1) / 2;
  return ComplexFftPlan(std::move(state));
}

ComplexFftPlan::ComplexFftPlan(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
// Defaulted here, where State is complete, because unique_ptr needs the full type to delete it. A
// moved-from plan holds a null state_, so it may only be destroyed or assigned to.
ComplexFftPlan::ComplexFftPlan(ComplexFftPlan&&) noexcept = default;
ComplexFftPlan& ComplexFftPlan::operator=(ComplexFftPlan&&) noexcept = default;
ComplexFftPlan::~ComplexFftPlan() = default;

std::size_t ComplexFftPlan::size() const noexcept {
  return static_cast<std::size_t>(state_->fft.size());
}

std::size_t ComplexFftPlan::scratchSize() const noexcept {
  return state_->scratch;
}

bool ComplexFftPlan::run(std::span<const std::complex<double>> in,
                         std::span<std::complex<double>> out,
                         std::span<std::complex<double>> scratch, bool inverse) const {
  const std::size_t n = size();
  // Input and output must match the length exactly, while scratch may be larger. A mismatch
  // returns before anything is written.
  if (in.size() != n || out.size() != n || scratch.size() < state_->scratch) {
    return false;
  }
  // std::complex<double> is laid out as two doubles, real part first.
  const radix_detail::PathKernels& kernels = *state_->kernels;
  const auto count = static_cast<std::int64_t>(n);
  // The layout must agree with the sum in create: real parts, imaginary parts one pitch later,
  // then the transform's own scratch.
  double* re = reinterpret_cast<double*>(scratch.data());
  double* im = re + radix_detail::splitPitch(count);
  double* rest = im + radix_detail::splitPitch(count);
  const auto* values = reinterpret_cast<const double*>(in.data());
  double* result = reinterpret_cast<double*>(out.data());
  if (!inverse) {
    kernels.join(state_->fft.forward(values, false, {re, im}, rest), count, 1.0, result);
    return true;
  }
  // The unscaled inverse is the forward transform with real and imaginary parts swapped.
  const Split swapped = state_->fft.forward(values, true, {re, im}, rest);
  // The parts are swapped back here. For input 0, 1, 0, 0 the swapped transform gives i, 1, -i,
  // -1, and swapping yields 1, i, -1, -i, the inverse's positive rotation.
  kernels.join({swapped.im, swapped.re}, count, static_cast<double>(n), result);
  return true;
}

bool ComplexFftPlan::forward(std::span<const std::complex<double>> in,
                             std::span<std::complex<double>> out,
                             std::span<std::complex<double>> scratch) const {
  return run(in, out, scratch, false);
}

bool ComplexFftPlan::inverse(std::span<const std::complex<double>> in,
                             std::span<std::complex<double>> out,
                             std::span<std::complex<double>> scratch) const {
  return run(in, out, scratch, true);
}

bool ComplexFftPlan::forward(std::span<const std::complex<double>> in,
                             std::span<std::complex<double>> out) const {
  // The stored size counts complex elements, hence the doubling. False can mean either a failed
  // allocation or mismatched spans.
  ScratchArray<double> scratch(2 * static_cast<std::int64_t>(state_->scratch));
  if (!scratch) {
    return false;
  }
  return run(in, out, {reinterpret_cast<std::complex<double>*>(scratch.get()), state_->scratch},
             false);
}

bool ComplexFftPlan::inverse(std::span<const std::complex<double>> in,
                             std::span<std::complex<double>> out) const {
  ScratchArray<double> scratch(2 * static_cast<std::int64_t>(state_->scratch));
  if (!scratch) {
    return false;
  }
  return run(in, out, {reinterpret_cast<std::complex<double>*>(scratch.get()), state_->scratch},
             true);
}

}  // namespace scopedsp
