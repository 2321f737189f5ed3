// The process-wide pseudo-random source of the noisy signals, drawn one value at a time or a
// whole record of noise at once.
#pragma once

#include <cstdint>

#include "dsp/SignalDsp.h"

// The next draw: state = state * 214013 + 2531011 (mod 2^32), starting at 1; returns
// (state >> 16) & 0x7FFF.
std::int32_t nextRandom();

// Draws until a value is even; every value drawn, the even one included, is discarded.
void discardDrawsToFirstEven();

// Adds the halves (0 .. 16383) of the next count draws to record[0 .. count - 1], one draw per
// sample in index order, with 16-bit wrap-around. Gives the values of count calls of nextRandom
// and leaves the source where they would. Uses the fastest path the processor runs.
void addRandomHalves(RawRecord record, std::int32_t count);

// Moves the source on by count draws (count >= 0) as addRandomHalves would, in a few steps,
// without using them; returns the state it started from, for addNoiseFrom.
std::uint32_t skipNoise(std::int32_t count);

// Adds to record[0 .. count - 1] the halves of the draws skipped + 1 .. skipped + count after
// the state `start` that skipNoise returned: the samples addRandomHalves would have added at
// offsets skipped .. skipped + count - 1 had it been called instead of skipNoise. Leaves the
// source alone; skipped >= 0, and a count <= 0 adds nothing. Returns the state after draw
// skipped + count, from which the next samples continue with skipped = 0.
std::uint32_t addNoiseFrom(std::uint32_t start, std::int32_t skipped, RawRecord record,
                           std::int32_t count);

// The ways addRandomHalves can draw, with the same results: plain code for every processor,
// and the same code compiled for processors with AVX2.
enum class NoisePath { baseline, avx2 };

// Whether this processor runs the path.
bool noisePathSupported(NoisePath path);
// addRandomHalves on the given path, which must be supported.
void addRandomHalves(NoisePath path, RawRecord record, std::int32_t count);
