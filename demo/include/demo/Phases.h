// The phases of a demo run, in the order the run frame calls them (the self-check, the third, is
// DemoRunner::verifySquareWave). Every buffer holds count elements; dbFactor is 20 / ln 10.
#pragma once

#include <cstdint>

#include "dsp/SignalDsp.h"

// Harmonic report: four identical passes that print the fundamental of a tone with harmonics
// and of a clean tone, and the levels of their harmonics two to five in dB (72 lines). The
// records are weighted by the Gaussian window built into windowVec and analysed by doFFT with
// the rectangular window.
void runHarmonicReport(RawRecord rawRecord, SampleVector signalVec, SampleVector spectrumVec,
                       SampleVector windowVec, double dbFactor, std::int32_t count);

// Spectrum batch: for every test case a time record (.RAW), a spectrum in dB relative to the
// fundamental (.DAT) and a phase spectrum in degrees (.PHA) under Data. The transform spans the
// whole record, so count must be a power of two; for any other count the batch prints its
// progress text and writes no file.
void runSpectrumBatch(RawRecord rawRecord, SampleVector windowVec, SampleVector realVec,
                      SampleVector imagVec, SampleVector spectrumVec, double dbFactor,
                      std::int32_t count);

// Averaging demo: writes one noisy acquisition to Data/Noisy.dat, a running average of 4096 more
// to Data/Filter.dat and the mean of 4096 further ones (on top of that average) to
// Data/OtherFilter.dat, starting the viewer on each. Obtains its three vectors itself; when one
// cannot be had it ends the process with status 1 after "Error from line 700/705/710, memory
// allocation".
void runAveragingDemo(std::int32_t count);
