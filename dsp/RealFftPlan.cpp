// The real-input any-length FFT plan. An even length n runs as a complex transform of n/2 points
// (z[j] = x[2j] + i x[2j+1]) and a last pass that separates the spectra of the even and the odd
// samples; an odd length runs as a complex transform of n points with a zero imaginary part.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "detail/SplitFft.h"
#include "detail/UnitRoots.h"
#include "dsp/FftPlan.h"
#include "internal/ArrayMemory.h"

namespace scopedsp {

using radix_detail::Split;
using radix_detail::SplitFft;

struct RealFftPlan::State {
  std::size_t n = 0;
  SplitFft fft;              // n/2 points for even n, n points for odd n
  ScratchArray<double> wRe;  // even n: e^{-2 pi i k/n} for k < n/2
  ScratchArray<double> wIm;
  const radix_detail::PathKernels* kernels = &radix_detail::fastestKernels();
  std::size_t scratch = 0;  // complex elements

  bool even() const noexcept { return n % 2 == 0; }
  void forward(std::span<const double> in, std::span<std::complex<double>> out,
               double* scratchDoubles) const;
  void inverse(std::span<const std::complex<double>> in, std::span<double> out,
               double* scratchDoubles) const;
};

Result<RealFftPlan> RealFftPlan::create(std::size_t n, PlanThreads threads) {
  if (n == 0) {
    return Result<RealFftPlan>::failure("an FFT needs at least one sample");
  }
  if (n > (std::size_t{1} << 40)) {
    return Result<RealFftPlan>::failure("FFT length too large");
  }
  std::unique_ptr<State> state(new (std::nothrow) State);
  if (!state) {
    return Result<RealFftPlan>::failure("out of memory for the FFT tables");
  }
  state->n = n;
  const auto points = static_cast<std::int64_t>(state->even() ? n / 2 : n);
  if (!state->fft.init(points, radix_detail::fastestKernels().stages, threads)) {
    return Result<RealFftPlan>::failure("out of memory for the FFT tables");
  }
  if (state->even()) {
    state->wRe = ScratchArray<double>(points);
    state->wIm = ScratchArray<double>(points);
    if (!state->wRe || !state->wIm ||
        !radix_detail::unitRoots(static_cast<std::int64_t>(n), points, state->wRe.get(),
                                 state->wIm.get(), threads)) {
      return Result<RealFftPlan>::failure("out of memory for the FFT tables");
    }
  }
  // The split points (2 per complex point) and the transform's own scratch.
  const auto doubles =
      static_cast<std::size_t>(2 * radix_detail::splitPitch(points) + state->fft.scratchDoubles());
  state->scratch = (doubles + 1) / 2;
  return RealFftPlan(std::move(state));
}

void RealFftPlan::State::forward(std::span<const double> in, std::span<std::complex<double>> out,
                                 double* scratchDoubles) const {
  const auto points = static_cast<std::size_t>(fft.size());
  double* re = scratchDoubles;
  double* im = re + radix_detail::splitPitch(fft.size());
  double* rest = im + radix_detail::splitPitch(fft.size());
  if (!even()) {
    for (std::size_t j = 0; j < n; ++j) {
      re[j] = in[j];
      im[j] = 0.0;
    }
    const Split x = fft.forward({re, im}, rest);
    out[0] = {x.re[0], 0.0};
    for (std::size_t k = 1; k <= n / 2; ++k) {
      out[k] = {x.re[k], x.im[k]};
    }
    return;
  }
  const auto h = static_cast<std::int64_t>(points);
  kernels->realForward(fft.forward(in.data(), false, {re, im}, rest), wRe.get(), wIm.get(), h,
                       reinterpret_cast<double*>(out.data()));
}

void RealFftPlan::State::inverse(std::span<const std::complex<double>> in, std::span<double> out,
                                 double* scratchDoubles) const {
  const auto points = static_cast<std::size_t>(fft.size());
  double* re = scratchDoubles;
  double* im = re + radix_detail::splitPitch(fft.size());
  double* rest = im + radix_detail::splitPitch(fft.size());
  const auto count = static_cast<double>(n);
  if (!even()) {
    // The whole Hermitian spectrum; swapping its two arrays gives the unscaled inverse.
    re[0] = in[0].real();
    im[0] = 0.0;
    for (std::size_t k = 1; k <= n / 2; ++k) {
      re[k] = in[k].real();
      im[k] = in[k].imag();
      re[n - k] = in[k].real();
      im[n - k] = -in[k].imag();
    }
    const Split x = fft.forward({im, re}, rest);
    for (std::size_t j = 0; j < n; ++j) {
      out[j] = x.im[j] / count;
    }
    return;
  }
  // h times the spectrum of z[j] = x[2j] + i x[2j+1], then its unscaled inverse by swapping the
  // real and imaginary arrays on the way in and out.
  const auto h = static_cast<std::int64_t>(points);
  kernels->realInverse(reinterpret_cast<const double*>(in.data()), wRe.get(), wIm.get(), h,
                       {re, im});
  const Split swapped = fft.forward({im, re}, rest);
  kernels->join({swapped.im, swapped.re}, h, count, out.data());
}

RealFftPlan::RealFftPlan(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
RealFftPlan::RealFftPlan(RealFftPlan&&) noexcept = default;
RealFftPlan& RealFftPlan::operator=(RealFftPlan&&) noexcept = default;
RealFftPlan::~RealFftPlan() = default;

std::size_t RealFftPlan::size() const noexcept {
  return state_->n;
}

std::size_t RealFftPlan::bins() const noexcept {
  return state_->n / 2 + 1;
}

std::size_t RealFftPlan::scratchSize() const noexcept {
  return state_->scratch;
}

bool RealFftPlan::forward(std::span<const double> in, std::span<std::complex<double>> out,
                          std::span<std::complex<double>> scratch) const {
  if (in.size() != size() || out.size() != bins() || scratch.size() < state_->scratch) {
    return false;
  }
  state_->forward(in, out, reinterpret_cast<double*>(scratch.data()));
  return true;
}

bool RealFftPlan::inverse(std::span<const std::complex<double>> in, std::span<double> out,
                          std::span<std::complex<double>> scratch) const {
  if (in.size() != bins() || out.size() != size() || scratch.size() < state_->scratch) {
    return false;
  }
  state_->inverse(in, out, reinterpret_cast<double*>(scratch.data()));
  return true;
}

bool RealFftPlan::forward(std::span<const double> in, std::span<std::complex<double>> out) const {
  if (in.size() != size() || out.size() != bins()) {
    return false;
  }
  ScratchArray<double> scratch(2 * static_cast<std::int64_t>(state_->scratch));
  if (!scratch) {
    return false;
  }
  state_->forward(in, out, scratch.get());
  return true;
}

bool RealFftPlan::inverse(std::span<const std::complex<double>> in, std::span<double> out) const {
  if (in.size() != bins() || out.size() != size()) {
    return false;
  }
  ScratchArray<double> scratch(2 * static_cast<std::int64_t>(state_->scratch));
  if (!scratch) {
    return false;
  }
  state_->inverse(in, out, scratch.get());
  return true;
}

}  // namespace scopedsp
