// ComplexFftPlan and RealFftPlan for any length 1 .. 3000 (mixed-radix and chirp-z lengths
// alike) on arbitrary values, with any one allocation failing. Checked: a plan is made or says
// why not; a call with a span of the wrong size or a short scratch returns false and writes
// nothing; a call whose scratch cannot be had returns false and writes nothing, otherwise it
// gives the same bits as the call with caller scratch and as the call into its own input; for
// finite values of moderate size the forward transform agrees with a direct sum (short lengths),
// the real transform equals the complex transform of the same samples, X[0] (and X[n/2] for
// even n) of the real transform are real, and the inverse gives the input back within a bound
// scaled by the input's rms; a call leaves no scratch allocated, and a plan made while an
// allocation fails leaves nothing allocated either.
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "AllocationControl.h"
#include "FuzzInput.h"
#include "dsp/FftPlan.h"

namespace {

using allocation_control::liveAllocations;
using allocation_control::ScopedAllocationFailure;
using Complex = std::complex<double>;

constexpr std::int32_t kMaxLength = 3000;
// Longest transform checked against the direct sum, whose cost grows with n^2.
constexpr std::size_t kMaxDirectLength = 64;
// Values up to this size keep every sum and square of a transform far from overflow.
constexpr double kModerate = 1e150;
constexpr double kEpsilon = 2.220446049250313e-16;
const Complex kUnwritten{-12345.0, 6789.0};

bool moderate(const std::vector<Complex>& values) {
  for (const Complex& z : values) {
    if (!(std::fabs(z.real()) <= kModerate && std::fabs(z.imag()) <= kModerate)) {
      return false;
    }
  }
  return true;
}

double rmsOf(const std::vector<Complex>& values) {
  long double squares = 0.0L;
  for (const Complex& z : values) {
    // Squared in long double: the squares of small doubles underflow in double.
    const long double re = z.real();
    const long double im = z.imag();
    squares += re * re + im * im;
  }
  return static_cast<double>(std::sqrt(squares / static_cast<long double>(values.size())));
}

// The largest error a transform of n points may make on one element, relative to the rms of its
// input (per element of the output; a forward transform's outputs are sqrt(n) times larger in
// rms, which the caller scales in). The chirp-z path runs three transforms of about 4n points
// and two products, so its rounding grows with log2(4n) like the mixed-radix one's does with
// log2(n); the subnormal floor covers inputs that carry no normal number at all.
double roundTripBound(std::size_t n, double rms) {
  const double stages = std::log2(4.0 * static_cast<double>(n)) + 1.0;
  return 64.0 * kEpsilon * stages * rms + 1e-300;
}

bool untouched(std::span<const Complex> values) {
  for (const Complex& z : values) {
    if (!(z == kUnwritten)) {
      return false;
    }
  }
  return true;
}

bool sameComplex(std::span<const Complex> a, std::span<const Complex> b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!fuzz::sameValue(a[i].real(), b[i].real()) || !fuzz::sameValue(a[i].imag(), b[i].imag())) {
      return false;
    }
  }
  return true;
}

// The forward DFT by its definition, in long double with the angle reduced exactly.
std::vector<std::complex<long double>> directDft(const std::vector<Complex>& x) {
  const std::size_t n = x.size();
  std::vector<std::complex<long double>> out(n);
  constexpr long double kTwoPi = 6.283185307179586476925286766559L;
  for (std::size_t k = 0; k < n; ++k) {
    std::complex<long double> sum = 0.0L;
    for (std::size_t j = 0; j < n; ++j) {
      const long double angle =
          -kTwoPi * static_cast<long double>((j * k) % n) / static_cast<long double>(n);
      sum += std::complex<long double>(x[j].real(), x[j].imag()) *
             std::complex<long double>(std::cos(angle), std::sin(angle));
    }
    out[k] = sum;
  }
  return out;
}

// The complex plan: sizes, scratch, in place, allocation failure; returns the forward transform
// of x computed with caller scratch (empty when the plan could not be made).
std::vector<Complex> checkComplexPlan(const std::vector<Complex>& x, std::int32_t failure,
                                      bool inverseFirst) {
  const std::size_t n = x.size();
  std::vector<Complex> forward;
  auto plan = scopedsp::ComplexFftPlan::create(n);
  if (!plan) {
    FUZZ_CHECK(!plan.reason().empty());
    return forward;
  }
  FUZZ_CHECK(plan->size() == n);
  std::vector<Complex> scratch(plan->scratchSize());
  forward.assign(n, kUnwritten);
  FUZZ_CHECK(plan->forward(x, forward, scratch));

  // Wrong sizes and a short scratch write nothing.
  std::vector<Complex> wrong(n + 1, kUnwritten);
  FUZZ_CHECK(!plan->forward(x, wrong, scratch));
  FUZZ_CHECK(untouched(wrong));
  FUZZ_CHECK(!plan->inverse(std::span<const Complex>(x).first(n - 1),
                            std::span<Complex>(wrong).first(n), scratch));
  FUZZ_CHECK(untouched(wrong));
  if (plan->scratchSize() > 0) {
    std::vector<Complex> out(n, kUnwritten);
    FUZZ_CHECK(!plan->forward(x, out, std::span<Complex>(scratch).first(scratch.size() - 1)));
    FUZZ_CHECK(untouched(out));
  }

  // Own scratch, with the chosen allocation failing: nothing written, or the same bits.
  {
    std::vector<Complex> out(n, kUnwritten);
    const ScopedAllocationFailure scope(failure);
    const bool done = inverseFirst ? plan->inverse(x, out) : plan->forward(x, out);
    FUZZ_CHECK(liveAllocations() == 0);
    if (!done) {
      FUZZ_CHECK(failure > 0);
      FUZZ_CHECK(untouched(out));
    } else if (!inverseFirst) {
      FUZZ_CHECK(sameComplex(out, forward));
    }
  }
  // Into its own input.
  std::vector<Complex> inPlace = x;
  FUZZ_CHECK(plan->forward(inPlace, inPlace, scratch));
  FUZZ_CHECK(sameComplex(inPlace, forward));

  if (!moderate(x)) {
    return forward;
  }
  const double rms = rmsOf(x);
  // inverse(forward(x)) and forward(inverse(x)) both give x back.
  std::vector<Complex> back(n, kUnwritten);
  FUZZ_CHECK(plan->inverse(forward, back, scratch));
  std::vector<Complex> inverse(n, kUnwritten);
  FUZZ_CHECK(plan->inverse(x, inverse, scratch));
  std::vector<Complex> again(n, kUnwritten);
  FUZZ_CHECK(plan->forward(inverse, again, scratch));
  const double bound = roundTripBound(n, rms);
  for (std::size_t j = 0; j < n; ++j) {
    FUZZ_CHECK(std::abs(back[j] - x[j]) <= bound);
    FUZZ_CHECK(std::abs(again[j] - x[j]) <= bound);
  }
  if (n <= kMaxDirectLength) {
    const auto direct = directDft(x);
    const double allowed = roundTripBound(n, rms) * std::sqrt(static_cast<double>(n));
    for (std::size_t k = 0; k < n; ++k) {
      const std::complex<long double> got(forward[k].real(), forward[k].imag());
      FUZZ_CHECK(static_cast<double>(std::abs(got - direct[k])) <= allowed);
    }
  }
  return forward;
}

// The real plan against the complex transform of the same samples.
void checkRealPlan(const std::vector<double>& samples, const std::vector<Complex>& complexForward,
                   std::int32_t failure) {
  const std::size_t n = samples.size();
  auto plan = scopedsp::RealFftPlan::create(n);
  if (!plan) {
    FUZZ_CHECK(!plan.reason().empty());
    return;
  }
  FUZZ_CHECK(plan->size() == n);
  FUZZ_CHECK(plan->bins() == n / 2 + 1);
  const std::size_t bins = plan->bins();
  std::vector<Complex> scratch(plan->scratchSize());
  std::vector<Complex> spectrum(bins + 1, kUnwritten);
  FUZZ_CHECK(plan->forward(samples, std::span<Complex>(spectrum).first(bins), scratch));
  FUZZ_CHECK(spectrum[bins] == kUnwritten);
  spectrum.pop_back();

  // Wrong sizes write nothing.
  std::vector<Complex> wrong(bins + 1, kUnwritten);
  FUZZ_CHECK(!plan->forward(samples, wrong, scratch));
  FUZZ_CHECK(untouched(wrong));
  std::vector<double> shortOut(n + 1, -12345.0);
  FUZZ_CHECK(!plan->inverse(spectrum, shortOut, scratch));
  for (const double v : shortOut) {
    FUZZ_CHECK(v == -12345.0);
  }
  {
    std::vector<Complex> out(bins, kUnwritten);
    const ScopedAllocationFailure scope(failure);
    const bool done = plan->forward(samples, out);
    FUZZ_CHECK(liveAllocations() == 0);
    if (!done) {
      FUZZ_CHECK(failure > 0);
      FUZZ_CHECK(untouched(out));
    } else {
      FUZZ_CHECK(sameComplex(out, spectrum));
    }
  }

  std::vector<Complex> asComplex(n);
  for (std::size_t j = 0; j < n; ++j) {
    asComplex[j] = Complex(samples[j], 0.0);
  }
  if (!moderate(asComplex)) {
    return;
  }
  FUZZ_CHECK(spectrum[0].imag() == 0.0);
  if (n % 2 == 0) {
    FUZZ_CHECK(spectrum[n / 2].imag() == 0.0);
  }
  const double rms = rmsOf(asComplex);
  const double allowed = 2.0 * roundTripBound(n, rms) * std::sqrt(static_cast<double>(n));
  if (complexForward.size() == n) {
    for (std::size_t k = 0; k < bins; ++k) {
      FUZZ_CHECK(std::abs(spectrum[k] - complexForward[k]) <= allowed);
    }
  }
  std::vector<double> back(n, -12345.0);
  FUZZ_CHECK(plan->inverse(spectrum, back, scratch));
  const double bound = roundTripBound(n, rms);
  for (std::size_t j = 0; j < n; ++j) {
    FUZZ_CHECK(std::fabs(back[j] - samples[j]) <= bound);
  }
  // The inverse into the spectrum's own memory is not possible (different types), but the
  // allocating inverse gives the same bits as the one with caller scratch.
  std::vector<double> own(n, -12345.0);
  FUZZ_CHECK(plan->inverse(spectrum, own));
  FUZZ_CHECK(fuzz::sameValues(own.data(), back.data(), static_cast<std::int32_t>(n)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  allocation_control::reset();
  fuzz::Input in(data, size);
  const std::uint8_t lengthKind = in.byte();
  // Mostly short lengths (every factorisation and the direct check), now and then long ones.
  const std::int32_t n = lengthKind < 192 ? in.integer(1, 96) : in.integer(1, kMaxLength);
  const std::int32_t failure = in.integer(0, 3);
  const bool inverseFirst = in.byte() % 2 == 1;
  const std::vector<double> samples = in.numbers(n);
  const std::vector<double> imaginary = in.numbers(n);

  std::vector<Complex> x(samples.size());
  for (std::size_t j = 0; j < x.size(); ++j) {
    x[j] = Complex(samples[j], imaginary[j]);
  }
  // Making the plans with the chosen allocation failing: a plan or a reason, and every table
  // released with the plan.
  {
    const ScopedAllocationFailure scope(failure);
    {
      const auto complexPlan = scopedsp::ComplexFftPlan::create(x.size());
      FUZZ_CHECK(complexPlan.ok() || (failure > 0 && !complexPlan.reason().empty()));
      const auto realPlan = scopedsp::RealFftPlan::create(x.size());
      FUZZ_CHECK(realPlan.ok() || (failure > 0 && !realPlan.reason().empty()));
    }
    FUZZ_CHECK(liveAllocations() == 0);
  }
  checkComplexPlan(x, failure, inverseFirst);

  // The real transform of the real parts against the complex transform of the same samples.
  std::vector<Complex> realOnly(samples.size());
  for (std::size_t j = 0; j < realOnly.size(); ++j) {
    realOnly[j] = Complex(samples[j], 0.0);
  }
  std::vector<Complex> complexForward;
  if (auto plan = scopedsp::ComplexFftPlan::create(realOnly.size())) {
    complexForward.assign(realOnly.size(), kUnwritten);
    FUZZ_CHECK(plan->forward(realOnly, complexForward));
  }
  checkRealPlan(samples, complexForward, failure);
  return 0;
}
