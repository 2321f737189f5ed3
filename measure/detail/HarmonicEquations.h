// The harmonic fit's normal equations (measure/HarmonicFit.h) in closed form: the kernel sums
// of tau = j - (n - 1) / 2 from the Dirichlet kernel, the two blocks the terms fall into (the
// offset with the cosines, and the sines), the frequency step's column, and their Cholesky
// factors.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "HarmonicProjection.h"

namespace scopedsp::detail {

// Sums over tau = j - (n - 1) / 2, j = 0 ... n - 1, of cos(a tau), tau sin(a tau) and tau^2
// cos(a tau).
struct KernelSums {
  long double d = 0.0L;
  long double s1 = 0.0L;
  long double c2 = 0.0L;
};

// Closed forms from the Dirichlet kernel D(a) = sin(n a / 2) / sin(a / 2): the tau sums are
// -D'(a) and -D''(a). An angle a full turn m away gives the same sums, times (-1)^m when n is
// even (tau is then a half-integer).
KernelSums kernelSums(long double a, std::size_t n);

// A symmetric positive definite system of `size` unknowns, dense and row-major in the memory
// given, factored once by Cholesky after scaling by its diagonal and then solved for any
// right-hand side.
class Cholesky {
public:
  Cholesky(long double* matrix, std::size_t size) : a_(matrix), size_(size) {}
  long double& at(std::size_t r, std::size_t c) { return a_[r * size_ + c]; }

  // False when the matrix is not positive definite to the precision kept (columns the record
  // cannot tell apart).
  bool factor() {
    for (std::size_t i = 0; i < size_; ++i) {
      if (!(at(i, i) > 0.0L)) {
        return false;
      }
      scale_[i] = 1.0L / std::sqrt(at(i, i));
    }
    for (std::size_t r = 0; r < size_; ++r) {
      for (std::size_t c = 0; c <= r; ++c) {
        at(r, c) *= scale_[r] * scale_[c];
      }
    }
    for (std::size_t c = 0; c < size_; ++c) {
      long double pivot = at(c, c);
      for (std::size_t k = 0; k < c; ++k) {
        pivot -= at(c, k) * at(c, k);
      }
      if (!(pivot > 1e-15L)) {
        return false;
      }
      at(c, c) = std::sqrt(pivot);
      for (std::size_t r = c + 1; r < size_; ++r) {
        long double v = at(r, c);
        for (std::size_t k = 0; k < c; ++k) {
          v -= at(r, k) * at(c, k);
        }
        at(r, c) = v / at(c, c);
      }
    }
    return true;
  }

  // x = a^-1 b, from b in place (the lower triangle of the factor only is read).
  void solve(long double* b) {
    for (std::size_t r = 0; r < size_; ++r) {
      b[r] *= scale_[r];
    }
    for (std::size_t r = 0; r < size_; ++r) {  // forward: L y = b
      for (std::size_t k = 0; k < r; ++k) {
        b[r] -= at(r, k) * b[k];
      }
      b[r] /= at(r, r);
    }
    for (std::size_t r = size_; r-- > 0;) {  // back: L^T x = y
      for (std::size_t k = r + 1; k < size_; ++k) {
        b[r] -= at(k, r) * b[k];
      }
      b[r] /= at(r, r);
    }
    for (std::size_t r = 0; r < size_; ++r) {
      b[r] *= scale_[r];
    }
  }

private:
  long double* a_;
  std::size_t size_;
  long double scale_[kHighestHarmonicOrder + 1] = {};
};

// The kernel sums at p w for p = 0 ... 2 * highest order.
struct KernelTable {
  KernelSums at[2 * kHighestHarmonicOrder + 1];
  long double d(int p) const { return at[std::abs(p)].d; }
  long double s1(int p) const { return p < 0 ? -at[-p].s1 : at[p].s1; }
  long double c2(int p) const { return at[std::abs(p)].c2; }
};

void fillKernels(KernelTable& table, long double w, int highestOrder, std::size_t n);

// The normal equations fall apart into two blocks: the offset with the cosines (unknowns 0 and
// 1 + i for order i) and the sines (unknown i); every product of the two sums an odd function
// of tau. Fills both blocks' lower triangles and right-hand sides.
void assembleTerms(const Model& model, const KernelTable& k, const Projections& p,
                   Cholesky& cosBlock, long double* cosRhs, Cholesky& sinBlock, long double* sinRhs,
                   std::size_t n);

// The frequency step's column, about the amplitudes theta holds (offset, then cosine and sine
// of each order in turn): its products with the cosine block (with the offset) and the sine
// block, with itself, and with the record.
struct FrequencyColumn {
  long double cos[kHighestHarmonicOrder + 1] = {};
  long double sin[kHighestHarmonicOrder] = {};
  long double self = 0.0L;
  long double record = 0.0L;
};

void frequencyColumn(const Model& model, const KernelTable& k, const Projections& p,
                     const long double* theta, FrequencyColumn& g);

}  // namespace scopedsp::detail
