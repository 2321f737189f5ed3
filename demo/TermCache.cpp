// The term cache: a fixed set of slots, each holding one term in compact form and the exact key
// it was made from (formula, the parameters' bit patterns, count). The tones make 32 cycles per
// record, so a term of count samples nearly repeats every count / 32 samples: a slot keeps one
// such period and, as exceptions, the few samples where rounding made the term differ from the
// period's sample (as a 16-bit correction to add). A term of at most a period's capacity is kept
// whole. A lookup that finds the key rebuilds the samples from the period and the exceptions; a
// miss computes the whole term, serves it, and keeps it in the oldest slot when it fits.
// A term with more exceptions than a slot holds is not kept and is computed on every request.
// One mutex guards the slots for the whole of a request, so concurrent requests are served one
// after the other and a slot is never read while another thread refills it.
#include "demo/TermCache.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "demo/DemoRunner.h"

namespace {

// The demo's test signals use 33 distinct terms (tones and harmonics at their phases, and the
// ringing burst); a few slots more leave room for other records without evicting those.
constexpr std::int32_t kSlotCount = 40;
constexpr std::int32_t kCyclesPerRecord = 32;
// The longest period a slot keeps: the demo's records have periods of 512 samples.
constexpr std::int32_t kPeriodCapacity = kRecordLength / kCyclesPerRecord;
constexpr std::int32_t kExceptionCapacity = 128;

struct TermKey {
  TermFormula formula;
  std::uint64_t factor;
  std::uint64_t phi;
  std::uint64_t amplitude;
  std::int32_t count;

  bool operator==(const TermKey&) const = default;
};

// A sample where the term differs from its period: term[index] = period[index % length] +
// correction, with 16-bit wrap-around.
struct Exception {
  std::int32_t index;
  std::int16_t correction;
};

struct Slot {
  TermKey key;
  bool filled;
  std::int32_t period;
  std::int32_t exceptionCount;
  std::int16_t samples[kPeriodCapacity];
  Exception exceptions[kExceptionCapacity];
};

std::mutex slotsMutex;
Slot slots[kSlotCount];
std::int32_t nextVictim = 0;

std::int16_t wrappedSum(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>(a + b);
}

void applySamples(RawRecord record, const std::int16_t* samples, std::int32_t count, TermUse use) {
  if (use == TermUse::store) {
    std::memcpy(record, samples, static_cast<std::size_t>(count) * sizeof(std::int16_t));
    return;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    record[i] = wrappedSum(record[i], samples[i]);
  }
}

// The period kept for a term of count samples, or 0 when none fits a slot.
std::int32_t periodFor(std::int32_t count) {
  if (count <= kPeriodCapacity) {
    return count;
  }
  if (count % kCyclesPerRecord == 0 && count / kCyclesPerRecord <= kPeriodCapacity) {
    return count / kCyclesPerRecord;
  }
  return 0;
}

// The number of samples of term[0 .. count - 1] that differ from term[i % period].
std::int32_t exceptionsIn(const std::int16_t* term, std::int32_t period, std::int32_t count) {
  std::int32_t exceptions = 0;
  for (std::int32_t i = period; i < count; ++i) {
    if (term[i] != term[i % period]) {
      ++exceptions;
    }
  }
  return exceptions;
}

void keep(Slot& slot, const TermKey& key, const std::int16_t* term, std::int32_t period) {
  slot.key = key;
  slot.period = period;
  std::memcpy(slot.samples, term, static_cast<std::size_t>(period) * sizeof(std::int16_t));
  slot.exceptionCount = 0;
  for (std::int32_t i = period; i < key.count; ++i) {
    if (term[i] != term[i % period]) {
      slot.exceptions[slot.exceptionCount++] = {
          i, static_cast<std::int16_t>(term[i] - term[i % period])};
    }
  }
  slot.filled = true;
}

// Stores or adds the slot's term: the period over and over, then each exception's correction.
void applySlot(RawRecord record, const Slot& slot, TermUse use) {
  const std::int32_t count = slot.key.count;
  for (std::int32_t first = 0; first < count; first += slot.period) {
    applySamples(record + first, slot.samples, std::min(slot.period, count - first), use);
  }
  for (std::int32_t e = 0; e < slot.exceptionCount; ++e) {
    const Exception& exception = slot.exceptions[e];
    record[exception.index] = wrappedSum(record[exception.index], exception.correction);
  }
}

const Slot* findSlot(const TermKey& key) {
  for (const Slot& slot : slots) {
    if (slot.filled && slot.key == key) {
      return &slot;
    }
  }
  return nullptr;
}

}  // namespace

void applyTerm(RawRecord record, TermFormula formula, const TermParameters& parameters,
               std::int32_t count, TermUse use) {
  const std::int32_t period = periodFor(count);
  if (count <= 0 || period == 0) {
    if (count > 0) {
      formula(record, parameters, count, use);
    }
    return;
  }
  const TermKey key{formula, std::bit_cast<std::uint64_t>(parameters.factor),
                    std::bit_cast<std::uint64_t>(parameters.phi),
                    std::bit_cast<std::uint64_t>(parameters.amplitude), count};
  const std::lock_guard<std::mutex> lock(slotsMutex);
  if (const Slot* slot = findSlot(key)) {
    applySlot(record, *slot, use);
    return;
  }
  std::int16_t term[kRecordLength];
  formula(term, parameters, count, TermUse::store);
  applySamples(record, term, count, use);
  if (exceptionsIn(term, period, count) <= kExceptionCapacity) {
    keep(slots[nextVictim], key, term, period);
    nextVictim = (nextVictim + 1) % kSlotCount;
  }
}
