// The stages of the mixed-radix transform (see RadixPaths.h), written once for W lanes (1, 2, 4
// or 8 doubles at a time).
//
// Included by one source file per instruction set, which defines SCOPEDSP_RADIX_TARGET first (a
// target attribute, or nothing for the baseline). Everything here has internal linkage, so each
// of those files gets its own copy compiled for its instruction set and no copy can stand in for
// another at link time.
//
// A stage with stride s >= W takes W consecutive q at once (their points are contiguous); the
// first stage (s = 1) takes W consecutive p at once instead (contiguous in the input, scattered
// R apart in the output); any other stage with s < W, and the remainders, go one pair at a time.
// Each lane performs exactly the operations of the one-at-a-time code, so all paths agree bit
// for bit.
//
// The kernels live by concern: RadixLanes.h (vector arithmetic), RadixButterflies.h (the small
// DFTs), RadixStages.h (the stages and their run) and RadixPasses.h (split, join and the real
// transform's pass); this header gathers them into one path's table.
#pragma once

#ifndef SCOPEDSP_RADIX_TARGET
#error \
    "define SCOPEDSP_RADIX_TARGET (a target attribute or nothing) before including RadixKernels.h"
#endif

#include "detail/RadixPasses.h"
#include "detail/RadixPaths.h"
#include "detail/RadixStages.h"

namespace scopedsp::radix_detail {
namespace {

template <int W>
constexpr PathKernels pathKernels() {
  return {runStages<W>, splitPoints<W>, joinPoints<W>, realForwardPass<W>, realInversePass<W>};
}

}  // namespace
}  // namespace scopedsp::radix_detail
