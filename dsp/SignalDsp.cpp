/*
 * Defines the one shared signalDsp object, through which SpectrumAnalyzerPlan reaches the window
 * builders and fft.
 */
#include "dsp/SignalDsp.h"

SignalDsp signalDsp;
