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
  std::size_t scratch = 0;  // complex elements

  bool even() const noexcept { return n % 2 == 0; }
  void forward(std::span<const double> in, std::span<std::complex<double>> out,
               double* scratchDoubles) const;
  void inverse(std::span<const std::complex<double>> in, std::span<double> out,
               double* scratchDoubles) const;
};

Result<RealFftPlan> RealFftPlan::create(std::size_t n) {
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
  if (!state->fft.init(points)) {
    return Result<RealFftPlan>::failure("out of memory for the FFT tables");
  }
  if (state->even()) {
    state->wRe = ScratchArray<double>(points);
    state->wIm = ScratchArray<double>(points);
    if (!state->wRe || !state->wIm ||
        !radix_detail::unitRoots(static_cast<std::int64_t>(n), points, state->wRe.get(),
                                 state->wIm.get())) {
      return Result<RealFftPlan>::failure("out of memory for the FFT tables");
    }
  }
  // The split points (2 per complex point) and the transform's own scratch.
  const auto doubles = static_cast<std::size_t>(2 * points + state->fft.scratchDoubles());
  state->scratch = (doubles + 1) / 2;
  return RealFftPlan(std::move(state));
}

void RealFftPlan::State::forward(std::span<const double> in, std::span<std::complex<double>> out,
                                 double* scratchDoubles) const {
  const auto points = static_cast<std::size_t>(fft.size());
  double* re = scratchDoubles;
  double* im = re + points;
  double* rest = im + points;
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
  const std::size_t h = points;
  for (std::size_t j = 0; j < h; ++j) {
    re[j] = in[2 * j];
    im[j] = in[2 * j + 1];
  }
  const Split z = fft.forward({re, im}, rest);
  // X[k] = E[k] + w^k O[k], with E = (Z[k] + conj Z[h-k]) / 2 the spectrum of the even samples
  // and O = -i (Z[k] - conj Z[h-k]) / 2 that of the odd ones.
  const double r0 = z.re[0];
  const double i0 = z.im[0];
  out[0] = {r0 + i0, 0.0};
  out[h] = {r0 - i0, 0.0};
  const double* wr = wRe.get();
  const double* wi = wIm.get();
  for (std::size_t k = 1; k < h; ++k) {
    const double ar = z.re[k];
    const double ai = z.im[k];
    const double br = z.re[h - k];
    const double bi = z.im[h - k];
    const double er = (ar + br) * 0.5;
    const double ei = (ai - bi) * 0.5;
    const double orr = (ai + bi) * 0.5;
    const double oi = (br - ar) * 0.5;
    out[k] = {er + (orr * wr[k] - oi * wi[k]), ei + (orr * wi[k] + oi * wr[k])};
  }
}

void RealFftPlan::State::inverse(std::span<const std::complex<double>> in, std::span<double> out,
                                 double* scratchDoubles) const {
  const auto points = static_cast<std::size_t>(fft.size());
  double* re = scratchDoubles;
  double* im = re + points;
  double* rest = im + points;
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
  // Z[k] = P + i Q conj(w^k), with P = X[k] + conj X[h-k] and Q = X[k] - conj X[h-k]: n/2 times
  // the spectrum of z[j] = x[2j] + i x[2j+1]. Bins 0 and h count by their real parts only.
  const std::size_t h = points;
  const double x0 = in[0].real();
  const double xh = in[h].real();
  re[0] = x0 + xh;
  im[0] = x0 - xh;
  const double* wr = wRe.get();
  const double* wi = wIm.get();
  for (std::size_t k = 1; k < h; ++k) {
    const double ar = in[k].real();
    const double ai = in[k].imag();
    const double br = in[h - k].real();
    const double bi = in[h - k].imag();
    const double pr = ar + br;
    const double pi = ai - bi;
    const double qr = ar - br;
    const double qi = ai + bi;
    const double tr = qr * wr[k] + qi * wi[k];
    const double ti = qi * wr[k] - qr * wi[k];
    re[k] = pr - ti;
    im[k] = pi + tr;
  }
  const Split swapped = fft.forward({im, re}, rest);
  for (std::size_t j = 0; j < h; ++j) {
    out[2 * j] = swapped.im[j] / count;
    out[2 * j + 1] = swapped.re[j] / count;
  }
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
