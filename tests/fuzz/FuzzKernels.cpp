// The elementwise kernels and movingAverage on arbitrary values and counts: every kernel must
// give what one plain ascending loop gives, with its output distinct from its inputs or the
// very same array, and touch nothing past its count (the arrays are exactly count long).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AllocationControl.h"
#include "FuzzInput.h"
#include "dsp/SignalDsp.h"

namespace {

using Vector = std::vector<double>;

// Longer than a 256 block plus a 16 block plus a tail.
constexpr std::int32_t kMaxCount = 600;

// The kernel arrives as a pointer to member and runs on a copy, so the expected value for each
// element is computed from the untouched v. The comparison lets any NaN match any other NaN, but
// 0.0 and -0.0 count as different.
template <class Kernel, class Formula>
void checkScalarKernel(const Vector& v, double s, Kernel kernel, Formula formula) {
  Vector actual = v;
  (signalDsp.*kernel)(actual.data(), s, static_cast<std::int32_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) {
    FUZZ_CHECK(fuzz::sameValue(actual[i], formula(v[i], s)));
  }
}

// The result lands in the first operand, so the argument order of formula matters: the subtraction
// must give a[i] - b[i]. b must hold at least as many values as a, since the count is taken from a
// alone.
template <class Kernel, class Formula>
void checkInPlaceKernel(const Vector& a, const Vector& b, Kernel kernel, Formula formula) {
  Vector actual = a;
  (signalDsp.*kernel)(actual.data(), b.data(), static_cast<std::int32_t>(a.size()));
  for (std::size_t i = 0; i < a.size(); ++i) {
    FUZZ_CHECK(fuzz::sameValue(actual[i], formula(a[i], b[i])));
  }
}

// out = f(a, b) into a separate array, into a itself and into b itself.
template <class Kernel, class Formula>
void checkBinaryKernel(const Vector& a, const Vector& b, Kernel kernel, Formula formula) {
  const auto n = static_cast<std::int32_t>(a.size());
  Vector separate(a.size());
  Vector intoA = a;
  Vector intoB = b;
  (signalDsp.*kernel)(separate.data(), a.data(), b.data(), n);
  (signalDsp.*kernel)(intoA.data(), intoA.data(), b.data(), n);
  (signalDsp.*kernel)(intoB.data(), a.data(), intoB.data(), n);
  // Both inputs are still intact here because the aliased runs wrote only to copies, so one
  // expected value serves all three results.
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double expected = formula(a[i], b[i]);
    FUZZ_CHECK(fuzz::sameValue(separate[i], expected));
    FUZZ_CHECK(fuzz::sameValue(intoA[i], expected));
    FUZZ_CHECK(fuzz::sameValue(intoB[i], expected));
  }
}

template <class Kernel, class Formula>
void checkUnaryKernel(const Vector& v, Kernel kernel, Formula formula) {
  const auto n = static_cast<std::int32_t>(v.size());
  Vector separate(v.size());
  Vector inPlace = v;
  (signalDsp.*kernel)(separate.data(), v.data(), n);
  (signalDsp.*kernel)(inPlace.data(), inPlace.data(), n);
  for (std::size_t i = 0; i < v.size(); ++i) {
    FUZZ_CHECK(fuzz::sameValue(separate[i], formula(v[i])));
    FUZZ_CHECK(fuzz::sameValue(inPlace[i], formula(v[i])));
  }
}

template <class Kernel, class Formula>
void checkSelfKernel(const Vector& v, Kernel kernel, Formula formula) {
  Vector actual = v;
  (signalDsp.*kernel)(actual.data(), static_cast<std::int32_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) {
    FUZZ_CHECK(fuzz::sameValue(actual[i], formula(v[i])));
  }
}

// The sliding mean as defined: n - window averages, each summed afresh from the values at the
// call; the rest of v unchanged, and all of v for a window below 1 or of n or more.
Vector plainMovingAverage(const Vector& v, std::int32_t window) {
  // Starting from a copy is what leaves the tail, or the whole record for a window out of range,
  // unchanged.
  Vector result = v;
  const auto n = static_cast<std::int32_t>(v.size());
  if (window < 1) {
    return result;
  }
  // With n = 5 and window = 2, i runs 0 to 2 and the last average takes v[2] and v[3]; elements 3
  // and 4 keep their values and v[4] is never read. A window of n or n + 1 gives no pass at all.
  for (std::int32_t i = 0; i < n - window; ++i) {
    // Reading v rather than result keeps averages already written out of later sums. The ascending
    // order matters too, since rounding depends on it and the results are compared bit for bit.
    double sum = 0.0;
    for (std::int32_t k = 0; k < window; ++k) {
      sum = sum + v[i + k];
    }
    result[i] = sum / static_cast<double>(window);
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  allocation_control::reset();
  fuzz::Input in(data, size);
  // The order of these reads decides what each input byte means, so moving one changes what a
  // saved input exercises.
  const std::int32_t n = in.integer(0, kMaxCount);
  const double s = in.number();
  // The range reaches both kinds of window that must change nothing: -1 and 0 below, n and n + 1
  // above.
  const std::int32_t window = in.integer(-1, n + 1);
  // A used-up input yields byte 0, so very short inputs take the failing branch.
  const bool scratchFails = in.byte() % 4 == 0;
  const Vector a = in.numbers(n);
  // a takes its numbers first; when it exhausts the input, b is all zeros.
  const Vector b = in.numbers(n);

  Vector filled(a.size());
  signalDsp.fillVector(filled.data(), s, n);
  for (const double x : filled) {
    // Filling does no arithmetic, so even the payload of a NaN has to survive, hence the stricter
    // comparison.
    FUZZ_CHECK(fuzz::sameBits(&x, &s, 1));
  }
  checkScalarKernel(a, s, &SignalDsp::addScalar, [](double x, double y) { return x + y; });
  checkScalarKernel(a, s, &SignalDsp::subtractScalar, [](double x, double y) { return x - y; });
  checkScalarKernel(a, s, &SignalDsp::multiplyScalar, [](double x, double y) { return x * y; });
  checkScalarKernel(a, s, &SignalDsp::divideScalar, [](double x, double y) { return x / y; });
  checkInPlaceKernel(a, b, &SignalDsp::multiplyInPlace, [](double x, double y) { return x * y; });
  checkInPlaceKernel(a, b, &SignalDsp::addInPlace, [](double x, double y) { return x + y; });
  checkInPlaceKernel(a, b, &SignalDsp::subtractInPlace, [](double x, double y) { return x - y; });
  checkBinaryKernel(a, b, &SignalDsp::multiplyVectors, [](double x, double y) { return x * y; });
  checkBinaryKernel(a, b, &SignalDsp::addVectors, [](double x, double y) { return x + y; });
  checkBinaryKernel(a, b, &SignalDsp::subtractVectors, [](double x, double y) { return x - y; });
  // The squares may overflow: 1e300 and 0.0 must give infinity, so a kernel that rescales to avoid
  // overflow would fail here.
  checkBinaryKernel(a, b, &SignalDsp::computeMagnitude,
                    [](double x, double y) { return std::sqrt(x * x + y * y); });
  checkUnaryKernel(a, &SignalDsp::squareVector, [](double x) { return x * x; });
  checkUnaryKernel(a, &SignalDsp::sqrtVector, [](double x) { return std::sqrt(x); });
  checkSelfKernel(a, &SignalDsp::absInPlace, [](double x) { return std::fabs(x); });
  checkSelfKernel(a, &SignalDsp::lnInPlace, [](double x) { return std::log(x); });
  checkSelfKernel(a, &SignalDsp::log10InPlace, [](double x) { return std::log10(x); });

  std::vector<std::int16_t> samples16(a.size());
  std::vector<std::int32_t> samples32(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    samples32[i] = static_cast<std::int32_t>(in.word());
    // Narrowing keeps the low 16 bits: 98304 becomes -32768.
    samples16[i] = static_cast<std::int16_t>(samples32[i]);
  }
  Vector converted(a.size());
  signalDsp.fromInt16(converted.data(), samples16.data(), n);
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Plain equality is enough, as integers produce neither NaN nor -0.0 and a double holds each
    // of them exactly.
    FUZZ_CHECK(converted[i] == static_cast<double>(samples16[i]));
  }
  signalDsp.fromInt32(converted.data(), samples32.data(), n);
  for (std::size_t i = 0; i < a.size(); ++i) {
    FUZZ_CHECK(converted[i] == static_cast<double>(samples32[i]));
  }

  // A failed scratch allocation leaves v as it was.
  Vector averaged = a;
  {
    const allocation_control::ScopedAllocationFailure failure(scratchFails ? 1 : 0);
    signalDsp.movingAverage(averaged.data(), window, n);
    FUZZ_CHECK(allocation_control::liveAllocations() == 0);
  }
  // When the allocation is set to fail, a is right for every window, because one out of range
  // changes nothing either. The reference is computed after the failure scope closes, so its own
  // vectors are not affected.
  const Vector expected = scratchFails ? a : plainMovingAverage(a, window);
  FUZZ_CHECK(fuzz::sameValues(averaged.data(), expected.data(), n));
  return 0;
}
