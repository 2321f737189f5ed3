// Envelope decimation: reduces a long record to at most two points per pixel column while
// keeping its extremes, so that a single-sample spike still reaches its height in the picture.
#pragma once

#include <cstdint>

namespace scopedsp::plot {

struct EnvelopePoint {
  std::int64_t index;  // row of the value in the record
  double value;
  bool startsSegment;  // true where the line is not joined to the previous point
};

// Largest number of points decimateEnvelope writes for count values over columns columns.
std::int64_t envelopeCapacity(std::int64_t count, std::int32_t columns);

// Splits the record into min(count, columns) runs of consecutive rows of nearly equal length
// (run c holds rows [c * count / runs, (c + 1) * count / runs)) and writes, per run, its
// smallest and largest finite value in row order (one point when they are the same row).
// With count <= columns every finite value is kept. Non-finite values are left out; the line
// breaks where a whole run had none that are finite, and a run holding one still joins its
// neighbours. Returns the number of points written to out, which must hold
// envelopeCapacity(count, columns) points; columns < 1 or count < 1 write none.
std::int64_t decimateEnvelope(const double* values, std::int64_t count, std::int32_t columns,
                              EnvelopePoint* out);

// The smallest and largest value of count >= 1 envelope points.
struct ValueRange {
  double lowest;
  double highest;
};
ValueRange envelopeRange(const EnvelopePoint* points, std::int64_t count);

}  // namespace scopedsp::plot
