// The synthetic acquisitions: six test-signal generators, the ringing burst and the noisy
// acquisition as doubles. Every cosine term goes through the term cache, which computes it once
// per distinct term and record length.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "demo/CheckedArray.h"
#include "demo/DemoRunner.h"
#include "demo/RandomSource.h"
#include "demo/SampleCombine.h"
#include "demo/TermCache.h"
#include "internal/MathConstants.h"

namespace {

using scopedsp::kPi;

constexpr std::int32_t kCyclesPerRecord = 32;
// A tone needs at least one sample per cycle, a square wave at least one per half cycle.
constexpr std::int32_t kMinToneCount = kCyclesPerRecord;
constexpr std::int32_t kMinSquareCount = 2 * kCyclesPerRecord;

// The number printed when the scratch record of acquireNoisy cannot be obtained.
constexpr std::int32_t kNoisyScratchLine = 280;

// A term as a sample: value + 0.49 truncated toward zero, low 16 bits kept. A value that is not
// a number (or too large for any sample) gives 0 instead of an undefined conversion.
std::int16_t toSample(double value) {
  const double rounded = value + 0.49;
  if (!(rounded > -2147483648.0 && rounded < 2147483648.0)) {
    return 0;
  }
  return static_cast<std::int16_t>(static_cast<std::int32_t>(rounded));
}

// Adds a term with 16-bit wrap-around.
void addTerm(std::int16_t& sample, std::int16_t term) {
  sample = static_cast<std::int16_t>(sample + term);
}

void clearRecord(RawRecord record, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    record[i] = 0;
  }
}

// Samples per signal cycle.
double cycleLength(std::int32_t count) {
  return static_cast<double>(count / kCyclesPerRecord);
}

// The phase in radians.
double phaseAngle(double phase) {
  return ((phase / 360.0) * 2.0) * kPi;
}

// Angle of sample i for harmonic k, with factor = 2k: ((i / P) * 2k) * pi.
double harmonicAngle(std::int32_t i, double cycle, double factor) {
  return ((i / cycle) * factor) * kPi;
}

// Adds a term to a sample, or stores it there.
void applySample(std::int16_t& sample, std::int16_t term, TermUse use) {
  if (use == TermUse::store) {
    sample = term;
  } else {
    addTerm(sample, term);
  }
}

// cos(thetak(i) + phi) * amplitude for every sample, factor = 2k.
void phasedHarmonic(RawRecord record, const TermParameters& p, std::int32_t count, TermUse use) {
  const double cycle = cycleLength(count);
  for (std::int32_t i = 0; i < count; ++i) {
    applySample(record[i],
                toSample(std::cos(harmonicAngle(i, cycle, p.factor) + p.phi) * p.amplitude), use);
  }
}

// cos(thetak(i)) * amplitude for every sample, without phase.
void unphasedHarmonic(RawRecord record, const TermParameters& p, std::int32_t count, TermUse use) {
  const double cycle = cycleLength(count);
  for (std::int32_t i = 0; i < count; ++i) {
    applySample(record[i], toSample(std::cos(harmonicAngle(i, cycle, p.factor)) * p.amplitude),
                use);
  }
}

// The damped burst of addRinging over its n = count samples: ((cos(theta) * 400) * (n - j)) / n
// with theta = ((j / n) * 10) * pi.
void ringing(RawRecord position, const TermParameters& /*parameters*/, std::int32_t n,
             TermUse use) {
  const double length = static_cast<double>(n);
  for (std::int32_t j = 0; j < n; ++j) {
    const double theta = ((j / length) * 10.0) * kPi;
    const double y = ((std::cos(theta) * 400.0) * static_cast<double>(n - j)) / length;
    applySample(position[j], toSample(y), use);
  }
}

constexpr double kFundamentalFactor = 2.0;

// Stores the fundamental, cos(theta1(i) + phi) * amplitude, into every sample.
void storeFundamental(RawRecord record, double phi, double amplitude, std::int32_t count) {
  applyTerm(record, phasedHarmonic, {kFundamentalFactor, phi, amplitude}, count, TermUse::store);
}

// Stores the fundamental without phase, cos(theta1(i)) * amplitude.
void storeFundamental(RawRecord record, double amplitude, std::int32_t count) {
  applyTerm(record, unphasedHarmonic, {kFundamentalFactor, 0.0, amplitude}, count, TermUse::store);
}

// Adds harmonic k (factor = 2k) with phase, cos(thetak(i) + phi) * amplitude, in one pass.
void addHarmonic(RawRecord record, double factor, double phi, double amplitude,
                 std::int32_t count) {
  applyTerm(record, phasedHarmonic, {factor, phi, amplitude}, count, TermUse::add);
}

// +level in the odd half periods, -level in the even ones, so the record starts low.
void storeSquare(RawRecord record, std::int16_t level, std::int32_t halfPeriod,
                 std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    record[i] = (i / halfPeriod) % 2 == 1 ? level : static_cast<std::int16_t>(-level);
  }
}

}  // namespace

void DemoRunner::makeClean(RawRecord record, double phase, std::int32_t count) const {
  if (count < kMinToneCount) {
    clearRecord(record, count);
    return;
  }
  storeFundamental(record, phaseAngle(phase), 32767.5, count);
}

void DemoRunner::makeDirty(RawRecord record, double phase, std::int32_t count) const {
  if (count < kMinToneCount) {
    clearRecord(record, count);
    return;
  }
  // The same phase angle goes to every harmonic; the fundamental has none.
  const double phi = phaseAngle(phase);
  storeFundamental(record, 19660.0, count);
  addHarmonic(record, 4.0, phi, 1966.0, count);
  addHarmonic(record, 6.0, phi, 1966.0, count);
  addHarmonic(record, 8.0, phi, 1966.0, count);
}

void DemoRunner::makeNoisy(RawRecord record, double phase, std::int32_t count) const {
  if (count < kMinToneCount) {
    clearRecord(record, count);
    return;
  }
  storeFundamental(record, phaseAngle(phase), 16384.0, count);
  discardDrawsToFirstEven();
  addRandomHalves(record, count);
}

void DemoRunner::makeDisto(RawRecord record, double phase, std::int32_t count) const {
  if (count < kMinToneCount) {
    clearRecord(record, count);
    return;
  }
  storeFundamental(record, 29490.0, count);
  addHarmonic(record, 4.0, phaseAngle(phase), 2949.0, count);
}

void DemoRunner::makeSquare(RawRecord record, double /*phase*/, std::int32_t count) const {
  if (count < kMinSquareCount) {
    clearRecord(record, count);
    return;
  }
  storeSquare(record, 32767, (count / kCyclesPerRecord) / 2, count);
}

void DemoRunner::makeGlitch(RawRecord record, double /*phase*/, std::int32_t count) const {
  if (count < kMinSquareCount) {
    clearRecord(record, count);
    return;
  }
  const std::int32_t halfPeriod = (count / kCyclesPerRecord) / 2;
  const std::int32_t burstLength = (count / kCyclesPerRecord) / 4;
  storeSquare(record, 10000, halfPeriod, count);
  // A burst starts at every sample of a high half period except the record's last one; the
  // bursts overlap and add up.
  for (std::int32_t i = 0; i < count; ++i) {
    if ((i / halfPeriod) % 2 == 1 && count - i > halfPeriod) {
      addRinging(record + i, burstLength);
    }
  }
}

void DemoRunner::addRinging(RawRecord position, std::int32_t n) const {
  applyTerm(position, ringing, {0.0, 0.0, 0.0}, n, TermUse::add);
}

void DemoRunner::acquireNoisy(double* out, std::int32_t count) const {
  if (count <= 0) {
    return;
  }
  const scopedsp::ScratchArray<std::int16_t> scratch =
      obtainCheckedScratch<std::int16_t>(count, kNoisyScratchLine);
  makeNoisy(scratch.get(), 0.0, count);
  signalDsp.fromInt16(out, scratch.get(), count);
}

namespace {

// The noisy acquisition of acquireNoisy, converted and combined with previous into out a block
// at a time, each block's doubles held in buffer.
void combineNoisy(Combination how, double* out, const double* previous, double* buffer,
                  double divisor, std::int32_t count) {
  if (count <= 0) {
    return;
  }
  const scopedsp::ScratchArray<std::int16_t> scratch =
      obtainCheckedScratch<std::int16_t>(count, kNoisyScratchLine);
  demoRunner.makeNoisy(scratch.get(), 0.0, count);
  for (std::int32_t first = 0; first < count; first += DemoRunner::kNoisyBlock) {
    const std::int32_t length =
        count - first < DemoRunner::kNoisyBlock ? count - first : DemoRunner::kNoisyBlock;
    combineSamples(how, out + first, buffer, scratch.get() + first, previous + first, divisor,
                   length);
  }
}

}  // namespace

namespace {

// Rounds of combineNoisy handled together: their random states fit a small array.
constexpr std::int32_t kRoundChunk = 256;
// The record's block that all rounds of a chunk combine into in turn: its doubles (8 kB), its
// samples and the tone's (2 kB each) stay in the first-level cache.
constexpr std::int32_t kRoundsBlock = 1024;

// `rounds` calls of combineNoisy(how, out, out, buffer, divisor, count) in a row, with the
// same bits in out (no buffer is written), the same allocations in the same order and the source
// left where they leave it. Each round's scratch record is obtained (and released) in its turn; the
// first one holds the tone, which every round shares. The source is moved on round by round, each
// round's first state kept; then the record is walked a block at a time, and every round of the
// chunk is combined into the block while it stays in the first-level cache, each round's state
// moving on to where its block's draws end.
void combineNoisyRounds(Combination how, double* out, double divisor, std::int32_t rounds,
                        std::int32_t count) {
  if (count <= 0) {
    return;
  }
  const bool noisy = count >= kMinToneCount;
  scopedsp::ScratchArray<std::int16_t> tone;
  for (std::int32_t done = 0; done < rounds; done += kRoundChunk) {
    const std::int32_t chunk = rounds - done < kRoundChunk ? rounds - done : kRoundChunk;
    std::uint32_t starts[kRoundChunk];
    for (std::int32_t r = 0; r < chunk; ++r) {
      if (!tone) {
        tone = obtainCheckedScratch<std::int16_t>(count, kNoisyScratchLine);
        if (noisy) {
          storeFundamental(tone.get(), phaseAngle(0.0), 16384.0, count);
        } else {
          clearRecord(tone.get(), count);
        }
      } else {
        static_cast<void>(obtainCheckedScratch<std::int16_t>(count, kNoisyScratchLine));
      }
      if (noisy) {
        discardDrawsToFirstEven();
        starts[r] = skipNoise(count);
      }
    }
    for (std::int32_t first = 0; first < count; first += kRoundsBlock) {
      const std::int32_t length = count - first < kRoundsBlock ? count - first : kRoundsBlock;
      for (std::int32_t r = 0; r < chunk; ++r) {
        std::int16_t samples[kRoundsBlock];
        std::memcpy(samples, tone.get() + first,
                    static_cast<std::size_t>(length) * sizeof(std::int16_t));
        if (noisy) {
          starts[r] = addNoiseFrom(starts[r], 0, samples, length);
        }
        combineSamples(how, out + first, nullptr, samples, out + first, divisor, length);
      }
    }
  }
}

}  // namespace

void DemoRunner::averageNoisyRounds(double* filtered, double divisor, std::int32_t rounds,
                                    std::int32_t count) const {
  combineNoisyRounds(Combination::average, filtered, divisor, rounds, count);
}

void DemoRunner::sumNoisyRounds(double* filtered, std::int32_t rounds, std::int32_t count) const {
  combineNoisyRounds(Combination::sum, filtered, 0.0, rounds, count);
}

void DemoRunner::averageNoisy(double* out, const double* previous, double* buffer, double divisor,
                              std::int32_t count) const {
  combineNoisy(Combination::average, out, previous, buffer, divisor, count);
}

void DemoRunner::sumNoisy(double* out, const double* previous, double* buffer,
                          std::int32_t count) const {
  combineNoisy(Combination::sum, out, previous, buffer, 0.0, count);
}
