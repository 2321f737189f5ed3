// The eight-lane FFT path, compiled for AVX-512F; SignalDsp::fft calls it only where the
// processor and the operating system support AVX-512F.
#define SCOPEDSP_FFT_TARGET __attribute__((target("avx512f")))
#include "detail/FftTransform.h"

namespace scopedsp::fft_detail {

SCOPEDSP_FFT_TARGET void avx512Transform(double* real, double* imag, std::int32_t m,
                                         std::int32_t inverse) {
  vectorTransform<8>(real, imag, m, inverse);
}

}  // namespace scopedsp::fft_detail
