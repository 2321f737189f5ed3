// scopedsp.wavemeasure: the WaveMeasure measurements on numpy arrays, results bit for bit those
// of C++.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <limits>
#include <string>

#include "detail/Bindings.h"
#include "detail/NumpyArgs.h"
#include "measure/WaveMeasure.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace scopedsp::python {

namespace {

// Exposes the measurements of the waveMeasure object to Python as functions on numpy records.
// Those that take one record and return a number mostly pass through measured(), which adds the
// release of the GIL to a plain lambda on a pointer and a count. Functions that take two records
// or return an array are written out: they check lengths and allocate while the GIL is held, then
// release it for the computation. The same waveMeasure object serves every call, and with the GIL
// released calls from several Python threads can run at once.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A measurement of one record with further arguments of the types Arguments, computed without
// the GIL.
template <typename... Arguments, typename Measurement>
auto measured(Measurement measurement) {
  // pybind11 reads the Python signature from this lambda's parameters, so Arguments must be
  // spelled out at the call, in the order the measurement takes them after the count. A swapped
  // double and integer would still compile, through implicit conversion.
  return [measurement](const RealArray& data, Arguments... arguments) {
    // The guard lasts until the number has been computed, and pybind11 converts it to a Python
    // object only after the GIL is back. The measurement itself must therefore not use Python
    // objects.
    py::gil_scoped_release release;
    return measurement(data.data, data.size, arguments...);
  };
}

// Negate works in place, so it is given a copy and the caller's record stays as it was.
py::array_t<double> negate(const RealArray& data) {
  py::array_t<double> out = copyOf(data);
  double* o = out.mutable_data();
  // Declared after out on purpose: locals are destroyed in reverse order, so the GIL is taken back
  // before out could drop a reference. Returning out is a move or is elided, and neither touches
  // the reference count. The functions below rely on the same order.
  py::gil_scoped_release release;
  waveMeasure.Negate(o, data.size);
  return out;
}

py::array_t<double> weightRecord(const RealArray& data, const RealArray& window) {
  // WeightRecord gets one count for both buffers, so a shorter window would be read past its end
  // without this check.
  requireSameLength(data, window, "data", "window");
  py::array_t<double> out = copyOf(data);
  double* o = out.mutable_data();
  py::gil_scoped_release release;
  waveMeasure.WeightRecord(o, window.data, data.size);
  return out;
}

py::array_t<double> vectorMagnitude(const RealArray& a, const RealArray& b) {
  requireSameLength(a, b, "a", "b");
  py::array_t<double> out = newArray(a.size);
  double* o = out.mutable_data();
  py::gil_scoped_release release;
  // VectorMagnitude can return without writing when it gets no scratch memory. The fill makes that
  // show as NaN instead of whatever the new array happened to contain.
  std::fill(o, o + a.size, kNaN);
  waveMeasure.VectorMagnitude(o, a.data, b.data, a.size);
  return out;
}

// k is a divisor, not a weight or a number of records: samples 3 and 5 give 4 for k = 2 and 2 for
// k = 4.
py::array_t<double> averageRecords(const RealArray& a, const RealArray& b, double k) {
  requireSameLength(a, b, "a", "b");
  py::array_t<double> out = newArray(a.size);
  double* o = out.mutable_data();
  py::gil_scoped_release release;
  waveMeasure.AverageRecords(o, a.data, b.data, k, a.size);
  return out;
}

// Takes two records, which measured() cannot express, so it checks their lengths and releases the
// GIL itself.
double phase(const RealArray& a, const RealArray& b, double level) {
  requireSameLength(a, b, "a", "b");
  py::gil_scoped_release release;
  return waveMeasure.MeasurePhase(a.data, b.data, a.size, level);
}

}  // namespace

void bindWaveMeasure(py::module_& m) {
  m.doc() =
      "The WaveMeasure measurements, results bit for bit those of the C++ library.\n\n"
      "Levels are permille of the record's range: level(L) = min + ((max - min) * 0.001) * L,\n"
      "so 0 is the minimum, 500 the middle and 1000 the maximum. Times are in seconds (sample\n"
      "counts divided by sample_rate, in hertz). An empty record has NaN extremes. When scratch\n"
      "memory cannot be obtained a measurement gives 0.0.";

  m.def("maximum",
        measured([](const double* d, std::int32_t n) { return waveMeasure.Maximum(d, n); }),
        "data"_a,
        "Largest sample, NaN samples skipped; NaN when every sample is NaN or data is empty.");
  m.def("minimum",
        measured([](const double* d, std::int32_t n) { return waveMeasure.Minimum(d, n); }),
        "data"_a,
        "Smallest sample, NaN samples skipped; NaN when every sample is NaN or data is empty.");
  m.def("peak_to_peak", measured([](const double* d, std::int32_t n) {
          // The last argument is fixed at 0 and not offered to Python; rms, overshoot and preshoot
          // do the same.
          return waveMeasure.MeasurePeakToPeak(d, n, 0);
        }),
        "data"_a, "maximum(data) - minimum(data), in the unit of data (the amplitude too).");
  // The 1e-50 only matters for an empty record, where it turns 0 / 0 into 0. Next to a count of 1
  // or more it vanishes in double precision: samples 3 and 4 give sqrt(25 / 2), about 3.54.
  m.def("rms",
        measured([](const double* d, std::int32_t n) { return waveMeasure.MeasureRms(d, n, 0); }),
        "data"_a, "sqrt(sum(data**2) / (len(data) + 1e-50)) in the unit of data; 0.0 when empty.");
  // Not the arithmetic mean: a constant 5.0 over 100 samples reads 5.0 * 99 / 100 = 4.95.
  m.def("mean",
        measured([](const double* d, std::int32_t n) { return waveMeasure.MeasureMean(d, n); }),
        "data"_a,
        "Mean of a copy weighted by the COSIN window (peak 2): v * (n - 1) / n for a constant\n"
        "record v of n samples.");

  // With rising edges at samples 10, 60 and 110, periods = 2 and a rate of 1000 Hz, the result is
  // 100 / 2 samples, or 0.05 s. With too few edges a record of 200 samples returns 0.2 s, which
  // cannot be told from a real period by its value.
  m.def("period",
        measured<double, std::int32_t, double>(
            [](const double* d, std::int32_t n, double rate, std::int32_t periods, double level) {
              return waveMeasure.MeasurePeriod(d, n, rate, periods, level);
            }),
        "data"_a, "sample_rate"_a, py::kw_only(), "periods"_a = 1, "level"_a = 500.0,
        "Mean period in seconds of `periods` consecutive periods: the spacing of the rising\n"
        "edges through level (permille, hysteresis of 0.05 signal units), in whole samples.\n"
        "len(data) / sample_rate when fewer than periods + 1 edges are found; 0.0 when periods\n"
        "is below 1.");
  // Inherits the fallback of period: 200 samples at 1000 Hz without enough edges read 5 Hz, not an
  // error.
  m.def("frequency",
        measured<double, std::int32_t, double>(
            [](const double* d, std::int32_t n, double rate, std::int32_t periods, double level) {
              return waveMeasure.MeasureFrequency(d, n, rate, periods, level);
            }),
        "data"_a, "sample_rate"_a, py::kw_only(), "periods"_a = 1, "level"_a = 500.0,
        "1 / period(...) in hertz with the same arguments (inf where period gives 0.0).");
  // For a record from -1 to 3 the default levels are -1 + 4 * 0.1 = -0.6 and -1 + 4 * 0.9 = 2.6. A
  // negative result marks an edge that never reached the high level, so callers should test the
  // sign before using the time.
  m.def("rise_time",
        measured<double, double, double>(
            [](const double* d, std::int32_t n, double rate, double low, double high) {
              return waveMeasure.MeasureRiseTime(d, n, rate, low, high);
            }),
        "data"_a, "sample_rate"_a, py::kw_only(), "low"_a = 100.0, "high"_a = 900.0,
        "Rise time in seconds: searching on from the first sample at or below level(low), the\n"
        "time from the first sample at or above level(low) to the first at or above level(high)\n"
        "(levels in permille). -start / sample_rate when the high level is not reached (start\n"
        "counted from where the search began), 0.0 when the low level is not reached.");
  // The arguments keep the order low, high although the search starts at the high level. An
  // unfinished edge gives no negative value here: a fall that starts at sample 40 of 100 at 1000
  // Hz and never ends reads 0.06 s.
  m.def("fall_time",
        measured<double, double, double>(
            [](const double* d, std::int32_t n, double rate, double low, double high) {
              return waveMeasure.MeasureFallTime(d, n, rate, low, high);
            }),
        "data"_a, "sample_rate"_a, py::kw_only(), "low"_a = 100.0, "high"_a = 900.0,
        "Fall time in seconds: searching on from the first sample at or above level(high), the\n"
        "time from the first sample at or below level(high) to the first strictly below\n"
        "level(low) (levels in permille); a missing end counts as position len(data).");
  // The threshold is a share of the maximum, not of the range as in period: a record from -1 to 3
  // is compared with 1.5 at level 500, where period would use 1.0.
  m.def("positive_width",
        measured<double, double>([](const double* d, std::int32_t n, double rate, double level) {
          return waveMeasure.MeasurePositiveWidth(d, n, rate, level);
        }),
        "data"_a, "sample_rate"_a, py::kw_only(), "level"_a = 500.0,
        "Duration in seconds of the first excursion above maximum(data) * level / 1000; 0.0 when\n"
        "there is none.");
  // The threshold is a share of the minimum, so a record from 2 to 6 is compared with 1.0 at level
  // 500, never goes below it and reads 0.0.
  m.def("negative_width",
        measured<double, double>([](const double* d, std::int32_t n, double rate, double level) {
          return waveMeasure.MeasureNegativeWidth(d, n, rate, level);
        }),
        "data"_a, "sample_rate"_a, py::kw_only(), "level"_a = 500.0,
        "Duration in seconds of the first excursion below minimum(data) * level / 1000; 0.0 when\n"
        "there is none.");
  // A ratio of two durations, hence no sample rate: 30 samples high in a cycle of 100 read 30. The
  // level is taken from the range again, unlike in positive_width.
  m.def("positive_duty", measured<double>([](const double* d, std::int32_t n, double level) {
          return waveMeasure.MeasurePositiveDuty(d, n, level);
        }),
        "data"_a, py::kw_only(), "level"_a = 500.0,
        "High part in percent of the first full cycle after the first crossing of level(level);\n"
        "0.0 when nothing lies above the level after the crossing. A cycle cut off by the end of\n"
        "the record runs to that end.");
  // Its cycle starts below the level, whereas that of positive_duty starts above it, so on an
  // uneven record the two need not add up to 100.
  m.def("negative_duty", measured<double>([](const double* d, std::int32_t n, double level) {
          return waveMeasure.MeasureNegativeDuty(d, n, level);
        }),
        "data"_a, py::kw_only(), "level"_a = 500.0,
        "Low part in percent of the first full cycle (starting below level(level)); 0.0 when\n"
        "nothing lies below the level after the first crossing.");
  // The threshold comes from the maximum of a for b as well: if a peaks at 4 and b at 1, level 500
  // means 2.0 and b never rises above it. Records of unlike amplitude need scaling or another
  // level first.
  m.def("phase", &phase, "a"_a, "b"_a, py::kw_only(), "level"_a = 500.0,
        "Position of b's first rise above maximum(a) * level / 1000 against a's first cycle, in\n"
        "degrees, not reduced to a range; inf or NaN when a has no full cycle. ValueError for\n"
        "records of different lengths.");
  // Limiting the sum to one full cycle keeps a partly recorded period from shifting the result, as
  // it would in rms over the whole record.
  m.def("cycle_rms", measured<double>([](const double* d, std::int32_t n, double level) {
          return waveMeasure.MeasureCycleRms(d, n, level);
        }),
        "data"_a, py::kw_only(), "level"_a = 500.0,
        "RMS over the first full cycle after the first crossing of level(level), in the unit of\n"
        "data; 0.0 for an empty cycle.");
  m.def("cycle_mean", measured<double>([](const double* d, std::int32_t n, double level) {
          return waveMeasure.MeasureCycleMean(d, n, level);
        }),
        "data"_a, py::kw_only(), "level"_a = 500.0,
        "Mean over the cycle that cycle_rms measures, in the unit of data; 0.0 for an empty "
        "cycle.");
  // The type is unsigned, so a negative number raises TypeError in the conversion, while one above
  // 16 quietly gives 0.0. For a record from -1 to 3, type 0 gives 1.0 and type 4 gives -1.0.
  m.def(
      "reference_level",
      [](const RealArray& data, std::uint32_t type) {
        py::gil_scoped_release release;
        return waveMeasure.ReferenceLevel(data.data, data.size, type);
      },
      "data"_a, "type"_a,
      "Reference level in the unit of data: (max + min) / 2 for type 0-3 and 9-16, min for\n"
      "4-8, 0.0 above 16.");
  // With a top of 5, a base of 0 and a maximum of 5.2 the result is 0.2 / 5 * 100 = 4 percent.
  m.def("overshoot", measured([](const double* d, std::int32_t n) {
          return waveMeasure.MeasureOvershoot(d, n, 0);
        }),
        "data"_a,
        "(max - top) / (top - base) * 100 in percent, top and base the most frequent levels of\n"
        "the upper and lower half of a 1001-bin histogram (each at the lower edge of its bin);\n"
        "0.0 for a record without a finite range. Non-finite samples are left out.");
  // Negation turns the dip below the base into a peak above the top: base 0, top 5 and minimum
  // -0.1 become top 0, base -5 and maximum 0.1, which gives 2 percent.
  m.def("preshoot", measured([](const double* d, std::int32_t n) {
          return waveMeasure.MeasurePreshoot(d, n, 0);
        }),
        "data"_a, "overshoot() of the record multiplied by -1.0, in percent.");
  // The count comes last in this call, after two arguments fixed at 0.0. The levels are added
  // directly, so harmonics of 3 and 4 percent read 7, where the root of the summed squares would
  // give 5. For 1024 samples the limit is passed once round(8 f) exceeds 128.
  m.def("harmonic_distortion", measured([](const double* d, std::int32_t n) {
          return waveMeasure.MeasureHarmonicDistortion(d, 0.0, 0.0, n);
        }),
        "data"_a,
        "Sum of the band levels of harmonics 2 to 8 against the fundamental's, in percent, from\n"
        "the GAUSS-windowed spectrum; 0.0 when the fundamental is below 1e-50, not a number or\n"
        "too high (8 * round(8 f) > len(data)).");

  m.def("negate", &negate, "data"_a, "A copy of data multiplied by -1.0.");
  m.def("weight_record", &weightRecord, "data"_a, "window"_a,
        "data * window elementwise, as a new array. ValueError for different lengths.");
  m.def("vector_magnitude", &vectorMagnitude, "a"_a, "b"_a,
        "sqrt(a**2 + b**2) elementwise, as a new array; NaN where scratch memory could not be\n"
        "obtained. ValueError for different lengths.");
  m.def("average_records", &averageRecords, "a"_a, "b"_a, "k"_a,
        "(a + b) / k elementwise, as a new array. ValueError for different lengths.");
}

}  // namespace scopedsp::python
