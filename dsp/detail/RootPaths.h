// Internal to the square-root kernels: the implementations that sqrtVector and computeMagnitude
// choose from at run time.
//
// Every path runs the same loop over the same per-element formula; they differ only in the
// vector width the compiler may use (2, 4 or 8 lanes). The square root is correctly rounded in
// every width, so the paths give the same bits. The tests call every path the processor runs.
#pragma once

#include <cstdint>

namespace scopedsp::detail {

enum class RootPath { baseline, avx2, avx512 };

// Whether this processor (and its operating system) runs the path.
bool rootPathSupported(RootPath path);

// sqrtVector's and computeMagnitude's loops on the given path, which must be supported.
void sqrtOnPath(RootPath path, double* out, const double* in, std::int32_t n);
void magnitudeOnPath(RootPath path, double* out, const double* re, const double* im,
                     std::int32_t n);

}  // namespace scopedsp::detail
