// The four-lane FFT path, compiled for AVX2; SignalDsp::fft calls it only where the processor
// has AVX2.
#define SCOPEDSP_FFT_TARGET __attribute__((target("avx2")))
#include "detail/FftTransform.h"

namespace scopedsp::fft_detail {

SCOPEDSP_FFT_TARGET void avx2Transform(double* real, double* imag, std::int32_t m,
                                       std::int32_t inverse) {
  vectorTransform<4>(real, imag, m, inverse);
}

}  // namespace scopedsp::fft_detail
