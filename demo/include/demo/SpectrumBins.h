// Reading a spectrum at a fractional bin position, as the harmonic report and the spectrum
// batch do: the position is truncated toward zero and must name a bin of the spectrum.
#pragma once

#include <cstdint>
#include <limits>

// The bin (int) position when it lies in 0 .. binCount - 1; -1 for a position outside the
// spectrum, an infinity or a NaN, none of which may be converted to an index.
inline std::int32_t truncatedBin(double position, std::int32_t binCount) {
  if (!(position > -1.0 && position < static_cast<double>(binCount))) {
    return -1;
  }
  return static_cast<std::int32_t>(position);
}

// Rows of a spectral file for fundamental f: (int)(span * f), the bins below span times the
// fundamental, at most the binCount bins of the spectrum, and none when f names no bin of it.
inline std::int32_t spectralRows(double f, double span, std::int32_t binCount) {
  if (truncatedBin(f, binCount) < 0) {
    return 0;
  }
  const double limit = f * span;
  if (!(limit > 0.0)) {
    return 0;
  }
  return limit < static_cast<double>(binCount) ? static_cast<std::int32_t>(limit) : binCount;
}

// spectrum[(int) position], or NaN when the position names no bin of the binCount entries.
inline double levelAtBin(const double* spectrum, double position, std::int32_t binCount) {
  const std::int32_t bin = truncatedBin(position, binCount);
  return bin < 0 ? std::numeric_limits<double>::quiet_NaN() : spectrum[bin];
}
