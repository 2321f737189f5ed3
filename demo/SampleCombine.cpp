// The conversion and combination of one block of samples (see demo/SampleCombine.h). One loop
// body, compiled for the baseline processor and, on x86-64, for AVX2; chosen once at run time.
#include "demo/SampleCombine.h"

#include <cstdint>

#include "internal/ExactReciprocal.h"

namespace {

// The per-element formulas: AverageRecords multiplies by the divisor's exact reciprocal when it
// has one and divides otherwise; addVectors adds.
struct Scaled {
  // Nonzero by construction, since combineKept builds this formula only after exactReciprocal has
  // returned something other than 0.0. With a divisor of 4 it holds 0.25, and (3 + 5) * 0.25 gives
  // the same 2.0 as (3 + 5) / 4.
  double reciprocal;
  double operator()(double x, double p) const { return (x + p) * reciprocal; }
};
struct Divided {
  // Kept for divisors such as 3, whose reciprocal has no exact double: multiplying by a rounded
  // reciprocal would round a second time and could change the last bit of the result.
  double divisor;
  double operator()(double x, double p) const { return (x + p) / divisor; }
};
struct Summed {
  double operator()(double x, double p) const { return x + p; }
};

// The formula is a type rather than a run-time flag, so its call is inlined and the loop has no
// choice of formula per element. Forced inlining also compiles the loop with the instruction set
// of the function that finally contains it.
template <class Formula>
[[gnu::always_inline]] inline void combineWith(Formula formula, double* out, double* converted,
                                               const std::int16_t* samples, const double* previous,
                                               std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(samples[i]);
    if (converted != nullptr) {
      converted[i] = x;
    }
    // previous[i] is read before out[i] is written, so out may be the same array as previous.
    // converted may not: its store comes first, and a sum would then give x + x.
    out[i] = formula(x, previous[i]);
  }
}

[[gnu::always_inline]] inline void combineKept(Combination how, double* out, double* converted,
                                               const std::int16_t* samples, const double* previous,
                                               double divisor, std::int32_t count) {
  if (how == Combination::sum) {
    // A sum ignores the divisor, so it is never tested here.
    combineWith(Summed{}, out, converted, samples, previous, count);
  } else if (const double reciprocal = scopedsp::exactReciprocal(divisor); reciprocal != 0.0) {
    combineWith(Scaled{reciprocal}, out, converted, samples, previous, count);
  } else {
    combineWith(Divided{divisor}, out, converted, samples, previous, count);
  }
}

// The loops without the converted store are compiled apart (converted a null constant there).
[[gnu::always_inline]] inline void combineInline(Combination how, double* out, double* converted,
                                                 const std::int16_t* samples,
                                                 const double* previous, double divisor,
                                                 std::int32_t count) {
  if (converted == nullptr) {
    combineKept(how, out, nullptr, samples, previous, divisor, count);
  } else {
    combineKept(how, out, converted, samples, previous, divisor, count);
  }
}

void combineBaseline(Combination how, double* out, double* converted, const std::int16_t* samples,
                     const double* previous, double divisor, std::int32_t count) {
  combineInline(how, out, converted, samples, previous, divisor, count);
}

#if defined(__x86_64__)
// Only this function may use AVX2 instructions, so it must run only where
// combinePathSupported(CombinePath::avx2) holds; elsewhere the processor could stop on an illegal
// instruction.
__attribute__((target("avx2"))) void combineAvx2(Combination how, double* out, double* converted,
                                                 const std::int16_t* samples,
                                                 const double* previous, double divisor,
                                                 std::int32_t count) {
  combineInline(how, out, converted, samples, previous, divisor, count);
}
#endif

}  // namespace

bool combinePathSupported(CombinePath path) {
#if defined(__x86_64__)
  return path == CombinePath::baseline || __builtin_cpu_supports("avx2");
#else
  return path == CombinePath::baseline;
#endif
}

// The path is taken as given, without a check, so a caller naming avx2 must ask
// combinePathSupported first.
void combineSamples(CombinePath path, Combination how, double* out, double* converted,
                    const std::int16_t* samples, const double* previous, double divisor,
                    std::int32_t count) {
#if defined(__x86_64__)
  if (path == CombinePath::avx2) {
    combineAvx2(how, out, converted, samples, previous, divisor, count);
    return;
  }
#else
  // Without the AVX2 build, every path runs the baseline loop.
  static_cast<void>(path);
#endif
  combineBaseline(how, out, converted, samples, previous, divisor, count);
}

void combineSamples(Combination how, double* out, double* converted, const std::int16_t* samples,
                    const double* previous, double divisor, std::int32_t count) {
  // The processor is queried on the first call only; initialisation of a local static is
  // thread-safe, so concurrent first calls agree on the path.
  static const CombinePath fastest =
      combinePathSupported(CombinePath::avx2) ? CombinePath::avx2 : CombinePath::baseline;
  combineSamples(fastest, how, out, converted, samples, previous, divisor, count);
}
