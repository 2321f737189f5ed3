// The window builder of each selector, shared by applyWindow and the spectrum analyser.
#pragma once

#include "dsp/SignalDsp.h"

namespace scopedsp::detail {

// The SignalDsp member that writes the weights of `kind` (RECTG and NOWIN both the rectangular
// one), or nullptr for a selector outside 0 .. 12.
WindowBuilder windowBuilder(WindowKind kind);

}  // namespace scopedsp::detail
