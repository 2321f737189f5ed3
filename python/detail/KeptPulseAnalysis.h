// The Python PulseAnalysis: the analysis and a copy of the samples it was made from, so that it
// pickles as its record and options and is analysed again when loaded.
#pragma once

#include <vector>

#include "measure/Transitions.h"

namespace scopedsp::python {

struct KeptPulseAnalysis : PulseAnalysis {
  KeptPulseAnalysis(PulseAnalysis analysis, std::vector<double> samples);
  std::vector<double> record;  // the whole record given, before any gate
};

}  // namespace scopedsp::python
