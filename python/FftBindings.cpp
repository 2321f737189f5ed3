// scopedsp.rfft, irfft, fft, ifft: the any-length transforms of the FFT plans.
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <complex>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "detail/Bindings.h"
#include "detail/KeptScratch.h"
#include "detail/NumpyArgs.h"
#include "detail/Results.h"
#include "dsp/FftPlan.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace scopedsp::python {

namespace {

using Complex = std::complex<double>;

// The cache is made on the first call and then shared by rfft and irfft, so both directions of one
// length use one plan. The caller's shared_ptr keeps its plan alive through the transform, even if
// another thread makes the cache drop that length while the GIL is released.
std::shared_ptr<const RealFftPlan> realPlan(std::size_t n) {
  static PlanCache<std::size_t, RealFftPlan> cache(16, kKeptPlanPoints);
  return cache.get(
      n, [n] { return RealFftPlan::create(n); }, n);
}

// A cache apart from the real one: fft and ifft lengths do not push out the plans of rfft and
// irfft.
std::shared_ptr<const ComplexFftPlan> complexPlan(std::size_t n) {
  static PlanCache<std::size_t, ComplexFftPlan> cache(16, kKeptPlanPoints);
  return cache.get(
      n, [n] { return ComplexFftPlan::create(n); }, n);
}

// Called before a plan is looked up, so the caches are not asked for length 0. `what` is the
// Python name of the function, which starts the message.
void requireNonEmpty(std::size_t n, const char* what) {
  if (n == 0) {
    throw py::value_error(std::string(what) +
                          " of an empty array: there is no transform of length 0");
  }
}

// Called only after the block that releases the GIL has ended, since the exception goes back to
// Python.
[[noreturn]] void noScratch(const char* what, std::size_t n) {
  throw py::value_error(std::string(what) + ": scratch memory for " + std::to_string(n) +
                        " points could not be had");
}

// The first n elements of `data` (size elements), zero-padded when n is larger, as scipy.fft
// takes its n argument; `data` itself when n is not given or equals its size.
template <typename T>
py::array_t<T> resized(const py::array_t<T>& array, const T* data, std::size_t size,
                       std::optional<std::size_t> n) {
  // The returned array_t is another reference to the caller's array, so no samples are copied here
  // and it must only be read.
  if (!n || *n == size) {
    return array;
  }
  // New numpy memory is not cleared, so the copy and the fill together have to cover all n
  // elements. Size 5 with n = 8 copies 5 and writes 3 zeros; with n = 3 it copies 3 and the fill
  // range is empty. n = 0 gives an empty array, which the callers then refuse.
  py::array_t<T> copy(static_cast<py::ssize_t>(*n));
  T* out = copy.mutable_data();
  const std::size_t kept = std::min(size, *n);
  std::copy(data, data + kept, out);
  std::fill(out + kept, out + *n, T{});
  return copy;
}

// Crops or pads first and takes n from the result, so the plan, the bin count and the scratch all
// follow the length really transformed.
py::array_t<Complex> rfft(const RealArray& x, std::optional<std::size_t> length) {
  const py::array_t<double> input =
      resized(x.array, x.data, static_cast<std::size_t>(x.size), length);
  const auto n = static_cast<std::size_t>(input.size());
  requireNonEmpty(n, "rfft");
  const auto plan = realPlan(n);
  // Integer division gives the count for both parities: n = 8 has 5 bins (0 to 4), n = 7 has 4 (0
  // to 3). The array is made here because creating Python objects needs the GIL.
  py::array_t<Complex> out = resultArray<Complex>(n / 2 + 1);
  const std::span<Complex> bins(out.mutable_data(), n / 2 + 1);
  bool done = false;
  {
    // Declared before the scratch, hence destroyed after it: the scratch is given back first, then
    // the GIL is retaken. Inside the block only raw memory is used; `input` and `out` hold the
    // references that keep it alive.
    py::gil_scoped_release release;
    const KeptScratch scratch(plan->scratchSize());
    // The scratch is tested first, so a failed one never reaches the transform. The result is kept
    // in `done` and turned into an exception outside the block.
    done = scratch && plan->forward({input.data(), n}, bins, scratch.span());
  }
  if (!done) {
    noScratch("rfft", n);
  }
  return out;
}

py::array_t<double> irfft(const ComplexArray& bins, std::optional<std::size_t> length) {
  // The test for no bins comes first because the size is unsigned and 0 - 1 would wrap to a huge
  // length. 5 bins give n = 8; a single bin gives n = 0, which the next line refuses.
  const std::size_t n = length.value_or(bins.size > 0 ? 2 * (bins.size - 1) : 0);
  requireNonEmpty(n, "irfft");
  // Bins are neither cropped nor padded. 4 bins fit both n = 6 and n = 7, and the default picks 6,
  // so a record of odd length comes back only when n is given.
  if (bins.size != n / 2 + 1) {
    throw py::value_error("irfft of " + std::to_string(n) + " samples needs " +
                          std::to_string(n / 2 + 1) + " bins, got " + std::to_string(bins.size));
  }
  const auto plan = realPlan(n);
  py::array_t<double> out = resultArray<double>(n);
  const std::span<double> samples(out.mutable_data(), n);
  bool done = false;
  {
    py::gil_scoped_release release;
    const KeptScratch scratch(plan->scratchSize());
    done = scratch && plan->inverse({bins.data, bins.size}, samples, scratch.span());
  }
  if (!done) {
    noScratch("irfft", n);
  }
  return out;
}

// The body of both fft and ifft: `inverse` selects the plan's method and the name used in errors,
// while resizing, plan and result length are the same for both.
py::array_t<Complex> complexTransform(const ComplexArray& x, std::optional<std::size_t> length,
                                      bool inverse) {
  const py::array_t<Complex> input = resized(x.array, x.data, x.size, length);
  const auto n = static_cast<std::size_t>(input.size());
  requireNonEmpty(n, inverse ? "ifft" : "fft");
  const auto plan = complexPlan(n);
  py::array_t<Complex> out = resultArray<Complex>(n);
  const std::span<Complex> result(out.mutable_data(), n);
  const std::span<const Complex> in(input.data(), n);
  bool done = false;
  {
    py::gil_scoped_release release;
    const KeptScratch scratch(plan->scratchSize());
    done = scratch && (inverse ? plan->inverse(in, result, scratch.span())
                               : plan->forward(in, result, scratch.span()));
  }
  if (!done) {
    noScratch(inverse ? "ifft" : "fft", n);
  }
  return out;
}

// The 16 repeats the cache size written in realPlan and complexPlan; change them together.
const char* const kKeptText =
    "The plans of the last 16 lengths are kept (at most 4,194,304 points together, beside the\n"
    "last one used), and each thread keeps its scratch memory (up to 64 MiB) between calls.";

}  // namespace

void bindFft(py::module_& m) {
  // The joined text is a temporary that lives until def returns, which is enough because pybind11
  // copies docstrings. None for n arrives as an empty optional.
  m.def(
      "rfft", &rfft, "x"_a, "n"_a = py::none(),
      (std::string(
           "As scipy.fft.rfft(x, n) of a one-dimensional record (no axis, workers or norm).\n\n"
           "The DFT of the real record x (any length n >= 1) as its n // 2 + 1 non-negative-\n"
           "frequency bins, complex128, unscaled: X[k] = sum x[j] exp(-2 pi i j k / n). n "
           "defaults\n"
           "to len(x); a shorter n crops x, a longer one pads it with zeros. A constant c gives\n"
           "X[0] = n c; a cosine of amplitude A on bin k (0 < k < n / 2) gives |X[k]| = A n / 2.\n"
           "Bin k is k / (n * sample_interval) hertz. ValueError for an empty transform.\n\n") +
       kKeptText)
          .c_str());
  m.def("irfft", &irfft, "bins"_a, "n"_a = py::none(),
        "As scipy.fft.irfft(bins, n) of one-dimensional bins, except that len(bins) must be\n"
        "n // 2 + 1 (no axis, workers or norm).\n\n"
        "The real record of n samples whose non-negative-frequency bins are `bins` (n // 2 + 1\n"
        "of them), scaled by 1 / n so that irfft(rfft(x), len(x)) == x to rounding. n defaults to\n"
        "2 * (len(bins) - 1); the imaginary parts of bin 0 and, for even n, bin n / 2 are taken\n"
        "as zero. ValueError for n = 0 or a number of bins other than n // 2 + 1.");
  // The lambda fixes the direction, so Python sees only x and n.
  m.def(
      "fft",
      [](const ComplexArray& x, std::optional<std::size_t> n) {
        return complexTransform(x, n, false);
      },
      "x"_a, "n"_a = py::none(),
      "As scipy.fft.fft(x, n) of a one-dimensional array (no axis, workers or norm).\n\n"
      "The complex DFT of x (any length n >= 1, real or complex input), unscaled: X[k] =\n"
      "sum x[j] exp(-2 pi i j k / n); n crops or zero-pads x as in rfft. ValueError for an\n"
      "empty transform.");
  m.def(
      "ifft",
      [](const ComplexArray& x, std::optional<std::size_t> n) {
        return complexTransform(x, n, true);
      },
      "x"_a, "n"_a = py::none(),
      "As scipy.fft.ifft(x, n) of a one-dimensional array (no axis, workers or norm).\n\n"
      "The inverse complex DFT, scaled by 1 / n: x[j] = (1 / n) sum X[k] exp(+2 pi i j k / n);\n"
      "n crops or zero-pads x as in rfft. ValueError for an empty transform.");
}

}  // namespace scopedsp::python
