// The term cache: a fixed set of slots of kRecordLength samples, each holding the converted
// samples of one term and the exact key it was made from (formula, the parameters' bit
// patterns, count). A lookup that finds the key copies the slot; a miss fills the oldest slot.
// One mutex guards the slots for the whole of a request, so concurrent requests are served one
// after the other and a slot is never read while another thread refills it.
#include "demo/TermCache.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "demo/DemoRunner.h"

namespace {

// The demo's test signals use 33 distinct terms (tones and harmonics at their phases, and the
// ringing burst); a few slots more leave room for other records without evicting those.
constexpr std::int32_t kSlotCount = 40;

struct TermKey {
  TermFormula formula;
  std::uint64_t factor;
  std::uint64_t phi;
  std::uint64_t amplitude;
  std::int32_t count;

  bool operator==(const TermKey&) const = default;
};

struct Slot {
  TermKey key;
  bool filled;
  std::int16_t samples[kRecordLength];
};

std::mutex slotsMutex;
Slot slots[kSlotCount];
std::int32_t nextVictim = 0;

void applySamples(RawRecord record, const std::int16_t* samples, std::int32_t count, TermUse use) {
  if (use == TermUse::store) {
    std::memcpy(record, samples, static_cast<std::size_t>(count) * sizeof(std::int16_t));
    return;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    record[i] = static_cast<std::int16_t>(record[i] + samples[i]);
  }
}

// The slot holding key, filled by the formula when no slot did.
const Slot& slotFor(const TermKey& key, const TermParameters& parameters) {
  for (const Slot& slot : slots) {
    if (slot.filled && slot.key == key) {
      return slot;
    }
  }
  Slot& slot = slots[nextVictim];
  nextVictim = (nextVictim + 1) % kSlotCount;
  key.formula(slot.samples, parameters, key.count, TermUse::store);
  slot.key = key;
  slot.filled = true;
  return slot;
}

}  // namespace

void applyTerm(RawRecord record, TermFormula formula, const TermParameters& parameters,
               std::int32_t count, TermUse use) {
  if (count <= 0) {
    return;
  }
  if (count > kRecordLength) {
    formula(record, parameters, count, use);
    return;
  }
  const TermKey key{formula, std::bit_cast<std::uint64_t>(parameters.factor),
                    std::bit_cast<std::uint64_t>(parameters.phi),
                    std::bit_cast<std::uint64_t>(parameters.amplitude), count};
  const std::lock_guard<std::mutex> lock(slotsMutex);
  applySamples(record, slotFor(key, parameters).samples, count, use);
}
