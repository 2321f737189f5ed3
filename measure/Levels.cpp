// Level measurements: extremes, peak-to-peak, RMS, the COSIN-weighted mean, the RMS and mean of
// one full cycle, the reference level chosen by a type code, and weighting by a window.
#include <algorithm>
#include <cstdint>

#include "detail/LevelSearch.h"
#include "dsp/SignalDsp.h"
#include "internal/ArrayMemory.h"
#include "measure/WaveMeasure.h"

using scopedsp::measure::Cycle;
using scopedsp::measure::findCycle;
using scopedsp::measure::permilleLevel;

double WaveMeasure::MeasureMaximum(const double* data, std::int32_t count, std::int32_t) const {
  return Maximum(data, count);
}

double WaveMeasure::MeasureMinimum(const double* data, std::int32_t count, std::int32_t) const {
  return Minimum(data, count);
}

double WaveMeasure::MeasurePeakToPeak(const double* data, std::int32_t count, std::int32_t) const {
  const double maximum = Maximum(data, count);
  return maximum - Minimum(data, count);
}

double WaveMeasure::MeasureAmplitude(const double* data, std::int32_t count,
                                     std::int32_t ignored) const {
  return MeasurePeakToPeak(data, count, ignored);
}

double WaveMeasure::MeasureRms(const double* data, std::int32_t count, std::int32_t) const {
  return signalDsp.computeRms(data, count);
}

double WaveMeasure::MeasureMean(const double* data, std::int32_t count) const {
  const scopedsp::ScratchArray<double> copy(count);
  if (!copy) {
    return 0.0;
  }
  std::copy_n(data, count, copy.get());
  signalDsp.applyWindow(copy.get(), COSIN, count);
  return signalDsp.computeMean(copy.get(), count);
}

namespace {

// The first full cycle after the first crossing of `level`, from its first sample above the
// level to the next one after a sample below it; it runs to the end of the record when the
// record ends first, and is empty when nothing lies above the level after the crossing.
Cycle firstFullCycle(const double* data, std::int32_t count, double level) {
  return findCycle(data, signalDsp.findFirstCrossing(data, level, count), count, level, true);
}

}  // namespace

double WaveMeasure::MeasureCycleRms(const double* data, std::int32_t count, double L) const {
  const double level = permilleLevel(Maximum(data, count), Minimum(data, count), L);
  const Cycle cycle = firstFullCycle(data, count, level);
  return MeasureRms(data + cycle.start, cycle.end - cycle.start, 0);
}

double WaveMeasure::MeasureCycleMean(const double* data, std::int32_t count, double L) const {
  const double level = permilleLevel(Maximum(data, count), Minimum(data, count), L);
  const Cycle cycle = firstFullCycle(data, count, level);
  return signalDsp.computeMean(data + cycle.start, cycle.end - cycle.start);
}

double WaveMeasure::ReferenceLevel(const double* data, std::int32_t count,
                                   std::uint32_t type) const {
  if (type > 16) {
    return 0.0;
  }
  if (type >= 4 && type <= 8) {
    return Minimum(data, count);
  }
  const double maximum = Maximum(data, count);
  return (maximum + Minimum(data, count)) / 2.0;
}

void WaveMeasure::WeightRecord(double* data, const double* window, std::int32_t count) const {
  signalDsp.multiplyInPlace(data, window, count);
}
