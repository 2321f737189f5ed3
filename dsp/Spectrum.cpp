#include "dsp/SignalDsp.h"
