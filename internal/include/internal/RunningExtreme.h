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

// Which way a scan goes: beyond(x, best) is true when x should replace best. Applied to pairs of
// doubles it compares lane by lane.
struct Above {
  template <class T>
  constexpr auto operator()(T x, T best) const {
    return x > best;
  }
};
struct Below {
  template <class T>
  constexpr auto operator()(T x, T best) const {
    return x < best;
  }
};

namespace detail {

// Two doubles, the width every x86-64 processor has; four of them make the eight lanes of a
// block's reduction. The lane-wise select of the same strict comparison becomes a vector max or
// min instruction, whose NaN and equal-operand rules are exactly those of the comparison.
using DoublePair = double __attribute__((vector_size(16)));
inline constexpr std::int32_t kPairsPerStep = 4;
inline constexpr std::int32_t kStep = 2 * kPairsPerStep;

inline DoublePair loadPair(const double* at) {
  DoublePair pair;
  __builtin_memcpy(&pair, at, sizeof pair);
  return pair;
}

// The extreme of best and block[0 .. kRunningExtremeBlock - 1] by the strict comparison: a value
// of the block beyond best, or best itself. Of equal values (+0.0 and -0.0) it may give either.
template <class Beyond>
double blockExtreme(const double* block, double best, Beyond beyond) {
  DoublePair lanes[kPairsPerStep];
  for (DoublePair& pair : lanes) {
    pair = DoublePair{best, best};
  }
  for (std::int32_t k = 0; k < kRunningExtremeBlock; k += kStep) {
    for (std::int32_t p = 0; p < kPairsPerStep; ++p) {
      const DoublePair x = loadPair(block + k + 2 * p);
      lanes[p] = beyond(x, lanes[p]) ? x : lanes[p];
    }
  }
  double extreme = best;
  for (const DoublePair& pair : lanes) {
    for (std::int32_t l = 0; l < 2; ++l) {
      extreme = beyond(pair[l], extreme) ? pair[l] : extreme;
    }
  }
  return extreme;
}

}  // namespace detail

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
    const double extreme = detail::blockExtreme(block, best, beyond);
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
