// The harmonic fit's projections (detail/HarmonicProjection.h).
#include "detail/HarmonicProjection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "detail/ToneRecurrence.h"

namespace scopedsp::detail {

namespace {

// Samples a rotor lane steps over at once: lane l holds sample j + l and steps by 8 samples,
// so the loop over the lanes is a vector loop with independent chains.
constexpr std::size_t kLanes = 8;

// One order's projections over one block: x and tau x (count samples), the lanes seeded at the
// block's first kLanes samples with the step over kLanes samples; sums in lane order.
struct OrderSums {
  double c, s, tc, ts;
};

// On x86-64 also built for AVX2 (chosen at run time): the same operations in each lane, no
// fused multiply-add, so the same bits as the baseline build.
#if defined(__x86_64__) && defined(__linux__)
#define SCOPEDSP_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SCOPEDSP_VECTOR_CLONES
#endif

// Four lanes as one value (GCC and Clang vector extension): each operation is the same IEEE
// operation in every lane.
using Lanes4 = double __attribute__((vector_size(32)));

SCOPEDSP_VECTOR_CLONES
OrderSums projectOrder(const double* x, const double* tx, std::size_t count, const double* seedRe,
                       const double* seedIm, double stepRe, double stepIm) {
  static_assert(kLanes == 8, "two vectors of four lanes");
  Lanes4 re[2];
  Lanes4 im[2];
  std::memcpy(re, seedRe, sizeof re);
  std::memcpy(im, seedIm, sizeof im);
  Lanes4 c[2] = {};
  Lanes4 s[2] = {};
  Lanes4 tc[2] = {};
  Lanes4 ts[2] = {};
  const std::size_t full = count / kLanes * kLanes;
  for (std::size_t j = 0; j < full; j += kLanes) {
    for (std::size_t h = 0; h < 2; ++h) {
      Lanes4 v;
      Lanes4 tv;
      std::memcpy(&v, x + j + 4 * h, sizeof v);
      std::memcpy(&tv, tx + j + 4 * h, sizeof tv);
      c[h] += v * re[h];
      s[h] += v * im[h];
      tc[h] += tv * re[h];
      ts[h] += tv * im[h];
      const Lanes4 r = re[h] * stepRe - im[h] * stepIm;
      im[h] = re[h] * stepIm + im[h] * stepRe;
      re[h] = r;
    }
  }
  double lanes[6][kLanes];
  std::memcpy(lanes[0], re, sizeof re);
  std::memcpy(lanes[1], im, sizeof im);
  std::memcpy(lanes[2], c, sizeof c);
  std::memcpy(lanes[3], s, sizeof s);
  std::memcpy(lanes[4], tc, sizeof tc);
  std::memcpy(lanes[5], ts, sizeof ts);
  for (std::size_t l = 0; full + l < count; ++l) {
    lanes[2][l] += x[full + l] * lanes[0][l];
    lanes[3][l] += x[full + l] * lanes[1][l];
    lanes[4][l] += tx[full + l] * lanes[0][l];
    lanes[5][l] += tx[full + l] * lanes[1][l];
  }
  OrderSums out{0.0, 0.0, 0.0, 0.0};
  for (std::size_t l = 0; l < kLanes; ++l) {
    out.c += lanes[2][l];
    out.s += lanes[3][l];
    out.tc += lanes[4][l];
    out.ts += lanes[5][l];
  }
  return out;
}

}  // namespace

void project(std::span<const double> x, long double w, const Model& model, Projections& p) {
  p = Projections{};
  const std::size_t n = x.size();
  const double middle = 0.5 * static_cast<double>(n - 1);
  const auto m = static_cast<std::size_t>(model.count);
  // Per order: the rotation from one lane to the next (one sample) and over all the lanes.
  double laneRe[kHighestHarmonicOrder][kLanes];
  double laneIm[kHighestHarmonicOrder][kLanes];
  double stepRe[kHighestHarmonicOrder];
  double stepIm[kHighestHarmonicOrder];
  for (std::size_t i = 0; i < m; ++i) {
    const long double omega = w * model.orders[i];
    for (std::size_t l = 0; l < kLanes; ++l) {
      const double angle = detail::reducedAngle(omega * static_cast<long double>(l));
      laneRe[i][l] = std::cos(angle);
      laneIm[i][l] = std::sin(angle);
    }
    const double step = detail::reducedAngle(omega * static_cast<long double>(kLanes));
    stepRe[i] = std::cos(step);
    stepIm[i] = std::sin(step);
  }
  double tx[kReseedSamples];
  for (std::size_t start = 0; start < n; start += kReseedSamples) {
    const std::size_t count = std::min(n, start + kReseedSamples) - start;
    const double first = static_cast<double>(start) - middle;
    double sum = 0.0;
    double squares = 0.0;
    for (std::size_t j = 0; j < count; ++j) {
      sum += x[start + j];
      squares += x[start + j] * x[start + j];
      tx[j] = (first + static_cast<double>(j)) * x[start + j];
    }
    p.sum += sum;
    p.squares += squares;
    for (std::size_t i = 0; i < m; ++i) {
      // The block's first sample from the library, the other lanes one rotation from it.
      const double angle = detail::reducedAngle(w * model.orders[i] * first);
      const double c0 = std::cos(angle);
      const double s0 = std::sin(angle);
      double re[kLanes];
      double im[kLanes];
      for (std::size_t l = 0; l < kLanes; ++l) {
        re[l] = c0 * laneRe[i][l] - s0 * laneIm[i][l];
        im[l] = c0 * laneIm[i][l] + s0 * laneRe[i][l];
      }
      const OrderSums sums =
          projectOrder(x.data() + start, tx, count, re, im, stepRe[i], stepIm[i]);
      p.c[i] += sums.c;
      p.s[i] += sums.s;
      p.tc[i] += sums.tc;
      p.ts[i] += sums.ts;
    }
  }
}

}  // namespace scopedsp::detail
