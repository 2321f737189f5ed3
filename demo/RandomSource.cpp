// The pseudo-random source: state = state * 214013 + 2531011 (mod 2^32), starting at 1, each
// draw giving (state >> 16) & 0x7FFF.
//
// A record of noise is drawn in 32 interleaved lanes. Lane j gives draws j, j + 32, j + 64, ...
// and moves on 32 states at a time with the composed recurrence state -> A * state + C
// (mod 2^32), which is exactly 32 single steps. The lanes are independent, so they run in
// vector registers; the samples after the last whole block of 32 take single steps. Either
// way every sample receives the draw the single steps would give it, and the source ends in
// the state the last draw left.
#include "demo/RandomSource.h"

#include <cstdint>
#include <cstring>

#include "demo/DemoRunner.h"

namespace {

// state -> multiplier * state + increment, modulo 2^32.
struct AffineStep {
  std::uint32_t multiplier;
  std::uint32_t increment;

  constexpr std::uint32_t operator()(std::uint32_t state) const {
    return state * multiplier + increment;
  }
};

constexpr AffineStep kStep{214013u, 2531011u};

// The recurrence applied `steps` times, composed into one step.
constexpr AffineStep composed(std::int32_t steps) {
  AffineStep total{1u, 0u};
  for (std::int32_t k = 0; k < steps; ++k) {
    total = {total.multiplier * kStep.multiplier,
             total.increment * kStep.multiplier + kStep.increment};
  }
  return total;
}

// The recurrence applied `steps` times, composed by repeated squaring.
AffineStep jumped(std::int64_t steps) {
  AffineStep total{1u, 0u};
  AffineStep power = kStep;
  for (; steps > 0; steps /= 2) {
    if (steps % 2 == 1) {
      total = {total.multiplier * power.multiplier,
               total.increment * power.multiplier + power.increment};
    }
    power = {power.multiplier * power.multiplier,
             power.increment * power.multiplier + power.increment};
  }
  return total;
}

// Four vectors of eight lanes: enough independent multiplications to keep the multiplier busy.
constexpr std::int32_t kVectorWidth = 8;
constexpr std::int32_t kVectors = 4;
constexpr std::int32_t kLanes = kVectorWidth * kVectors;
constexpr AffineStep kLaneStep = composed(kLanes);

static_assert(kLaneStep(1u) == [] {
  std::uint32_t state = 1u;
  for (std::int32_t k = 0; k < kLanes; ++k) {
    state = kStep(state);
  }
  return state;
}());

using LaneStates = std::uint32_t __attribute__((vector_size(kVectorWidth * sizeof(std::uint32_t))));

// Lane j starts at the state j + 1 steps on: those steps composed, for every lane.
struct LaneStarts {
  std::uint32_t multipliers[kLanes];
  std::uint32_t increments[kLanes];
};

constexpr LaneStarts kLaneStarts = [] {
  LaneStarts starts{};
  for (std::int32_t j = 0; j < kLanes; ++j) {
    const AffineStep step = composed(j + 1);
    starts.multipliers[j] = step.multiplier;
    starts.increments[j] = step.increment;
  }
  return starts;
}();
// The samples are added as unsigned 16-bit lanes: the same bits as the signed samples, and an
// addition that wraps by definition (a signed vector addition that overflows is undefined).
using LaneSamples =
    std::uint16_t __attribute__((vector_size(kVectorWidth * sizeof(std::uint16_t))));

std::uint32_t randomState = 1;

constexpr std::int32_t drawnValue(std::uint32_t state) {
  return static_cast<std::int32_t>((state >> 16) & 0x7FFFu);
}

// Adds the halves of the draws for the first `blocks` * kLanes samples, starting after `state`;
// returns the state after the last of those draws.
[[gnu::always_inline]] inline std::uint32_t addHalvesInLanes(RawRecord record, std::int32_t blocks,
                                                             std::uint32_t state) {
  // Each lane's first state straight from `state`, with no chain of dependent steps.
  LaneStates lanes[kVectors];
  for (std::int32_t v = 0; v < kVectors; ++v) {
    LaneStates multipliers;
    LaneStates increments;
    std::memcpy(&multipliers, kLaneStarts.multipliers + v * kVectorWidth, sizeof multipliers);
    std::memcpy(&increments, kLaneStarts.increments + v * kVectorWidth, sizeof increments);
    lanes[v] = state * multipliers + increments;
  }
  for (std::int32_t block = 0; block < blocks; ++block) {
    std::int16_t* samples = record + static_cast<std::ptrdiff_t>(block) * kLanes;
    for (std::int32_t v = 0; v < kVectors; ++v) {
      // (state >> 16) & 0x7FFF halved is (state >> 17) & 0x3FFF.
      LaneSamples sum;
      std::memcpy(&sum, samples + v * kVectorWidth, sizeof sum);
      sum += __builtin_convertvector((lanes[v] >> 17) & 0x3FFFu, LaneSamples);
      std::memcpy(samples + v * kVectorWidth, &sum, sizeof sum);
    }
    state = lanes[kVectors - 1][kVectorWidth - 1];
    for (LaneStates& vector : lanes) {
      vector = vector * kLaneStep.multiplier + kLaneStep.increment;
    }
  }
  return state;
}

std::uint32_t addHalvesBaseline(RawRecord record, std::int32_t blocks, std::uint32_t state) {
  return addHalvesInLanes(record, blocks, state);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) std::uint32_t addHalvesAvx2(RawRecord record, std::int32_t blocks,
                                                            std::uint32_t state) {
  return addHalvesInLanes(record, blocks, state);
}
#endif

// Adds the halves of the count draws after `state`; returns the state after the last of them.
std::uint32_t addHalvesAfter(NoisePath path, std::uint32_t state, RawRecord record,
                             std::int32_t count) {
  const std::int32_t blocks = count / kLanes;
  if (blocks > 0) {
#if defined(__x86_64__)
    state = path == NoisePath::avx2 ? addHalvesAvx2(record, blocks, state)
                                    : addHalvesBaseline(record, blocks, state);
#else
    static_cast<void>(path);
    state = addHalvesBaseline(record, blocks, state);
#endif
  }
  for (std::int32_t i = blocks * kLanes; i < count; ++i) {
    state = kStep(state);
    record[i] = static_cast<std::int16_t>(record[i] + drawnValue(state) / 2);
  }
  return state;
}

NoisePath fastestPath() {
  static const NoisePath fastest =
      noisePathSupported(NoisePath::avx2) ? NoisePath::avx2 : NoisePath::baseline;
  return fastest;
}

}  // namespace

std::int32_t nextRandom() {
  randomState = kStep(randomState);
  return drawnValue(randomState);
}

void discardDrawsToFirstEven() {
  while (nextRandom() % 2 != 0) {
  }
}

bool noisePathSupported(NoisePath path) {
#if defined(__x86_64__)
  return path == NoisePath::baseline || __builtin_cpu_supports("avx2");
#else
  return path == NoisePath::baseline;
#endif
}

void addRandomHalves(NoisePath path, RawRecord record, std::int32_t count) {
  randomState = addHalvesAfter(path, randomState, record, count);
}

void addRandomHalves(RawRecord record, std::int32_t count) {
  addRandomHalves(fastestPath(), record, count);
}

std::uint32_t skipNoise(std::int32_t count) {
  const std::uint32_t start = randomState;
  randomState = jumped(count)(randomState);
  return start;
}

std::uint32_t addNoiseFrom(std::uint32_t start, std::int32_t skipped, RawRecord record,
                           std::int32_t count) {
  const std::uint32_t first = skipped > 0 ? jumped(skipped)(start) : start;
  return count > 0 ? addHalvesAfter(fastestPath(), first, record, count) : first;
}
