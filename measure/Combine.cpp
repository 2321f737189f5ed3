// Record combination: negation in place, the vector magnitude of two component records and the
// scaled sum of two records. Outputs may be the very arrays of the inputs.
#include <cstdint>

#include "dsp/SignalDsp.h"
#include "internal/ArrayMemory.h"
#include "internal/BlockWalk.h"
#include "internal/ExactReciprocal.h"
#include "measure/WaveMeasure.h"

void WaveMeasure::Negate(double* data, std::int32_t count) const {
  scopedsp::forEachElement(count, [data](std::int32_t i) { data[i] = data[i] * -1.0; });
}

void WaveMeasure::VectorMagnitude(double* out, const double* a, const double* b,
                                  std::int32_t count) const {
  // Both inputs are read completely into scratch arrays before out is written, so out may be a
  // or b. The squares are not rescaled: components beyond about 1e154 overflow to infinity.
  // Each array is asked for only when the one before it was had; all three are released in the
  // reverse order on return.
  const scopedsp::ScratchArray<double> squaresA(count);
  const scopedsp::ScratchArray<double> squaresB =
      squaresA ? scopedsp::ScratchArray<double>(count) : scopedsp::ScratchArray<double>();
  const scopedsp::ScratchArray<double> sums =
      squaresB ? scopedsp::ScratchArray<double>(count) : scopedsp::ScratchArray<double>();
  if (!sums) {
    return;
  }
  signalDsp.squareVector(squaresA.get(), a, count);
  signalDsp.squareVector(squaresB.get(), b, count);
  signalDsp.addVectors(sums.get(), squaresA.get(), squaresB.get(), count);
  signalDsp.sqrtVector(out, sums.get(), count);
}

void WaveMeasure::AverageRecords(double* out, const double* a, const double* b, double k,
                                 std::int32_t count) const {
  // The sum and the division in one pass over the records: element by element the same
  // operations as addVectors followed by divideScalar, each element read before it is written.
  if (const double reciprocal = scopedsp::exactReciprocal(k); reciprocal != 0.0) {
    scopedsp::forEachElement(count, [=](std::int32_t i) { out[i] = (a[i] + b[i]) * reciprocal; });
    return;
  }
  scopedsp::forEachElement(count, [=](std::int32_t i) { out[i] = (a[i] + b[i]) / k; });
}
