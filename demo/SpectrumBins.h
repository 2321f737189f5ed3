// Reading a spectrum at a fractional bin position, as the harmonic report and the spectrum
// batch do: the position is truncated toward zero.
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

// spectrum[(int) position], or NaN when the position names no bin of the binCount entries.
inline double levelAtBin(const double* spectrum, double position, std::int32_t binCount) {
  const std::int32_t bin = truncatedBin(position, binCount);
  return bin < 0 ? std::numeric_limits<double>::quiet_NaN() : spectrum[bin];
}
