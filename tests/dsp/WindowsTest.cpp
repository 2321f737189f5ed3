#include <gtest/gtest.h>

#include "dsp/SignalDsp.h"
