// The averaging demo's inner step: a block of a fresh acquisition's 16-bit samples converted to
// doubles and joined to the earlier record in the same pass, on the fastest path the processor
// runs.
#pragma once

#include <cstdint>

// How the acquisition x joins the earlier record p: the running average (x + p) / divisor as
// WaveMeasure::AverageRecords forms it, or the sum x + p as SignalDsp::addVectors forms it.
enum class Combination { average, sum };

// The ways combineSamples can run, with the same results: plain code for every processor, and
// the same code compiled for processors with AVX2.
enum class CombinePath { baseline, avx2 };

// Whether this processor runs the path.
bool combinePathSupported(CombinePath path);

// For i < count: converted[i] = samples[i] as a double, then out[i] = the combination of
// converted[i] and previous[i] (divisor is used by the average only). Element for element the
// operations of fromInt16 followed by AverageRecords or addVectors, so the same bits. out may
// be previous; converted may be null, and then only out is written; count <= 0 writes nothing.
// The path must be supported.
void combineSamples(CombinePath path, Combination how, double* out, double* converted,
                    const std::int16_t* samples, const double* previous, double divisor,
                    std::int32_t count);
// combineSamples on the fastest supported path.
void combineSamples(Combination how, double* out, double* converted, const std::int16_t* samples,
                    const double* previous, double divisor, std::int32_t count);
