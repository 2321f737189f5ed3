// doFFT, computePhase and computeDbRatio on arbitrary values, counts up to
// past 4096 (odd ones padded) and every selector, with any one of doFFT's allocations failing.
// Checked: doFFT writes its count magnitudes and nothing else, the same for one array as for
// two, 0.0 and an untouched output when its scratch arrays cannot be had, the result of the
// unwindowed record (that of RECTG) when the window's weights cannot be had or the selector
// is undefined, and nothing left allocated.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AllocationControl.h"
#include "FuzzInput.h"
#include "dsp/SignalDsp.h"

namespace {

constexpr std::int32_t kMaxCount = 4100;
constexpr double kUnwritten = -12345.0;

// doFFT's allocations, in order.
enum Failure : std::uint8_t { kNone, kRealScratch, kImagScratch, kWindowWeights, kFailures };

struct Analysis {
  std::vector<double> out;  // count magnitudes and one cell past them
  double fundamental;
};

Analysis analyse(const std::vector<double>& record, std::int32_t selector, std::int32_t count,
                 std::uint8_t failure, bool inPlace) {
  Analysis a{std::vector<double>(static_cast<std::size_t>(count) + 1, kUnwritten), 0.0};
  std::vector<double> in = record;
  double* out = a.out.data();
  if (inPlace) {
    in.push_back(kUnwritten);
    out = in.data();
  }
  {
    const allocation_control::ScopedAllocationFailure scope(failure);
    a.fundamental = signalDsp.doFFT(out, in.data(), static_cast<WindowKind>(selector), count);
    FUZZ_CHECK(allocation_control::liveAllocations() == 0);
  }
  if (inPlace) {
    a.out = in;
  }
  FUZZ_CHECK(a.out[static_cast<std::size_t>(count)] == kUnwritten);
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  allocation_control::reset();
  fuzz::Input in(data, size);
  const std::uint8_t kind = in.byte();
  const std::int32_t selector = kind < 224 ? kind % 13 : static_cast<std::int32_t>(in.word());
  const std::int32_t count = in.integer(0, kMaxCount);
  const std::uint8_t failure = in.byte() % kFailures;
  const bool inPlace = in.byte() % 2 == 0;
  const std::vector<double> record = in.numbers(count);

  const Analysis analysis = analyse(record, selector, count, failure, inPlace);
  if (failure == kRealScratch || failure == kImagScratch) {
    FUZZ_CHECK(analysis.fundamental == 0.0);
    if (inPlace) {
      FUZZ_CHECK(fuzz::sameBits(analysis.out.data(), record.data(), count));
    } else {
      for (std::int32_t i = 0; i < count; ++i) {
        FUZZ_CHECK(analysis.out[i] == kUnwritten);
      }
    }
  } else {
    if (failure == kNone) {
      const Analysis otherArrays = analyse(record, selector, count, kNone, !inPlace);
      FUZZ_CHECK(fuzz::sameValue(analysis.fundamental, otherArrays.fundamental));
      FUZZ_CHECK(fuzz::sameValues(analysis.out.data(), otherArrays.out.data(), count));
    }
    const bool unwindowed = failure == kWindowWeights || selector < 0 || selector > 12;
    if (unwindowed) {
      const Analysis rectangular = analyse(record, RECTG, count, kNone, false);
      FUZZ_CHECK(fuzz::sameValue(analysis.fundamental, rectangular.fundamental));
      FUZZ_CHECK(fuzz::sameValues(analysis.out.data(), rectangular.out.data(), count));
    }
    if (count / 2 == 0) {
      FUZZ_CHECK(analysis.fundamental == 0.0);
    }
  }

  // The phase of the record against its reverse as the imaginary part: -180 .. 180 degrees,
  // NaN only from a NaN part.
  std::vector<double> phase(static_cast<std::size_t>(count));
  const std::vector<double> reversed(record.rbegin(), record.rend());
  signalDsp.computePhase(phase.data(), record.data(), reversed.data(), count);
  for (std::int32_t i = 0; i < count; ++i) {
    if (std::isnan(phase[i])) {
      FUZZ_CHECK(std::isnan(record[i]) || std::isnan(reversed[i]));
    } else {
      FUZZ_CHECK(std::fabs(phase[i]) <= 180.0);
    }
  }

  // Each argument below 1e-12 counts as 1e-12, so two such give 0 dB.
  const double reference = in.number();
  const double value = in.number();
  const double ratio = signalDsp.computeDbRatio(reference, value);
  if (reference < 1e-12 && value < 1e-12) {
    FUZZ_CHECK(ratio == 0.0);
  }
  if (std::isfinite(reference) && std::isfinite(value)) {
    FUZZ_CHECK(!std::isnan(ratio));
  }
  return 0;
}
