// Internal to the FFT: the implementations that SignalDsp::fft chooses from at run time.
//
// Each path is a complete transform for every m in 0 .. 30, with the same results bit for bit:
// the paths differ only in how many butterflies they do at once (2, 4 or 8 lanes) and in the
// order of independent butterflies, never in the operations a butterfly performs or in the
// twiddle values it uses. The tests call every path the processor supports.
#pragma once

#include <cstdint>

namespace scopedsp::fft_detail {

constexpr std::int32_t kLargestLog2Size = 30;

// The transform loop by loop as defined, for any m in 0 .. 30: the reference the other paths
// must equal, and the transform for sizes too small to vectorise.
void plainTransform(double* real, double* imag, std::int32_t m, std::int32_t inverse);

// Two lanes: runs on every x86-64 processor (and is plain portable code elsewhere).
void baselineTransform(double* real, double* imag, std::int32_t m, std::int32_t inverse);

#if SCOPEDSP_FFT_X86_PATHS
// Four lanes, for processors with AVX2.
void avx2Transform(double* real, double* imag, std::int32_t m, std::int32_t inverse);
// Eight lanes, for processors with AVX-512F.
void avx512Transform(double* real, double* imag, std::int32_t m, std::int32_t inverse);
#endif

// Whether this processor (and its operating system) runs each path.
bool avx2Supported();
bool avx512Supported();

}  // namespace scopedsp::fft_detail
