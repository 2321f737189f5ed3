// fft on arbitrary values for every size exponent 0 .. 12, both directions (any non-zero flag
// is the inverse). The arrays are exactly 2^m long. m = 0 returns the point it was given; for
// finite values of moderate size the forward transform agrees with a direct sum for small
// sizes, and the transform the other way gives the input back, up to rounding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "dsp/SignalDsp.h"

namespace {

constexpr std::int32_t kMaxLog2Size = 12;
// Largest size checked against the direct sum, whose cost grows with n^2.
constexpr std::int32_t kMaxDirectLog2Size = 6;
// Values up to this size leave the sums of a 4096-point transform far from overflow.
constexpr double kModerate = 1e280;

struct Bound {
  bool finite = true;
  double sumOfMagnitudes = 0.0;
};

Bound boundOf(const std::vector<double>& re, const std::vector<double>& im) {
  Bound bound;
  for (std::size_t i = 0; i < re.size(); ++i) {
    if (!(std::fabs(re[i]) <= kModerate && std::fabs(im[i]) <= kModerate)) {
      bound.finite = false;
    }
    bound.sumOfMagnitudes += std::fabs(re[i]) + std::fabs(im[i]);
  }
  return bound;
}

// Each of the m stages rounds every result a few times, and the twiddle recurrence of a stage
// drifts by up to one rounding per group (n / 2 groups at most); the smallest subnormals bring
// an absolute error of their own.
double tolerance(std::int32_t n, std::int32_t m, const Bound& bound) {
  return 4.0 * (n + m + 1) * 2.220446049250313e-16 * bound.sumOfMagnitudes + 1e-300;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::int32_t m = in.integer(0, kMaxLog2Size);
  const std::uint8_t direction = in.byte();
  const std::int32_t inverse = direction < 128 ? 0 : static_cast<std::int32_t>(in.word() | 1u);
  const std::int32_t n = std::int32_t{1} << m;
  const std::vector<double> re = in.numbers(n);
  const std::vector<double> im = in.numbers(n);

  std::vector<double> real = re;
  std::vector<double> imag = im;
  signalDsp.fft(real.data(), imag.data(), m, inverse);
  if (m == 0) {
    FUZZ_CHECK(fuzz::sameValue(real[0], re[0]));
    FUZZ_CHECK(fuzz::sameValue(imag[0], im[0]));
  }

  const Bound bound = boundOf(re, im);
  if (!bound.finite) {
    return 0;
  }
  const double allowed = tolerance(n, m, bound);
  if (inverse == 0 && m <= kMaxDirectLog2Size) {
    constexpr double kTwoPi = 6.283185307179586;
    for (std::int32_t k = 0; k < n; ++k) {
      long double sumRe = 0.0L;
      long double sumIm = 0.0L;
      for (std::int32_t j = 0; j < n; ++j) {
        const long double angle = -kTwoPi * static_cast<double>((std::int64_t{j} * k) % n) / n;
        sumRe += re[j] * std::cos(angle) - im[j] * std::sin(angle);
        sumIm += re[j] * std::sin(angle) + im[j] * std::cos(angle);
      }
      FUZZ_CHECK(std::fabs(real[k] - static_cast<double>(sumRe)) <= allowed);
      FUZZ_CHECK(std::fabs(imag[k] - static_cast<double>(sumIm)) <= allowed);
    }
  }
  // Back the other way: forward then inverse, or inverse then forward, gives the input again.
  signalDsp.fft(real.data(), imag.data(), m, inverse == 0 ? 1 : 0);
  for (std::int32_t k = 0; k < n; ++k) {
    FUZZ_CHECK(std::fabs(real[k] - re[k]) <= allowed);
    FUZZ_CHECK(std::fabs(imag[k] - im[k]) <= allowed);
  }
  return 0;
}
