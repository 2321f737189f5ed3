// The any-length real transform plan used by the spectra: the plans of dsp/FftPlan.h.
#pragma once

#include "dsp/FftPlan.h"
