// The harmonic fit's normal equations (detail/HarmonicEquations.h).
#include "detail/HarmonicEquations.h"

#include <cmath>

namespace scopedsp::detail {

namespace {

// Builds the normal equations of a harmonic fit from sums over time measured from the record's
// middle, so no pass over the samples is normally needed here. fillKernels must run first for the
// current w, since assembleTerms and frequencyColumn read their products from its table.
// assembleTerms sets up the two blocks for the amplitudes; frequencyColumn then needs the solved
// amplitudes in theta to add the frequency as an unknown.
constexpr long double kTwoPi = 6.283185307179586476925286766559L;

KernelSums directSums(long double a, std::size_t n) {
  KernelSums k;
  const long double middle = 0.5L * static_cast<long double>(n - 1);
  for (std::size_t j = 0; j < n; ++j) {
    const long double tau = static_cast<long double>(j) - middle;
    k.d += std::cos(a * tau);
    k.s1 += tau * std::sin(a * tau);
    k.c2 += tau * tau * std::cos(a * tau);
  }
  return k;
}

}  // namespace

KernelSums kernelSums(long double a, std::size_t n) {
  const long double nn = static_cast<long double>(n);
  const long double turns = std::nearbyint(a / kTwoPi);
  const long double b = a - kTwoPi * turns;
  // With n even, tau is a half-integer, so an odd number of dropped turns negates every cosine and
  // sine; with n odd, tau is whole and nothing changes.
  const bool flip = n % 2 == 0 && std::fmod(std::fabs(turns), 2.0L) == 1.0L;
  KernelSums k;
  const long double x = 0.5L * b;
  const long double u = nn * x;
  if (b == 0.0L) {
    k.d = nn;
    // The sum of tau squared: n = 4 gives 4 * 15 / 12 = 5, from twice 0.25 + 2.25.
    k.c2 = nn * (nn * nn - 1.0L) / 12.0L;
  } else if (std::fabs(u) < 0.5L) {
    k = directSums(b, n);  // closed forms cancel badly this near a full turn
  } else {
    const long double sx = std::sin(x);
    const long double cx = std::cos(x);
    const long double su = std::sin(u);
    const long double cu = std::cos(u);
    k.d = su / sx;
    const long double dd = (nn * cu * sx - su * cx) / (sx * sx);  // dD/dx, x = a / 2
    k.s1 = -0.5L * dd;
    // s1 is minus the first derivative of d by a, and c2 minus the second, here expressed through
    // d and dd.
    k.c2 = -0.25L * ((1.0L - nn * nn) * k.d - 2.0L * (cx / sx) * dd);
  }
  if (flip) {
    k.d = -k.d;
    k.s1 = -k.s1;
    k.c2 = -k.c2;
  }
  return k;
}

void fillKernels(KernelTable& table, long double w, int highestOrder, std::size_t n) {
  // Products of two orders need their sum, hence twice the highest order.
  for (int p = 0; p <= 2 * highestOrder; ++p) {
    table.at[p] = kernelSums(w * p, n);
  }
}

void assembleTerms(const Model& model, const KernelTable& k, const Projections& p,
                   Cholesky& cosBlock, long double* cosRhs, Cholesky& sinBlock, long double* sinRhs,
                   std::size_t n) {
  const auto m = static_cast<std::size_t>(model.count);
  cosBlock.at(0, 0) = static_cast<long double>(n);
  cosRhs[0] = p.sum;
  for (std::size_t i = 0; i < m; ++i) {
    const int oi = model.orders[i];
    cosBlock.at(1 + i, 0) = k.d(oi);
    cosRhs[1 + i] = p.c[i];
    sinRhs[i] = p.s[i];
    for (std::size_t j = 0; j <= i; ++j) {
      const int oj = model.orders[j];
      // Product-to-sum identities: orders 3 and 1 need d(2) and d(4). Only the lower triangle is
      // written, as the blocks are symmetric.
      cosBlock.at(1 + i, 1 + j) = 0.5L * (k.d(oi - oj) + k.d(oi + oj));
      sinBlock.at(i, j) = 0.5L * (k.d(oi - oj) - k.d(oi + oj));
    }
  }
}

void frequencyColumn(const Model& model, const KernelTable& k, const Projections& p,
                     const long double* theta, FrequencyColumn& g) {
  // sum over k of k tau (-a_k sin(k w tau) + b_k cos(k w tau)).
  const auto m = static_cast<std::size_t>(model.count);
  g = FrequencyColumn{};
  for (std::size_t i = 0; i < m; ++i) {
    const int oi = model.orders[i];
    const long double ai = theta[1 + 2 * i];
    const long double bi = theta[2 + 2 * i];
    g.cos[0] += -oi * ai * k.s1(oi);
    g.record += oi * (-ai * p.ts[i] + bi * p.tc[i]);
    for (std::size_t j = 0; j < m; ++j) {
      const int oj = model.orders[j];
      const long double aj = theta[1 + 2 * j];
      const long double bj = theta[2 + 2 * j];
      // s1 is odd in its angle, so the order of the subtraction matters here and in the sine line
      // below.
      g.cos[1 + i] += -oj * aj * 0.5L * (k.s1(oj + oi) + k.s1(oj - oi));
      g.sin[i] += oj * bj * 0.5L * (k.s1(oi + oj) + k.s1(oi - oj));
      g.self += static_cast<long double>(oi) * oj *
                (ai * aj * 0.5L * (k.c2(oi - oj) - k.c2(oi + oj)) +
                 bi * bj * 0.5L * (k.c2(oi - oj) + k.c2(oi + oj)));
    }
  }
}

}  // namespace scopedsp::detail
