// The square-root kernels: hypotenuse, sqrtVector and computeMagnitude, each loop compiled for
// the baseline processor and, on x86-64, for AVX2 and AVX-512F, the widest the processor runs
// chosen once.
//
// This file is compiled with -fno-math-errno. The square root is correctly rounded, so the
// processor's square-root instructions give exactly the bits the library call does; the flag
// only drops the call that would set errno for a negative argument, which lets the compiler
// vectorise the loops. Nothing else in the file depends on errno.
#include <cmath>
#include <cstdint>

#include "detail/RootPaths.h"
#include "dsp/SignalDsp.h"
#include "internal/BlockWalk.h"

using scopedsp::forEachElement;
using scopedsp::detail::RootPath;

double hypotenuse(double a, double b) {
  return std::sqrt(a * a + b * b);
}

namespace {

[[gnu::always_inline]] inline void sqrtLoop(double* out, const double* in, std::int32_t n) {
  forEachElement(n, [=](std::int32_t i) { out[i] = std::sqrt(in[i]); });
}

[[gnu::always_inline]] inline void magnitudeLoop(double* out, const double* re, const double* im,
                                                 std::int32_t n) {
  forEachElement(n, [=](std::int32_t i) { out[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]); });
}

void sqrtBaseline(double* out, const double* in, std::int32_t n) {
  sqrtLoop(out, in, n);
}

void magnitudeBaseline(double* out, const double* re, const double* im, std::int32_t n) {
  magnitudeLoop(out, re, im, n);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void sqrtAvx2(double* out, const double* in, std::int32_t n) {
  sqrtLoop(out, in, n);
}

__attribute__((target("avx2"))) void magnitudeAvx2(double* out, const double* re, const double* im,
                                                   std::int32_t n) {
  magnitudeLoop(out, re, im, n);
}

__attribute__((target("avx512f"))) void sqrtAvx512(double* out, const double* in, std::int32_t n) {
  sqrtLoop(out, in, n);
}

__attribute__((target("avx512f"))) void magnitudeAvx512(double* out, const double* re,
                                                        const double* im, std::int32_t n) {
  magnitudeLoop(out, re, im, n);
}
#endif

RootPath fastestRootPath() {
  static const RootPath fastest = [] {
    if (scopedsp::detail::rootPathSupported(RootPath::avx512)) {
      return RootPath::avx512;
    }
    if (scopedsp::detail::rootPathSupported(RootPath::avx2)) {
      return RootPath::avx2;
    }
    return RootPath::baseline;
  }();
  return fastest;
}

}  // namespace

namespace scopedsp::detail {

bool rootPathSupported(RootPath path) {
#if defined(__x86_64__)
  switch (path) {
    case RootPath::baseline:
      return true;
    case RootPath::avx2:
      return __builtin_cpu_supports("avx2");
    case RootPath::avx512:
      return __builtin_cpu_supports("avx512f");
  }
  return false;
#else
  return path == RootPath::baseline;
#endif
}

void sqrtOnPath(RootPath path, double* out, const double* in, std::int32_t n) {
#if defined(__x86_64__)
  if (path == RootPath::avx512) {
    sqrtAvx512(out, in, n);
    return;
  }
  if (path == RootPath::avx2) {
    sqrtAvx2(out, in, n);
    return;
  }
#endif
  sqrtBaseline(out, in, n);
}

void magnitudeOnPath(RootPath path, double* out, const double* re, const double* im,
                     std::int32_t n) {
#if defined(__x86_64__)
  if (path == RootPath::avx512) {
    magnitudeAvx512(out, re, im, n);
    return;
  }
  if (path == RootPath::avx2) {
    magnitudeAvx2(out, re, im, n);
    return;
  }
#endif
  magnitudeBaseline(out, re, im, n);
}

}  // namespace scopedsp::detail

void SignalDsp::sqrtVector(double* out, const double* in, std::int32_t n) const {
  scopedsp::detail::sqrtOnPath(fastestRootPath(), out, in, n);
}

// hypotenuse(re[i], im[i]) for every i: the same formula, written out so that it vectorises.
void SignalDsp::computeMagnitude(double* out, const double* re, const double* im,
                                 std::int32_t n) const {
  scopedsp::detail::magnitudeOnPath(fastestRootPath(), out, re, im, n);
}
