// The window builders, applyWindow with every selector (and with values outside 0 .. 12) and
// besselI0, on arbitrary counts, data and arguments. Every builder must write count finite
// weights and nothing past them; applyWindow must multiply the data by exactly the weights of
// its selector's builder, and leave the data untouched for a selector outside 0 .. 12, a count
// of 0 or less, or a failed scratch allocation.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AllocationControl.h"
#include "FuzzInput.h"
#include "dsp/SignalDsp.h"

namespace {

constexpr std::int32_t kMaxCount = 2100;
constexpr std::int32_t kSelectors = 13;

// The builder of each selector, as the selector's documentation names it.
constexpr WindowBuilder kBuilderOf[kSelectors] = {
    &SignalDsp::buildCosineWindow,           // COSIN
    &SignalDsp::buildHammingWindow,          // HAMMG
    &SignalDsp::buildHannWindow,             // HANNG
    &SignalDsp::buildRectangularWindow,      // RECTG
    &SignalDsp::buildKbdWindow,              // KBDER
    &SignalDsp::buildKbdHannWindow,          // KBDHN
    &SignalDsp::buildGaussWindow,            // GAUSS
    &SignalDsp::buildBlackmanHarrisWindow,   // BKHAR
    &SignalDsp::buildBlackmanWindow,         // BKMAN
    &SignalDsp::buildNuttallWindow,          // NUTTL
    &SignalDsp::buildBlackmanNuttallWindow,  // BKNUT
    &SignalDsp::buildLanczosWindow,          // LANCZ
    &SignalDsp::buildRectangularWindow,      // NOWIN
};

// Mostly a defined selector, sometimes any 32-bit value.
std::int32_t takeSelector(fuzz::Input& in) {
  const std::uint8_t kind = in.byte();
  if (kind < 208) {
    return kind % kSelectors;
  }
  return static_cast<std::int32_t>(in.word());
}

// Mostly 0 .. kMaxCount, sometimes a negative count.
std::int32_t takeCount(fuzz::Input& in) {
  return in.byte() < 240 ? in.integer(0, kMaxCount) : in.integer(-70000, -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  allocation_control::reset();
  fuzz::Input in(data, size);
  const std::int32_t selector = takeSelector(in);
  const std::int32_t count = takeCount(in);
  const bool scratchFails = in.byte() % 8 == 0;
  const double x = in.number();
  const std::int32_t length = count > 0 ? count : 0;
  const std::vector<double> samples = in.numbers(length + 1);

  // besselI0 of any argument; exactly 1 near 0 and even in x.
  const double i0 = signalDsp.besselI0(x);
  FUZZ_CHECK(fuzz::sameValue(i0, signalDsp.besselI0(-x)));
  if (std::fabs(x) < 1e-18) {
    FUZZ_CHECK(i0 == 1.0);
  }

  // Exactly count weights, all finite. A negative count writes nothing, so the builders get
  // an array they may not touch.
  std::vector<double> weights(static_cast<std::size_t>(length));
  const std::int32_t builder = selector >= 0 && selector < kSelectors ? selector : 0;
  (signalDsp.*kBuilderOf[builder])(count > 0 ? weights.data() : nullptr, count);
  for (const double w : weights) {
    FUZZ_CHECK(std::isfinite(w));
  }

  // applyWindow on the data, with one more sample after count that must stay as it is.
  std::vector<double> windowed = samples;
  {
    const allocation_control::ScopedAllocationFailure failure(scratchFails ? 1 : 0);
    signalDsp.applyWindow(windowed.data(), static_cast<WindowKind>(selector), count);
    FUZZ_CHECK(allocation_control::liveAllocations() == 0);
  }
  FUZZ_CHECK(fuzz::sameBits(&windowed[length], &samples[length], 1));
  const bool untouched = selector < 0 || selector >= kSelectors || count <= 0 || scratchFails;
  for (std::int32_t i = 0; i < length; ++i) {
    if (untouched) {
      FUZZ_CHECK(fuzz::sameBits(&windowed[i], &samples[i], 1));
    } else {
      FUZZ_CHECK(fuzz::sameValue(windowed[i], samples[i] * weights[i]));
    }
  }
  return 0;
}
