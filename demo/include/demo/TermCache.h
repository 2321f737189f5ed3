// The terms of the test signals, computed once and reused.
//
// A generator term (one cosine per sample, converted to a 16-bit sample) depends only on its
// formula, its parameters and the record length, and the demo asks for the same few dozen
// terms thousands of times: the noisy acquisitions alone need the same tone 8193 times. The
// cache keeps the converted samples of recently used terms, so every request after the first
// copies (or adds) exactly the samples the formula gave the first time.
#pragma once

#include <cstdint>

#include "dsp/SignalDsp.h"

// How a term reaches the record: stored into it, or added to it with 16-bit wrap-around.
enum class TermUse { store, add };

// The parameters of a term; what each means is up to its formula.
struct TermParameters {
  double factor;
  double phi;
  double amplitude;
};

// Writes or adds the term's samples for indices 0 .. count - 1, in index order.
using TermFormula = void (*)(RawRecord record, const TermParameters& parameters, std::int32_t count,
                             TermUse use);

// Applies formula(parameters, count) to record[0 .. count - 1] as `use` says, with the same
// samples the formula itself would give. A term of up to 512 samples, or of up to kRecordLength
// samples when count is a multiple of 32 (32 cycles per record), is kept after its first request
// as one period of count / 32 samples and the samples that differ from it, so later requests
// run no formula; a term that differs from its period in more than 128 samples is not kept, and
// every other count runs the formula directly. Memory: about 2 kB a slot, 40 slots.
// Safe to call from several threads at once.
void applyTerm(RawRecord record, TermFormula formula, const TermParameters& parameters,
               std::int32_t count, TermUse use);
