// Windows for spectral measurement: weights built once, with the figures that calibrate a
// windowed spectrum (coherent gain, equivalent noise bandwidth, the response between bins).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "dsp/PlanThreads.h"
#include "dsp/Result.h"

namespace scopedsp {

// The window shapes. The first thirteen are the array API's windows (WindowKind in
// dsp/SignalDsp.h, same order, weights from the same builders); the last three exist only here.
enum class WindowShape {
  cosine,           // COSIN: 1 - cos(theta), peak 2
  hamming,          // HAMMG
  hann,             // HANNG
  rectangular,      // RECTG
  kbd,              // KBDER: Kaiser-Bessel-derived, alpha 9.675
  kbdHann,          // KBDHN
  gauss,            // GAUSS
  blackmanHarris4,  // BKHAR: 4-term Blackman-Harris, sidelobes -92 dB
  blackmanVariant,  // BKMAN: the array API's three-term variant, sidelobes -34 dB
  nuttall,          // NUTTL
  blackmanNuttall,  // BKNUT
  lanczos,          // LANCZ
  none,             // NOWIN: rectangular
  flatTop,          // 5-term flat top: amplitude within 0.02 dB anywhere between two bins
  kaiser,           // Kaiser, I0(beta sqrt(1 - r^2)) / I0(beta), r from -1 to 1; beta chosen
  blackmanHarris7,  // 7-term Blackman-Harris, sidelobes below -170 dB
};

// Symmetric windows divide by n - 1 (the first and last weights are equal, as the array API
// builds them); periodic ones by n: they are the first n weights of the symmetric window of
// n + 1 points, the form that tiles evenly under overlap and whose transform has nulls on bins.
enum class WindowSymmetry { symmetric, periodic };

// Which window, for the plans that build one. kaiserBeta is read for WindowShape::kaiser only.
struct WindowChoice {
  WindowShape shape = WindowShape::hann;
  WindowSymmetry symmetry = WindowSymmetry::periodic;
  double kaiserBeta = 0.0;
};

// The weights of one window of a fixed length, and its calibration figures, all computed from
// the weights themselves. Immutable once built (safe to share between threads); move-only.
class MeasurementWindow {
public:
  // The longest window, 2^31 - 2 points (the array API's counts are 32-bit, and a periodic
  // window builds one point more than it keeps).
  static constexpr std::size_t kMostPoints = 2147483646;

  // The window `choice` of `length` points. Fails for a length of 0 or above 2^31 - 2, a Kaiser
  // beta outside 0 ... 500 (or NaN), and when the weights' memory cannot be had. The array API's
  // shapes have its builders' weights at every length; the others give a single point 1.0.
  //
  // `threads` lets the weights be computed on that many threads (PlanThreads: default 1, the
  // calling thread alone). Every shape whose weights are a formula of the point alone is split
  // into contiguous ranges of points; KBD and KBDHN, built from a running sum, stay on the
  // calling thread. The weights and every figure below are bit for bit the same for every
  // count: each point is computed by the same expression, and the sums are taken on the calling
  // thread in index order. A thread that cannot be started leaves its points to the calling
  // thread; it is not a failure.
  static Result<MeasurementWindow> create(const WindowChoice& choice, std::size_t length,
                                          PlanThreads threads = {});

  const WindowChoice& choice() const noexcept { return choice_; }
  std::size_t size() const noexcept { return size_; }
  std::span<const double> weights() const noexcept { return {weights_.get(), size_}; }

  // Sum of the weights, and of their squares.
  double sum() const noexcept { return sum_; }
  double sumOfSquares() const noexcept { return sumOfSquares_; }
  // Mean weight: the factor by which the window scales a tone's coherent (on-bin) amplitude.
  // 1.0 for the rectangular window, 0.5 for Hann, 1.0 for COSIN (peak 2).
  double coherentGain() const noexcept { return sum_ / static_cast<double>(size()); }
  // Equivalent noise bandwidth in bins, n * sum(w^2) / sum(w)^2: the width of the rectangular
  // filter that passes the same white-noise power. 1.0 rectangular, 1.5 periodic Hann.
  double noiseBandwidth() const noexcept {
    return static_cast<double>(size()) * sumOfSquares_ / (sum_ * sum_);
  }
  // Half the width of the main lobe in bins, from its centre to its first null (rounded up to a
  // whole bin where the null falls between bins): the span a tone's power occupies.
  double mainLobeHalfWidth() const noexcept { return mainLobeHalfWidth_; }
  // The window's amplitude response at `offset` bins from a tone, relative to its response at
  // the tone itself: |sum w[j] exp(-2 pi i offset j / n)| / sum w. 1.0 at offset 0; at 0.5 it is
  // the scalloping factor (0.637 rectangular, 0.849 Hann at large n). Real weights make it even
  // in offset. NaN for a NaN or infinite offset.
  //
  // Cost: the windows whose weights are sums of K cosines of 2 pi m j / N (rectangular, none,
  // cosine, Hann, Hamming, 4-term Blackman-Harris, Nuttall, Blackman-Nuttall, flat top, 7-term
  // Blackman-Harris) of 3 points or more take it in closed form, as 2K - 1 shifted Dirichlet
  // kernels: O(K) per call whatever the length, agreeing with the sum over the weights to a
  // few rounding errors of the largest kernel term. The others (Kaiser, KBD, KBDHN, Gauss,
  // Lanczos, BKMAN) and windows of 1 or 2 points sum over the weights: O(n) per call.
  double response(double offset) const noexcept;

  // True when response() takes the closed form (O(K) per call), false when it sums over the
  // weights (O(n)).
  bool hasClosedFormResponse() const noexcept { return cosineTermCount_ > 0; }

private:
  MeasurementWindow() = default;
  // The closed form of response() for the cosine-sum windows: the magnitude of the sum of the
  // Dirichlet kernels before dividing by its value at offset 0.
  double cosineSumMagnitude(double offset) const noexcept;

  // The most cosine terms of a window (the 7-term Blackman-Harris).
  static constexpr std::size_t kMostCosineTerms = 7;

  WindowChoice choice_;
  std::unique_ptr<double[]> weights_;
  std::size_t size_ = 0;
  double sum_ = 0.0;
  double sumOfSquares_ = 0.0;
  double mainLobeHalfWidth_ = 1.0;
  // The cosine sum w[j] = sum_m c_m cos(2 pi m j / N), when the window is one (term count 0
  // when it is not): for each m, c_m / 2 times the kernel's phase at the record's middle,
  // exp(+-i pi m (n - 1) / N), as real and imaginary parts; the kernel's shift m n / N in bins;
  // and the closed form's magnitude at offset 0, by which response() divides.
  std::size_t cosineTermCount_ = 0;
  std::array<double, kMostCosineTerms> termRe_{};
  std::array<double, kMostCosineTerms> termIm_{};
  std::array<double, kMostCosineTerms> termShift_{};
  double closedFormScale_ = 1.0;
};

}  // namespace scopedsp
