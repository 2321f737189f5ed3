// scopedsp.signaldsp: the SignalDsp array API on numpy arrays, results bit for bit those of C++.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "detail/Bindings.h"
#include "detail/NumpyArgs.h"
#include "dsp/SignalDsp.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace scopedsp::python {

namespace {

// Gives Python the routines of the signalDsp object as free functions on numpy arrays. A call
// checks lengths and ranges where the routine depends on them, allocates or copies its output with
// the GIL held, takes raw pointers and runs the C++ routine, in many cases with the GIL released.
// Routines that work in place get a copy, so the caller's input keeps its values. Functions that
// share a form are rows of constexpr tables, which the bind functions walk to register them.
// bindSignalDsp starts the registration and passes one text on the window argument to the
// docstrings that need it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The largest transform the radix-2 FFT and doFFT take: 2^30 points.
constexpr std::int32_t kLargestTransform = std::int32_t{1} << 30;

// Exponent m of a power-of-two length n, ValueError for any other length.
std::int32_t powerOfTwoExponent(std::int32_t n) {
  // A power of two has a single bit set, and n & (n - 1) clears the lowest set bit: 16 & 15 is 0
  // and passes, 12 & 11 is 8 and fails. The test for n < 1 comes first because 0 would pass the
  // bit test and n - 1 would overflow for the smallest int32.
  if (n < 1 || (n & (n - 1)) != 0 || n > kLargestTransform) {
    throw py::value_error(
        "the radix-2 fft needs a length that is a power of two from 1 to 2**30, "
        "got " +
        std::to_string(n));
  }
  // Counts the doublings from 1 up to n: for n = 8 the powers 1, 2 and 4 lie below it, so m ends
  // at 3, and n = 1 gives 0. The limit checked above keeps the shift at 30 or less, inside int32.
  std::int32_t m = 0;
  while ((std::int32_t{1} << m) < n) {
    ++m;
  }
  return m;
}

py::array_t<double> window(WindowSelector kind, std::int32_t count) {
  // Refused before newArray takes the count as a size. Zero passes and yields an empty array.
  if (count < 0) {
    throw py::value_error("count must not be negative, got " + std::to_string(count));
  }
  // A pointer to the member function that builds this kind of window, called on signalDsp below
  // with the buffer and its length.
  const WindowBuilder build = windowBuilder(kind.kind);
  py::array_t<double> weights = newArray(count);
  double* w = weights.mutable_data();
  // Declared after weights, so it is destroyed first and the GIL is held again before the array's
  // handle can be released. Returning the local moves or elides it, so no reference count changes
  // while the GIL is free. The build itself works on the raw pointer w.
  py::gil_scoped_release release;
  (signalDsp.*build)(w, count);
  return weights;
}

// The routine multiplies in place, so it is given a copy of data. The copy is a new Python object
// and has to be made before the GIL is released.
py::array_t<double> applyWindow(const RealArray& data, WindowSelector kind) {
  py::array_t<double> out = copyOf(data);
  double* o = out.mutable_data();
  py::gil_scoped_release release;
  signalDsp.applyWindow(o, kind.kind, data.size);
  return out;
}

// The transform overwrites the two arrays it is given and takes the exponent m, not the length.
// Both parts are therefore new arrays of 2**m elements, and the same two are returned.
py::tuple fft(const RealArray& real, py::object imag, bool inverse) {
  // Comes first, so that a wrong length raises before anything is allocated.
  const std::int32_t m = powerOfTwoExponent(real.size);
  py::array_t<double> re = copyOf(real);
  py::array_t<double> im;
  if (imag.is_none()) {
    im = newArray(real.size);
    // The zeros are written explicitly, so the transform does not depend on what newArray leaves
    // in the buffer.
    signalDsp.fillVector(im.mutable_data(), 0.0, real.size);
  } else {
    const RealArray imagRecord = toRealArray(imag);
    // m is derived from real alone, so the transform would run past the end of a shorter imag. The
    // check comes before the copy and names both arguments in its error.
    requireSameLength(real, imagRecord, "real", "imag");
    im = copyOf(imagRecord);
  }
  double* r = re.mutable_data();
  double* i = im.mutable_data();
  {
    // The inner block ends the release before make_tuple, which creates a Python object and needs
    // the GIL.
    py::gil_scoped_release release;
    signalDsp.fft(r, i, m, inverse ? 1 : 0);
  }
  return py::make_tuple(re, im);
}

py::tuple doFft(const RealArray& data, WindowSelector kind) {
  // Data is padded to the next power of two, and 2**30 is the largest one an int32 holds: 2**30 +
  // 1 samples would need 2**31 points.
  if (data.size > kLargestTransform) {
    throw py::value_error("do_fft takes at most 2**30 samples, got " + std::to_string(data.size));
  }
  py::array_t<double> out = newArray(data.size);
  double* o = out.mutable_data();
  double bin = 0.0;
  {
    py::gil_scoped_release release;
    // Fills the output with NaN beforehand. If doFFT gives up for lack of scratch memory, the
    // caller then sees NaN magnitudes and not whatever the new array happened to contain.
    signalDsp.fillVector(o, kNaN, data.size);
    bin = signalDsp.doFFT(o, data.data, kind.kind, data.size);
  }
  return py::make_tuple(out, bin);
}

// An elementwise operation of two equal-length records into a new array.
template <typename Operation>
py::array_t<double> pairwise(const RealArray& a, const RealArray& b, const char* nameA,
                             const char* nameB, Operation operation) {
  // The operation receives one count, a.size, for both inputs, so a shorter b would be read past
  // its end.
  requireSameLength(a, b, nameA, nameB);
  py::array_t<double> out = newArray(a.size);
  double* o = out.mutable_data();
  // The operation runs without the GIL, so it must work on the raw buffers alone and not touch
  // Python objects, as the functions of kPairOperations do.
  py::gil_scoped_release release;
  operation(o, a.data, b.data, a.size);
  return out;
}

py::array_t<double> movingAverage(const RealArray& data, std::int32_t window) {
  // The output starts as a copy of the input because the routine leaves some elements as they are:
  // the last window ones, or the whole record when window is below 1.
  py::array_t<double> out = copyOf(data);
  double* o = out.mutable_data();
  py::gil_scoped_release release;
  signalDsp.movingAverage(o, window, data.size);
  return out;
}

double findPeak(const RealArray& values, std::optional<std::int32_t> count) {
  // Without a count the search stops one short of the end, which leaves the last element as a
  // right neighbour: 5 values give 4 searched ones and values[4] as the neighbour.
  const std::int32_t searched = count.value_or(values.size - 1);
  // Keeps values[searched] inside the array. An empty record makes the default -1 and is refused
  // here, and so is a count equal to the length; a single value passes with nothing to search.
  if (searched < 0 || searched >= values.size) {
    throw py::value_error(
        "find_peak needs 0 <= count < len(values), the element after the "
        "searched ones being read as a neighbour; got count " +
        std::to_string(searched) + " for " + std::to_string(values.size) + " values");
  }
  return signalDsp.findPeak(values.data, searched);
}

double bandLevel(const RealArray& data, std::int32_t centre, std::int32_t width) {
  // Worked in 64 bits, so neither this difference nor first + width below can overflow for extreme
  // arguments. The halving drops the remainder: centre 10 and width 5 give first = 8, a band of
  // indices 8 to 12.
  const std::int64_t first = std::int64_t{centre} - width / 2;
  if (width < 0 || first < 0 || first + width > data.size) {
    throw py::value_error("band_level: the band of width " + std::to_string(width) +
                          " around index " + std::to_string(centre) +
                          " does not lie inside the record of " + std::to_string(data.size) +
                          " samples");
  }
  // The routine gets centre and width and places the band itself, so the check above must go on
  // placing it in the same way.
  return signalDsp.computeBandLevel(data.data, centre, width);
}

// A reduction of one record to a number: data.
struct Reduction {
  const char* name;
  // A plain function pointer, to which a lambda without captures converts, so the table can be
  // constexpr. It is called with the GIL released and must not use Python objects.
  double (*reduce)(const double* data, std::int32_t count);
  const char* doc;
};
// A row here is enough to add a function of the form f(data): bindStatistics registers whatever
// the table holds.
constexpr Reduction kReductions[] = {
    {"mean", [](const double* d, std::int32_t n) { return signalDsp.computeMean(d, n); },
     "sum(data) / (len(data) + 1e-50), summed in index order: 0.0 for an empty record."},
    {"rms", [](const double* d, std::int32_t n) { return signalDsp.computeRms(d, n); },
     "sqrt(sum(data**2) / (len(data) + 1e-50)), in the unit of data; 0.0 when empty."},
    {"variance", [](const double* d, std::int32_t n) { return signalDsp.computeVariance(d, n); },
     "Sum of squared deviations from the mean divided by len(data) - 1 (NaN for one sample)."},
    {"std_dev", [](const double* d, std::int32_t n) { return signalDsp.computeStdDev(d, n); },
     "sqrt(variance(data))."},
};

// What the docstrings of the block searches add about the edges.
constexpr const char* kSearchEdges =
    " Returns the index, or len(data) when no sample passes. Tests run in blocks of 16 and\n"
    "then singly: inside the leading blocks a sample equal to the level passes, among the\n"
    "last len(data) % 16 samples it does not. NaN never passes.";

// A search of one record against a level: data, level. edges: the doc ends with kSearchEdges.
struct LevelSearch {
  const char* name;
  // Takes data, level and count in this order; the binding supplies count from the record.
  std::int32_t (*search)(const double* data, double level, std::int32_t count);
  const char* doc;
  // False where the result is not an index, as for count_crossings, whose docstring the shared
  // ending would contradict.
  bool edges;
};
constexpr LevelSearch kLevelSearches[] = {
    {"find_first_at_or_above",
     [](const double* d, double l, std::int32_t n) {
       return signalDsp.findFirstAtOrAbove(d, l, n);
     },
     "First sample at or above level.", true},
    {"find_first_at_or_below",
     [](const double* d, double l, std::int32_t n) {
       return signalDsp.findFirstAtOrBelow(d, l, n);
     },
     "First sample at or below level.", true},
    {"find_first_crossing",
     [](const double* d, double l, std::int32_t n) { return signalDsp.findFirstCrossing(d, l, n); },
     "First sample on the other side of level from data[0] (0 for an empty record).", true},
    {"count_crossings",
     [](const double* d, double l, std::int32_t n) { return signalDsp.countCrossings(d, l, n); },
     "Number of crossings of level found by repeated find_first_crossing, each search\n"
     "starting at the crossing found before; a run of samples on the level counts at most\n"
     "once, and a record that starts on the level does not count its start.",
     false},
};

// An elementwise operation of a real and an imaginary part: real, imag.
struct PairOperation {
  const char* name;
  // The output comes first, in the order in which pairwise() passes its buffers. For example real
  // 3 and imag 4 give a magnitude of 5, and real 0 and imag 1 a phase of 90 degrees.
  void (*operation)(double* out, const double* re, const double* im, std::int32_t count);
  const char* doc;
};
constexpr PairOperation kPairOperations[] = {
    {"phase",
     [](double* out, const double* re, const double* im, std::int32_t n) {
       signalDsp.computePhase(out, re, im, n);
     },
     "atan2(imag, real) of each element in degrees, -180 to +180. ValueError for arrays of "
     "different lengths."},
    {"magnitude",
     [](double* out, const double* re, const double* im, std::int32_t n) {
       signalDsp.computeMagnitude(out, re, im, n);
     },
     "sqrt(real**2 + imag**2) of each element, formed directly without rescaling (so it\n"
     "overflows where the squares do). ValueError for arrays of different lengths."},
};

// One member of the Python enum: its name there, the C++ value it stands for and its docstring.
struct NamedWindow {
  const char* name;
  WindowKind kind;
  const char* doc;
};
// The formulas differ in gain, so kinds are not interchangeable without rescaling: where
// cos(theta) is -1, COSIN gives 1 + 1 = 2 while HAMMG gives 0.54 + 0.46 = 1 and HANNG gives 1.
constexpr NamedWindow kWindowKinds[] = {
    {"COSIN", COSIN, "1 - cos(theta), peak 2 ('cosine')"},
    {"HAMMG", HAMMG, "0.54 - 0.46 cos(theta) ('hamming')"},
    {"HANNG", HANNG, "0.5 - 0.5 cos(theta) ('hann')"},
    {"RECTG", RECTG, "1.0 ('rectangular')"},
    {"KBDER", KBDER, "Kaiser-Bessel-derived, alpha 9.675 ('kbd')"},
    {"KBDHN", KBDHN, "Kaiser-Bessel-derived times 0.5001 - 0.4999 cos(theta) ('kbd_hann')"},
    {"GAUSS", GAUSS, "exp(-115.125 (n - N/2)^2 / N^2) ('gauss')"},
    {"BKHAR", BKHAR, "Blackman-Harris, four terms ('blackman_harris')"},
    {"BKMAN", BKMAN, "0.454747 - 0.49755 cos(theta) + 0.07922 cos(cos(2 theta)) ('blackman')"},
    {"NUTTL", NUTTL, "Nuttall, four terms ('nuttall')"},
    {"BKNUT", BKNUT, "Blackman-Nuttall, four terms ('blackman_nuttall')"},
    {"LANCZ", LANCZ, "sin(x) / x, x from -pi to pi ('lanczos')"},
    {"NOWIN", NOWIN, "1.0 ('none')"},
};

// The window selector, the windows and the weighting by them.
void bindWindows(py::module_& m, const std::string& windowArg) {
  py::enum_<WindowKind> kinds(m, "WindowKind",
                              "Window selector of the array API. RECTG and NOWIN are both the "
                              "rectangular window.");
  // The members are not exported into the module, so Python reaches them through the type, as in
  // WindowKind.HANNG.
  for (const NamedWindow& entry : kWindowKinds) {
    kinds.value(entry.name, entry.kind, entry.doc);
  }
  // The docstring is a temporary that lives until the end of this statement. That is long enough
  // because pybind11 copies the text while it registers the function.
  m.def("window", &window, "kind"_a, "count"_a,
        ("The count weights of a window, symmetric (denominators count - 1); dimensionless.\n\n" +
         windowArg +
         " count 0 gives an empty array; for count 1 the\nwindows whose formula divides by zero "
         "give [1.0]. ValueError for a negative count.")
            .c_str());
  m.def("apply_window", &applyWindow, "data"_a, "kind"_a,
        ("A copy of data multiplied by the weights of a window (see window()).\n\n" + windowArg)
            .c_str());
  // The argument at the centre of the KBD windows, pi * 9.675, is about 30.4, twice the limit of
  // 15 up to which the approximation is close.
  m.def(
      "bessel_i0", [](double x) { return signalDsp.besselI0(x); }, "x"_a,
      "Rational approximation of the modified Bessel function I0(x) used by the KBD windows;\n"
      "exactly 1.0 for |x| < 1e-18. Within 1e-13 of I0 (relative) for |x| <= 15; beyond, it\n"
      "drifts: about 3e-3 high at 26.6 and 10 % at pi * 9.675, the argument at the centre of the\n"
      "KBD windows, which therefore differ from windows built with the exact I0.");
}

// The radix-2 FFT, doFFT and the elementwise operations on its parts.
void bindTransforms(py::module_& m, const std::string& windowArg) {
  // inverse follows kw_only, so it has to be named in the call. The forward transform is unscaled
  // and the inverse divides by n, so one after the other restores the input up to rounding.
  m.def("fft", &fft, "real"_a, "imag"_a = py::none(), py::kw_only(), "inverse"_a = false,
        "Radix-2 FFT of n = 2**m points held as separate real and imaginary arrays.\n\n"
        "Returns (real, imag), new arrays; the inputs are not changed. imag None means zeros.\n"
        "Forward: X[k] = sum x[j] exp(-2 pi i j k / n), unscaled, so a cosine of amplitude A at\n"
        "bin k gives |X[k]| = A n / 2. inverse=True uses exp(+...) and scales by 1/n.\n"
        "ValueError when the length is not a power of two from 1 to 2**30 or the arrays differ\n"
        "in length.");
  // Bins refer to the padded length, not to len(data): 5 samples are padded to n = 8, 5 magnitudes
  // come back, the fundamental is sought among the first 2, and bin 1 lies at 1 / (8 * sample
  // interval) hertz.
  m.def("do_fft", &doFft, "data"_a, "window"_a,
        ("The spectrum analyser doFFT: pads data with zeros to the next power of two n, removes\n"
         "the mean over all n points, applies the window, transforms and returns\n"
         "(magnitudes, fundamental_bin).\n\n"
         "magnitudes: len(data) unscaled magnitudes |X[k]| (an amplitude A at bin k gives\n"
         "A n / 2 before the window). fundamental_bin: the strongest of the first len(data)//2\n"
         "magnitudes as a fractional bin (bin k is k / (n * sample interval) hertz); 0.0 when\n"
         "that peak is at bin 0 or data is empty. When scratch memory cannot be obtained the\n"
         "magnitudes are NaN and the bin 0.0. " +
         windowArg)
            .c_str());
  // The lambda keeps its own copy of the function pointer, since it is called long after this loop
  // has ended.
  for (const PairOperation& row : kPairOperations) {
    m.def(
        row.name,
        [operation = row.operation](const RealArray& real, const RealArray& imag) {
          return pairwise(real, imag, "real", "imag", operation);
        },
        "real"_a, "imag"_a, row.doc);
  }
  // The floor of 1e-12 keeps the result finite: a value of 0 against a reference of 1 gives 20
  // log10(1e-12) = -240 dB, not minus infinity.
  m.def(
      "db_ratio",
      [](double reference, double value) { return signalDsp.computeDbRatio(reference, value); },
      "reference"_a, "value"_a,
      "20 log10(value / reference) in dB, each argument below 1e-12 (zero and negatives\n"
      "included) counting as 1e-12.");
  // For 5 samples and a window of 2 the elements 0, 1 and 2 are averaged while 3 and 4 keep their
  // values.
  m.def("moving_average", &movingAverage, "data"_a, "window"_a,
        "A copy of data where element i, for i < len(data) - window, is the mean of\n"
        "data[i:i + window]; the last window elements keep their values. A window below 1, or\n"
        "scratch memory that cannot be obtained, gives an unchanged copy.");
}

// The reductions of a record to a number.
void bindStatistics(py::module_& m) {
  for (const Reduction& row : kReductions) {
    m.def(
        row.name,
        [reduce = row.reduce](const RealArray& data) {
          // The converted argument outlives the call, so its buffer stays valid without the GIL.
          // The double is turned into a Python float after the lambda has returned and the GIL is
          // held again.
          py::gil_scoped_release release;
          return reduce(data.data, data.size);
        },
        "data"_a, row.doc);
  }
  m.def("band_level", &bandLevel, "data"_a, "centre"_a, "width"_a,
        "Root-sum-square (not RMS) of data[centre - width//2 : centre - width//2 + width].\n"
        "ValueError when that band does not lie inside the record.");
}

// The searches: for peaks and extremes, and against levels.
void bindSearches(py::module_& m) {
  // None reaches findPeak as an empty optional, for which it works out the default from the
  // length.
  m.def("find_peak", &findPeak, "values"_a, "count"_a = py::none(),
        "Position of the first strict maximum above -1.0 among values[:count], refined by\n"
        "three-point parabolic interpolation, as a fractional index. values[count] is read as the\n"
        "right neighbour of a maximum at count - 1, so count defaults to len(values) - 1 and must\n"
        "be below len(values) (ValueError otherwise). Exactly 0.0 when the maximum is at index 0\n"
        "or nothing exceeds -1.0.");
  // Worked example: for values 1, 9.5 and 10 with fraction 0.1 the margin is 1, and 9.5 is the
  // first sample above 9, so the result is 1.
  m.def(
      "find_near_extreme",
      [](const RealArray& values, double fraction) {
        return signalDsp.findNearExtreme(values.data, fraction, values.size);
      },
      "values"_a, "fraction"_a,
      "Index of the first sample strictly within max * fraction of the maximum (max taken with\n"
      "0), else of the first strictly within |min * fraction| of the minimum, else len(values).");
  // For the values 0, 1, 5, 9 the steps are 1, 4 and 4. The first of the steepest pairs is 1 to 5,
  // and its later sample has index 2.
  m.def(
      "find_largest_step",
      [](const RealArray& values) { return signalDsp.findLargestStep(values.data, values.size); },
      "values"_a,
      "Index of the later sample of the first steepest neighbouring pair; 0 when no pair "
      "differs.");
  for (const LevelSearch& row : kLevelSearches) {
    m.def(
        row.name,
        [search = row.search](const RealArray& data, double level) {
          py::gil_scoped_release release;
          return search(data.data, level, data.size);
        },
        "data"_a, "level"_a, (std::string(row.doc) + (row.edges ? kSearchEdges : "")).c_str());
  }
  // Stands outside kLevelSearches because it takes two levels, which the function pointer of that
  // table has no room for.
  m.def(
      "find_first_between",
      [](const RealArray& data, double lower, double upper) {
        py::gil_scoped_release release;
        // The C++ routine takes upper before lower, the reverse of the Python order. Both are
        // doubles, so a swap would compile and then look for samples in an empty interval.
        return signalDsp.findFirstBetween(data.data, upper, lower, data.size);
      },
      "data"_a, "lower"_a, "upper"_a,
      (std::string("First sample with lower < x < upper.") + kSearchEdges).c_str());
}

}  // namespace

void bindSignalDsp(py::module_& m) {
  // The names come from windowNames() and are not typed out here. The string is needed only while
  // the functions are registered.
  const std::string windowArg = "window is a WindowKind or one of the names " + windowNames() + ".";
  bindWindows(m, windowArg);
  bindTransforms(m, windowArg);
  bindStatistics(m);
  bindSearches(m);
}

}  // namespace scopedsp::python
