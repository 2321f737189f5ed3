// Elementwise kernels. Each one states its per-element formula and leaves the 256 / 16 / 1 walk
// to forEachElement, so every element is computed exactly as a plain ascending loop would. The
// square-root kernels are in SquareRoots.cpp.
#include "dsp/SignalDsp.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "internal/ArrayMemory.h"
#include "internal/BlockWalk.h"
#include "internal/ExactReciprocal.h"

using scopedsp::forEachElement;

// Applies arithmetic, logarithms and integer conversions to caller-owned arrays, keeping no state
// between calls. Nearly all kernels hand forEachElement a lambda that captures the pointers and
// scalars by value and touches index i alone. The moving average differs: each result depends on
// several neighbours, so it runs its own loops through a temporary array.
void SignalDsp::fillVector(double* out, double value, std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { out[i] = value; });
}

void SignalDsp::addScalar(double* v, double s, std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { v[i] = v[i] + s; });
}

void SignalDsp::subtractScalar(double* v, double s, std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { v[i] = v[i] - s; });
}

void SignalDsp::multiplyScalar(double* v, double s, std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { v[i] = v[i] * s; });
}

void SignalDsp::divideScalar(double* v, double s, std::int32_t n) const {
  // A result of 0.0 selects true division. Multiplying by an exact reciprocal rounds the same real
  // value as dividing, so the results agree: 8 has the exact reciprocal 0.125, whereas 1/3 has no
  // exact double.
  if (const double reciprocal = scopedsp::exactReciprocal(s); reciprocal != 0.0) {
    forEachElement(n, [=](std::int32_t i) { v[i] = v[i] * reciprocal; });
    return;
  }
  forEachElement(n, [=](std::int32_t i) { v[i] = v[i] / s; });
}

// Passing the same array twice squares it, since both operands are read before the write.
void SignalDsp::multiplyInPlace(double* a, const double* b, std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { a[i] = a[i] * b[i]; });
}

void SignalDsp::addInPlace(double* a, const double* b, std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { a[i] = a[i] + b[i]; });
}

void SignalDsp::subtractInPlace(double* a, const double* b, std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { a[i] = a[i] - b[i]; });
}

void SignalDsp::multiplyVectors(double* out, const double* a, const double* b,
                                std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { out[i] = a[i] * b[i]; });
}

void SignalDsp::addVectors(double* out, const double* a, const double* b, std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { out[i] = a[i] + b[i]; });
}

void SignalDsp::subtractVectors(double* out, const double* a, const double* b,
                                std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { out[i] = a[i] - b[i]; });
}

void SignalDsp::squareVector(double* out, const double* in, std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { out[i] = in[i] * in[i]; });
}

void SignalDsp::absInPlace(double* v, std::int32_t n) const {
  // Clearing bit 63 alone keeps every other bit, so a NaN keeps its payload.
  constexpr std::uint64_t kAllButSign = ~(std::uint64_t{1} << 63);
  forEachElement(n, [=](std::int32_t i) {
    // Working on the bits also turns -0.0 into +0.0, which a test for v < 0 would miss.
    v[i] = std::bit_cast<double>(std::bit_cast<std::uint64_t>(v[i]) & kAllButSign);
  });
}

// Zero becomes minus infinity and negative values become NaN; callers wanting finite results must
// clamp beforehand.
void SignalDsp::lnInPlace(double* v, std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { v[i] = std::log(v[i]); });
}

void SignalDsp::log10InPlace(double* v, std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { v[i] = std::log10(v[i]); });
}

// Widening is exact and unscaled: -32768 becomes -32768.0.
void SignalDsp::fromInt16(double* out, const std::int16_t* in, std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { out[i] = static_cast<double>(in[i]); });
}

// Every 32-bit integer fits a double's 53-bit significand, so nothing is rounded.
void SignalDsp::fromInt32(double* out, const std::int32_t* in, std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { out[i] = static_cast<double>(in[i]); });
}

// Replaces v[i] by the mean of the window values starting at i, for the first n - window
// positions; the last window elements keep their values. With window 2, the values 1, 2, 3, 4, 5
// become 1.5, 2.5, 3.5, 4, 5.
void SignalDsp::movingAverage(double* v, std::int32_t window, std::int32_t n) const {
  // This also catches n <= 0, so at least one average remains below.
  if (window < 1 || window >= n) {
    return;  // no window would be averaged
  }
  // Every average is taken from the values at the call, so they are gathered aside first.
  const std::int32_t averages = n - window;
  const scopedsp::ScratchArray<double> scratch(averages);
  // On exhaustion v stays unchanged and the caller gets no signal.
  if (!scratch) {
    return;
  }
  const double divisor = static_cast<double>(window);
  for (std::int32_t i = 0; i < averages; ++i) {
    // Each sum starts afresh, costing window additions per average, so neither rounding nor a NaN
    // carries over from values that have left the window.
    double sum = 0.0;
    for (std::int32_t k = 0; k < window; ++k) {
      sum = sum + v[i + k];
    }
    scratch[i] = sum / divisor;
  }
  for (std::int32_t i = 0; i < averages; ++i) {
    v[i] = scratch[i];
  }
}
