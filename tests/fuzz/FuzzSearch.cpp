// The level-crossing searches on arbitrary values, levels and counts, checked against their
// definitions: inside the leading blocks of 16 a sample on the level passes the at-or-above and
// at-or-below tests, among the last count mod 16 it does not, a NaN never passes, and nothing
// found gives count. countCrossings ends for every input, and where no sample lies on the level
// and none is a NaN it counts exactly the changes of side.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "dsp/SignalDsp.h"

namespace {

constexpr std::int32_t kMaxCount = 1200;

// The first index whose sample passes, with the test of the leading blocks before `tail` and the
// test of the last samples from it on.
template <class BlockTest, class TailTest>
std::int32_t firstPassing(const std::vector<double>& v, std::int32_t count, BlockTest inBlock,
                          TailTest inTail) {
  const std::int32_t tail = count - count % 16;
  for (std::int32_t i = 0; i < count; ++i) {
    if (i < tail ? inBlock(v[i]) : inTail(v[i])) {
      return i;
    }
  }
  return count;
}

std::int32_t expectedAtOrAbove(const std::vector<double>& v, double level, std::int32_t count) {
  return firstPassing(
      v, count, [=](double x) { return x >= level; }, [=](double x) { return x > level; });
}

std::int32_t expectedAtOrBelow(const std::vector<double>& v, double level, std::int32_t count) {
  return firstPassing(
      v, count, [=](double x) { return x <= level; }, [=](double x) { return x < level; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::int32_t count = in.integer(0, kMaxCount);
  const double level = in.number();
  const double other = in.number();
  const std::vector<double> v = in.numbers(count);
  const double* samples = v.data();

  FUZZ_CHECK(signalDsp.findFirstAtOrAbove(samples, level, count) ==
             expectedAtOrAbove(v, level, count));
  FUZZ_CHECK(signalDsp.findFirstAtOrBelow(samples, level, count) ==
             expectedAtOrBelow(v, level, count));

  std::int32_t crossing = 0;
  if (count > 0) {
    crossing =
        v[0] <= level ? expectedAtOrAbove(v, level, count) : expectedAtOrBelow(v, level, count);
  }
  FUZZ_CHECK(signalDsp.findFirstCrossing(samples, level, count) == crossing);

  const auto inside = [=](double x) { return other < x && x < level; };
  FUZZ_CHECK(signalDsp.findFirstBetween(samples, level, other, count) ==
             firstPassing(v, count, inside, inside));

  const std::int32_t crossings = signalDsp.countCrossings(samples, level, count);
  FUZZ_CHECK(crossings >= 0 && crossings <= (count > 0 ? count - 1 : 0));
  bool clean = true;
  std::int32_t sideChanges = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    clean = clean && !std::isnan(v[i]) && v[i] != level;
    if (i > 0 && (v[i] > level) != (v[i - 1] > level)) {
      ++sideChanges;
    }
  }
  if (clean) {
    FUZZ_CHECK(crossings == sideChanges);
  }
  return 0;
}
