// The square-root kernels: hypotenuse, sqrtVector and computeMagnitude.
//
// This file is compiled with -fno-math-errno. The square root is correctly rounded, so the
// processor's square-root instruction gives exactly the bits the library call does; the flag
// only drops the call that would set errno for a negative argument, which lets the compiler
// vectorise the loops. Nothing else in the file depends on errno.
#include <cmath>
#include <cstdint>

#include "dsp/SignalDsp.h"
#include "internal/BlockWalk.h"

using scopedsp::forEachElement;

double hypotenuse(double a, double b) {
  return std::sqrt(a * a + b * b);
}

void SignalDsp::sqrtVector(double* out, const double* in, std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { out[i] = std::sqrt(in[i]); });
}

void SignalDsp::computeMagnitude(double* out, const double* re, const double* im,
                                 std::int32_t n) const {
  forEachElement(n, [=](std::int32_t i) { out[i] = hypotenuse(re[i], im[i]); });
}
