// Internal to the windows: the array API's per-point window builders in range form, so that a
// window's points can be built in pieces (on several threads) with the bits of the whole build.
#pragma once

#include <cstdint>

#include "dsp/SignalDsp.h"

namespace scopedsp::window_detail {

// Writes w[begin .. end - 1] (0 <= begin <= end <= count) of the count-point window `kind`, each
// point by the very expression of the array builder (which builds [0, count) through this), so
// any split of [0, count) into ranges gives the builder's weights bit for bit. For count 1 the
// point is 1.0 as the builder writes it. Returns false, writing nothing, for a kind whose weights
// depend on each other (KBDER and KBDHN, built from a running sum) or a selector outside 0 ... 12.
bool buildWindowRange(WindowKind kind, double* w, std::int32_t count, std::int32_t begin,
                      std::int32_t end);

// Whether buildWindowRange builds `kind`.
bool buildsInRanges(WindowKind kind);

}  // namespace scopedsp::window_detail
