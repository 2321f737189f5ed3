// DemoRunner: the console demo that synthesises oscilloscope records, analyses them with
// SignalDsp and WaveMeasure, writes graph data files under Data/ and starts the graph viewer.
#pragma once

#include <cstdint>

#include "dsp/SignalDsp.h"

// Element count of every record of the run (2^14) and the nominal sample rate in Hz.
inline constexpr std::int32_t kRecordLength = 16384;
inline constexpr double kSampleRate = 16384.0;

class DemoRunner {
public:
  // Runs the four phases; returns 0 after a complete run. Ends the process with status 1 after
  // an allocation failure of a run buffer or a failed self-check.
  std::int32_t run() const;

  // ---- Test signal generators: 32 cycles per record, count samples written. The shared
  // signature (record, phase in degrees, count) lets a table hold any of them. Every term is
  // rounded as value + 0.49 truncated toward zero and added with 16-bit wrap-around. A count
  // too small for one sample per cycle step (below 32, or below 64 for the square waves) gives
  // a record of zeros; a count <= 0 writes nothing.
  void makeClean(RawRecord record, double phase, std::int32_t count) const;
  void makeDirty(RawRecord record, double phase, std::int32_t count) const;
  // Draws from nextRandom: odd values until the first even one (all discarded), then one value
  // per sample, whose half (0 .. 16383) is added to it.
  void makeNoisy(RawRecord record, double phase, std::int32_t count) const;
  void makeDisto(RawRecord record, double phase, std::int32_t count) const;
  // The phase is ignored by both square waves; the record starts low.
  void makeSquare(RawRecord record, double phase, std::int32_t count) const;
  void makeGlitch(RawRecord record, double phase, std::int32_t count) const;
  // Adds a damped burst of n samples (five cosine cycles, amplitude 400 decaying to 0).
  void addRinging(RawRecord position, std::int32_t n) const;
  // A fresh noisy acquisition (makeNoisy at phase 0) as doubles. Ends the process with status 1
  // after "Error from line 280, memory allocation" when its scratch record cannot be obtained.
  void acquireNoisy(double* out, std::int32_t count) const;
  // A fresh noisy acquisition x, the record acquireNoisy would write, combined with `previous`
  // as it is converted: averageNoisy writes out[i] = WaveMeasure::AverageRecords' (x[i] +
  // previous[i]) / divisor, sumNoisy writes out[i] = x[i] + previous[i] as addVectors forms it.
  // The doubles of x exist only a block of kNoisyBlock samples at a time, in buffer (which holds
  // at least min(count, kNoisyBlock) doubles), so each acquisition is one pass over the records.
  // out may be previous. Ends the process like acquireNoisy when its scratch record cannot be
  // obtained; a count <= 0 writes nothing.
  static constexpr std::int32_t kNoisyBlock = 512;
  void averageNoisy(double* out, const double* previous, double* buffer, double divisor,
                    std::int32_t count) const;
  void sumNoisy(double* out, const double* previous, double* buffer, std::int32_t count) const;
  // `rounds` (>= 0) rounds of averageNoisy or sumNoisy, each combining a fresh acquisition with
  // the result of the round before, kept in filtered (count doubles): filtered ends with
  // the bits the rounds one after the other leave, the random source where they leave it, and
  // the scratch records obtained in the same order (the first is kept for the call, each other
  // one released at once), so an allocation failure ends the process the same way. The rounds
  // are computed a block of the record at a time, which then stays in the first-level cache.
  // No doubles of the acquisitions are kept: each block's samples go straight into filtered.
  void averageNoisyRounds(double* filtered, double divisor, std::int32_t rounds,
                          std::int32_t count) const;
  void sumNoisyRounds(double* filtered, std::int32_t rounds, std::int32_t count) const;

  // The self-check: builds a 32-cycle square wave in v and requires MeasurePeriod,
  // MeasureFrequency and doFFT to return its known period and frequency. Prints the results;
  // on the first mismatch it reports on standard error and ends the process with status 1.
  // A count below 64 holds no full square wave and fails the cycle count.
  void verifySquareWave(double* v, std::int32_t count) const;
};

extern DemoRunner demoRunner;

using Generator = void (DemoRunner::*)(RawRecord, double, std::int32_t) const;
