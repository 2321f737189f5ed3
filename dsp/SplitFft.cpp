// The unscaled forward DFT of any length on split arrays: the factorisation into stages, their
// twiddle tables, and the chirp-z transform for lengths with a large prime factor.
#include "detail/SplitFft.h"

#include "detail/UnitRoots.h"

#include <cstddef>
#include <cstdint>

#include "detail/RangeThreads.h"

namespace scopedsp::radix_detail {
namespace {

// The radices of n: the eights and fours first (the strides after them are then multiples of 4,
// whole vectors), then the odd primes, largest first, and a lone 2 last (a first stage of radix 2
// would leave a stride of 2). Powers of two go by 8 as far as possible, the rest by 4 or 2.
// Returns the count, or 0 when n has a prime factor above kLargestRadix.
int factorise(std::int64_t n, std::int64_t* radices) {
  int count = 0;
  int twos = 0;
  while (n % 2 == 0) {
    n /= 2;
    ++twos;
  }
  const std::int64_t odd[] = {13, 11, 7, 5, 3};
  std::int64_t oddRadices[64];
  int oddCount = 0;
  for (const std::int64_t p : odd) {
    while (n % p == 0) {
      n /= p;
      oddRadices[oddCount++] = p;
    }
  }
  if (n != 1) {
    return 0;
  }
  int fours = 0;
  int eights = twos / 3;
  int rest = twos % 3;
  if (rest == 1 && eights > 0) {
    --eights;
    fours = 2;
    rest = 0;
  } else if (rest == 2) {
    fours = 1;
    rest = 0;
  }
  for (int i = 0; i < eights; ++i) {
    radices[count++] = 8;
  }
  for (int i = 0; i < fours; ++i) {
    radices[count++] = 4;
  }
  for (int i = 0; i < oddCount; ++i) {
    radices[count++] = oddRadices[i];
  }
  if (rest == 1) {
    radices[count++] = 2;
  }
  return count;
}

// The convolution length of the chirp-z transform of n points: the smallest 2^a, 3 2^a, 5 2^a,
// 9 2^a or 15 2^a that is at least 2n - 1.
std::int64_t convolutionLength(std::int64_t n) {
  const std::int64_t least = 2 * n - 1;
  std::int64_t best = 0;
  for (const std::int64_t base : {1, 3, 5, 9, 15}) {
    std::int64_t m = base;
    while (m < least) {
      m *= 2;
    }
    if (best == 0 || m < best) {
      best = m;
    }
  }
  return best;
}

}  // namespace

bool MixedRadix::handles(std::int64_t n) noexcept {
  std::int64_t radices[64];
  return n == 1 || (n > 1 && factorise(n, radices) > 0);
}

namespace {

// One row of twiddles, w^(p u) for p < m with w = e^{-2 pi i / (R m)}: the root of n at
// p u s (s the stage's stride), which stays below n as u < R and p < m.
struct TwiddleRow {
  double* re;
  double* im;
  std::int64_t m;
  std::int64_t multiple;  // u s
};

// The twiddles p = first .. last - 1 of a row. The root's index k = p u s is kept as a K + b
// (K the products' step, b < K) and stepped by the row's multiple without a division; while a
// stays, its coarse root is loaded once.
void fillTwiddles(const TwiddleRow& row, const RootProducts& roots, std::int64_t first,
                  std::int64_t last) {
  const std::int64_t step = roots.step();
  const std::int64_t wholeSteps = row.multiple / step;
  const std::int64_t partStep = row.multiple % step;
  const std::int64_t k = first * row.multiple;
  std::int64_t a = k / step;
  std::int64_t b = k % step;
  std::int64_t p = first;
  while (p < last) {
    long double ar = 0.0L;
    long double ai = 0.0L;
    roots.coarse(a, ar, ai);
    // The twiddles that share this coarse root: all of the row's next ones while b stays below
    // K, when the multiple is below K; else just this one.
    do {
      roots.root(ar, ai, b, row.re[p], row.im[p]);
      ++p;
      b += partStep;
    } while (wholeSteps == 0 && b < step && p < last);
    a += wholeSteps;
    if (b >= step) {
      b -= step;
      ++a;
    }
  }
}

// The doubles of the stages' tables for the radices of n: R - 1 twiddle rows of each part per
// stage (and the gap between the parts), and R roots of each part for the odd radices above 5;
// rowCount gets the twiddle rows.
std::int64_t tableDoubles(std::int64_t n, const std::int64_t* radices, int count,
                          std::int64_t& rowCount) {
  std::int64_t doubles = 0;
  rowCount = 0;
  std::int64_t remaining = n;
  for (int i = 0; i < count; ++i) {
    remaining /= radices[i];
    doubles += 2 * (radices[i] - 1) * twiddlePitch(remaining) + kTwiddleGap +
               (radices[i] > 5 && radices[i] != 8 ? 2 * radices[i] : 0);
    rowCount += radices[i] - 1;
  }
  return doubles;
}

// The tables of the stages as they are laid out, one stage after the other.
struct TableCursor {
  double* next;               // the first double no stage has taken yet
  TwiddleRow* rows;           // the twiddle rows to fill, in order
  std::int64_t rowsSet = 0;   // rows taken
  std::int64_t twiddles = 0;  // the twiddles of those rows together
};

// Takes the tables of a stage whose radix, span and stride are set: its twiddle rows (to be
// filled by fillRows; the pitch gaps at the row ends, never read, zeroed), the gap after them,
// and for an odd radix above 5 its R roots, cos and -sin of 2 pi k / R.
void layOutStage(Stage& stage, TableCursor& cursor) {
  const std::int64_t r = stage.radix;
  const std::int64_t m = stage.span;
  const std::int64_t pitch = twiddlePitch(m);
  double* twRe = cursor.next;
  double* twIm = cursor.next + (r - 1) * pitch + kTwiddleGap;
  cursor.next = twIm + (r - 1) * pitch;
  // w^(p u) with w = e^{-2 pi i / (R m)}, that is e^{-2 pi i p u s / n}.
  for (std::int64_t u = 1; u < r; ++u) {
    double* rowRe = twRe + (u - 1) * pitch;
    double* rowIm = twIm + (u - 1) * pitch;
    cursor.rows[cursor.rowsSet++] = {rowRe, rowIm, m, u * stage.stride};
    cursor.twiddles += m;
    for (std::int64_t p = m; p < pitch; ++p) {
      rowRe[p] = 0.0;
      rowIm[p] = 0.0;
    }
  }
  for (std::int64_t j = 0; j < kTwiddleGap; ++j) {
    twRe[(r - 1) * pitch + j] = 0.0;
  }
  stage.twiddleRe = twRe;
  stage.twiddleIm = twIm;
  stage.rootCos = nullptr;
  stage.rootSin = nullptr;
  if (r > 5 && r != 8) {
    double* cosines = cursor.next;
    double* sines = cursor.next + r;
    cursor.next += 2 * r;
    for (std::int64_t k = 0; k < r; ++k) {
      double re = 0.0;
      double im = 0.0;
      unitRoot(k, r, re, im);
      cosines[k] = re;
      sines[k] = -im;
    }
    stage.rootCos = cosines;
    stage.rootSin = sines;
  }
}

// Fills the twiddle rows the cursor took, one after the other as one range of twiddles shared
// out to the threads.
void fillRows(const TableCursor& cursor, const RootProducts& roots, PlanThreads threads) {
  const TwiddleRow* const rows = cursor.rows;
  const std::int64_t rowsSet = cursor.rowsSet;
  detail::runInRanges(static_cast<std::size_t>(cursor.twiddles), threads,
                      [&](std::size_t first, std::size_t last) {
                        const auto begin = static_cast<std::int64_t>(first);
                        const auto end = static_cast<std::int64_t>(last);
                        std::int64_t rowStart = 0;
                        for (std::int64_t i = 0; i < rowsSet && rowStart < end; ++i) {
                          const TwiddleRow& row = rows[i];
                          const std::int64_t from = begin > rowStart ? begin - rowStart : 0;
                          const std::int64_t to = end - rowStart < row.m ? end - rowStart : row.m;
                          if (from < to) {
                            fillTwiddles(row, roots, from, to);
                          }
                          rowStart += row.m;
                        }
                      });
}

}  // namespace

bool MixedRadix::init(std::int64_t n, StagesRunner runner, PlanThreads threads) {
  std::int64_t radices[64];
  const int count = n == 1 ? 0 : factorise(n, radices);
  if (n < 1 || (n > 1 && count == 0)) {
    return false;
  }
  std::int64_t rowCount = 0;
  const std::int64_t doubles = tableDoubles(n, radices, count, rowCount);
  ScratchArray<double> tables(doubles);
  ScratchArray<TwiddleRow> rows(rowCount);
  RootProducts roots;
  if (doubles > 0 && (!tables || !rows || !roots.init(n, n))) {
    return false;
  }
  TableCursor cursor{tables.get(), rows.get()};
  // The arrays between stages have gaps when n is a power of two (the only lengths whose vector
  // lanes all start at a multiple of their count).
  const bool gaps = (n & (n - 1)) == 0;
  std::int64_t stride = 1;
  for (int i = 0; i < count; ++i) {
    Stage& stage = stages_[static_cast<std::size_t>(i)];
    stage.radix = radices[i];
    stage.span = n / (stride * radices[i]);
    stage.stride = stride;
    layOutStage(stage, cursor);
    stage.readShift = gaps && i > 0 ? kChunkShift : kPlain;
    stage.writeShift = gaps && i + 1 < count ? kChunkShift : kPlain;
    stride *= radices[i];
  }
  fillRows(cursor, roots, threads);
  size_ = n;
  count_ = count;
  tables_ = static_cast<ScratchArray<double>&&>(tables);
  runner_ = runner;
  return true;
}

Split MixedRadix::run(const double* interleaved, bool swapped, Split data, Split work) const {
  if (count_ == 0) {
    // One point: the transform is the identity.
    data.re[0] = interleaved[swapped ? 1 : 0];
    data.im[0] = interleaved[swapped ? 0 : 1];
    return data;
  }
  return runner_(stages_.data(), count_, {interleaved, swapped, data}, data, work);
}

bool SplitFft::init(std::int64_t n, StagesRunner runner, PlanThreads threads) {
  if (n < 1) {
    return false;
  }
  size_ = n;
  chirp_ = !MixedRadix::handles(n);
  if (!chirp_) {
    return direct_.init(n, runner, threads);
  }
  const std::int64_t m = convolutionLength(n);
  if (!direct_.init(m, runner, threads)) {
    return false;
  }
  return initChirp(n, m);
}

bool SplitFft::initChirp(std::int64_t n, std::int64_t m) {
  chirpRe_ = ScratchArray<double>(n);
  chirpIm_ = ScratchArray<double>(n);
  kernelRe_ = ScratchArray<double>(spreadLength(m));
  kernelIm_ = ScratchArray<double>(spreadLength(m));
  ScratchArray<double> work(2 * splitPitch(m));
  if (!chirpRe_ || !chirpIm_ || !kernelRe_ || !kernelIm_ || !work) {
    return false;
  }
  // e^{-pi i j^2 / n} is the root of 2n at j^2 mod 2n, kept exact by stepping
  // (j + 1)^2 = j^2 + 2j + 1 (both terms below 2n, so one subtraction reduces the sum).
  RootProducts roots;
  if (!roots.init(2 * n, 2 * n)) {
    return false;
  }
  const std::int64_t step = roots.step();
  std::int64_t square = 0;
  for (std::int64_t j = 0; j < n; ++j) {
    roots.root(square / step, square % step, chirpRe_[j], chirpIm_[j]);
    square += 2 * j + 1;
    if (square >= 2 * n) {
      square -= 2 * n;
    }
  }
  // b_j = conj(w_j) at j and at M - j, zero between; its spectrum divided by M.
  const double scale = 1.0 / static_cast<double>(m);
  for (std::int64_t j = 0; j < m; ++j) {
    kernelRe_[j] = 0.0;
    kernelIm_[j] = 0.0;
  }
  for (std::int64_t j = 0; j < n; ++j) {
    kernelRe_[j] = chirpRe_[j];
    kernelIm_[j] = -chirpIm_[j];
    if (j > 0) {
      kernelRe_[m - j] = chirpRe_[j];
      kernelIm_[m - j] = -chirpIm_[j];
    }
  }
  const Split spectrum =
      direct_.run({kernelRe_.get(), kernelIm_.get()}, {work.get(), work.get() + splitPitch(m)});
  for (std::int64_t j = 0; j < m; ++j) {
    const double re = spectrum.re[j] * scale;
    const double im = spectrum.im[j] * scale;
    kernelRe_[j] = re;
    kernelIm_[j] = im;
  }
  return true;
}

std::int64_t SplitFft::scratchDoubles() const noexcept {
  return chirp_ ? 4 * splitPitch(direct_.size()) : 2 * splitPitch(size_);
}

Split SplitFft::forward(const double* interleaved, bool swapped, Split data,
                        double* scratch) const {
  if (!chirp_) {
    return direct_.run(interleaved, swapped, data, {scratch, scratch + splitPitch(size_)});
  }
  const Split split = swapped ? Split{data.im, data.re} : data;
  for (std::int64_t j = 0; j < size_; ++j) {
    split.re[j] = interleaved[2 * j];
    split.im[j] = interleaved[2 * j + 1];
  }
  return forward(data, scratch);
}

Split SplitFft::forward(Split data, double* scratch) const {
  const std::int64_t n = size_;
  if (!chirp_) {
    return direct_.run(data, {scratch, scratch + splitPitch(n)});
  }
  const std::int64_t m = direct_.size();
  const std::int64_t pitch = splitPitch(m);
  const Split a = {scratch, scratch + pitch};
  const Split b = {scratch + 2 * pitch, scratch + 3 * pitch};
  const double* cRe = chirpRe_.get();
  const double* cIm = chirpIm_.get();
  for (std::int64_t j = 0; j < n; ++j) {
    const double re = data.re[j];
    const double im = data.im[j];
    a.re[j] = re * cRe[j] - im * cIm[j];
    a.im[j] = re * cIm[j] + im * cRe[j];
  }
  for (std::int64_t j = n; j < m; ++j) {
    a.re[j] = 0.0;
    a.im[j] = 0.0;
  }
  const Split spectrum = direct_.run(a, b);
  const Split other = spectrum.re == a.re ? b : a;
  const double* kRe = kernelRe_.get();
  const double* kIm = kernelIm_.get();
  for (std::int64_t j = 0; j < m; ++j) {
    const double re = spectrum.re[j];
    const double im = spectrum.im[j];
    spectrum.re[j] = re * kRe[j] - im * kIm[j];
    spectrum.im[j] = re * kIm[j] + im * kRe[j];
  }
  // The unscaled inverse, by swapping the two arrays on the way in and on the way out.
  const Split swapped = direct_.run({spectrum.im, spectrum.re}, {other.im, other.re});
  const Split conv = {swapped.im, swapped.re};
  for (std::int64_t k = 0; k < n; ++k) {
    const double re = conv.re[k];
    const double im = conv.im[k];
    data.re[k] = re * cRe[k] - im * cIm[k];
    data.im[k] = re * cIm[k] + im * cRe[k];
  }
  return data;
}

}  // namespace scopedsp::radix_detail
