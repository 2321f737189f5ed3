// scopedsp.rfft, irfft, fft, ifft: the any-length transforms of the FFT plans.
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <complex>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "detail/Bindings.h"
#include "detail/NumpyArgs.h"
#include "detail/Results.h"
#include "dsp/FftPlan.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace scopedsp::python {

namespace {

using Complex = std::complex<double>;

// Each transform refuses an empty input, gets a plan for its length from a cache, allocates the
// numpy result and lets the plan write into it with the interpreter lock released. A plan reports
// failure by returning false, which becomes an exception after the lock is back. Real and complex
// plans have separate caches that last as long as the process, and the shared pointer keeps a plan
// alive for a running call even if the cache lets go of it.
std::shared_ptr<const RealFftPlan> realPlan(std::size_t n) {
  static PlanCache<std::size_t, RealFftPlan> cache(16);
  return cache.get(n, [n] { return RealFftPlan::create(n); });
}

// fft and ifft of one length share an entry here, since the direction is chosen when the plan is
// run.
std::shared_ptr<const ComplexFftPlan> complexPlan(std::size_t n) {
  static PlanCache<std::size_t, ComplexFftPlan> cache(16);
  return cache.get(n, [n] { return ComplexFftPlan::create(n); });
}

// Has to run before a plan is requested, so that length 0 never reaches the plan cache.
void requireNonEmpty(std::size_t n, const char* what) {
  if (n == 0) {
    throw py::value_error(std::string(what) +
                          " of an empty array: there is no transform of length 0");
  }
}

py::array_t<Complex> rfft(const RealArray& x) {
  const auto n = static_cast<std::size_t>(x.size);
  requireNonEmpty(n, "rfft");
  const auto plan = realPlan(n);
  // A real record's negative-frequency bins are conjugates of the positive ones and are left out:
  // 8 samples give 5 bins, 7 give 4.
  py::array_t<Complex> out(static_cast<py::ssize_t>(n / 2 + 1));
  // The pointer is taken while the lock is held; the plan then fills the array directly, without a
  // copy.
  const std::span<Complex> bins(out.mutable_data(), n / 2 + 1);
  bool done = false;
  {
    py::gil_scoped_release release;
    done = plan->forward({x.data, n}, bins);
  }
  if (!done) {
    throw py::value_error("rfft: scratch memory for " + std::to_string(n) +
                          " points could not be had");
  }
  return out;
}

py::array_t<double> irfft(const ComplexArray& bins, std::optional<std::size_t> length) {
  // Five bins give 8 samples by default. Four bins give 6, so a 7-sample record comes back only
  // with n = 7. One bin gives 0 and is refused below. The size test keeps an empty input from
  // computing 0 - 1.
  const std::size_t n = length.value_or(bins.size > 0 ? 2 * (bins.size - 1) : 0);
  requireNonEmpty(n, "irfft");
  // Integer division makes 4 bins right for both 6 and 7 samples. Other counts are refused, not
  // padded or cut as numpy does.
  if (bins.size != n / 2 + 1) {
    throw py::value_error("irfft of " + std::to_string(n) + " samples needs " +
                          std::to_string(n / 2 + 1) + " bins, got " + std::to_string(bins.size));
  }
  const auto plan = realPlan(n);
  py::array_t<double> out(static_cast<py::ssize_t>(n));
  const std::span<double> samples(out.mutable_data(), n);
  bool done = false;
  {
    py::gil_scoped_release release;
    done = plan->inverse({bins.data, bins.size}, samples);
  }
  if (!done) {
    throw py::value_error("irfft: scratch memory for " + std::to_string(n) +
                          " points could not be had");
  }
  return out;
}

// Runs either direction into a new array of the same length, so the input is left unchanged.
py::array_t<Complex> complexTransform(const ComplexArray& x, bool inverse) {
  requireNonEmpty(x.size, inverse ? "ifft" : "fft");
  const auto plan = complexPlan(x.size);
  py::array_t<Complex> out(static_cast<py::ssize_t>(x.size));
  const std::span<Complex> result(out.mutable_data(), x.size);
  bool done = false;
  {
    py::gil_scoped_release release;
    done =
        inverse ? plan->inverse({x.data, x.size}, result) : plan->forward({x.data, x.size}, result);
  }
  if (!done) {
    throw py::value_error("fft: scratch memory for " + std::to_string(x.size) +
                          " points could not be had");
  }
  return out;
}

}  // namespace

void bindFft(py::module_& m) {
  m.def("rfft", &rfft, "x"_a,
        "The DFT of the real record x (any length n >= 1) as its n // 2 + 1 non-negative-\n"
        "frequency bins, complex128, unscaled as numpy.fft.rfft: X[k] = sum x[j] exp(-2 pi i j k\n"
        "/ n). A constant c gives X[0] = n c; a cosine of amplitude A on bin k (0 < k < n / 2)\n"
        "gives |X[k]| = A n / 2. Bin k is k / (n * sample_interval) hertz. Plans for the last 16\n"
        "lengths are kept. ValueError for an empty record.");
  m.def("irfft", &irfft, "bins"_a, "n"_a = py::none(),
        "The real record of n samples whose non-negative-frequency bins are `bins` (n // 2 + 1\n"
        "of them), scaled by 1 / n so that irfft(rfft(x), len(x)) == x to rounding. n defaults to\n"
        "2 * (len(bins) - 1); the imaginary parts of bin 0 and, for even n, bin n / 2 are taken\n"
        "as zero. ValueError for n = 0 or a number of bins other than n // 2 + 1.");
  // The lambdas fix the direction, so the flag does not show up as a Python argument.
  m.def(
      "fft", [](const ComplexArray& x) { return complexTransform(x, false); }, "x"_a,
      "The complex DFT of x (any length n >= 1, real or complex input), unscaled as\n"
      "numpy.fft.fft: X[k] = sum x[j] exp(-2 pi i j k / n). ValueError for an empty array.");
  m.def(
      "ifft", [](const ComplexArray& x) { return complexTransform(x, true); }, "x"_a,
      "The inverse complex DFT, scaled by 1 / n as numpy.fft.ifft: x[j] = (1 / n) sum X[k]\n"
      "exp(+2 pi i j k / n). ValueError for an empty array.");
}

}  // namespace scopedsp::python
