// The running-extreme scan behind the maximum and minimum searches, at vector speed.
//
// The scans this replaces keep a running best and take an element only when it compares
// strictly beyond it, in index order: the first of equal candidates wins (so of +0.0 and -0.0
// the earlier one), and a NaN, against which every comparison is false, is never taken. The
// scan here gives the very same element. Each block of kRunningExtremeBlock elements is first
// reduced in independent lanes with the same strict comparison, which the compiler turns into
// vector max / min instructions; only when the block's extreme lies beyond the running best is
// the block searched again for its first element equal to that extreme, which is exactly the
// element the one-by-one scan would have ended the block holding.
#pragma once

#include <cstdint>

namespace scopedsp {

inline constexpr std::int32_t kRunningExtremeBlock = 256;
inline constexpr std::int32_t kRunningExtremeLanes = 8;

// Which way a scan goes: Beyond{}(x, best) is true when x should replace best.
struct Above {
  constexpr bool operator()(double x, double best) const { return x > best; }
};
struct Below {
  constexpr bool operator()(double x, double best) const { return x < best; }
};

// The index that `best = start; for (i = from; i < count; ++i) if (beyond(values[i], best))
// { best = values[i]; index = i; }` ends with, or -1 when no element is beyond start (also when
// from >= count). values[from .. count - 1] must be readable.
template <class Beyond>
std::int32_t runningExtremeIndex(const double* values, std::int32_t from, std::int32_t count,
                                 double start, Beyond beyond) {
  std::int32_t index = -1;
  double best = start;
  std::int32_t i = from;
  while (count - i >= kRunningExtremeBlock) {
    const double* block = values + i;
    double lane[kRunningExtremeLanes];
    for (double& l : lane) {
      l = best;
    }
    for (std::int32_t k = 0; k < kRunningExtremeBlock; k += kRunningExtremeLanes) {
      for (std::int32_t l = 0; l < kRunningExtremeLanes; ++l) {
        const double x = block[k + l];
        lane[l] = beyond(x, lane[l]) ? x : lane[l];
      }
    }
    double extreme = lane[0];
    for (std::int32_t l = 1; l < kRunningExtremeLanes; ++l) {
      extreme = beyond(lane[l], extreme) ? lane[l] : extreme;
    }
    if (beyond(extreme, best)) {
      // Every element before the first one equal to the extreme lies short of it (or is NaN),
      // so that one is taken and nothing after it in the block is beyond it.
      std::int32_t k = 0;
      while (!(block[k] == extreme)) {
        ++k;
      }
      index = i + k;
      best = block[k];
    }
    i += kRunningExtremeBlock;
  }
  for (; i < count; ++i) {
    if (beyond(values[i], best)) {
      best = values[i];
      index = i;
    }
  }
  return index;
}

}  // namespace scopedsp
