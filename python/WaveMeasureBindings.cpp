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

// Prefills the output of vectorMagnitude, so that elements left unwritten are recognisable.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A measurement of one record and the options its family shares (nothing for the measurements
// of the record alone), computed without the GIL.
template <typename Options>
struct Measurement {
  // Becomes the name of the Python function.
  const char* name;
  // A plain function pointer, so the table's lambdas cannot capture anything; settings reach them
  // through options. It runs without the GIL and must not touch Python objects.
  double (*measure)(const double* data, std::int32_t count, const Options& options);
  const char* doc;
};

// The common path of the table-driven functions. The caller has already converted the Python
// arguments, and the double is turned into a Python float after the GIL is taken back on return.
template <typename Options>
double measured(const RealArray& data, const Measurement<Options>& row, const Options& options) {
  py::gil_scoped_release release;
  return row.measure(data.data, data.size, options);
}

// The measurements of the record alone: data.
struct NoOptions {};
// Each row becomes one Python function through the loop in bindMeasurementFamilies, so a new
// measurement of this family needs just a row here. The empty options give these rows the same
// signature as the other families.
constexpr Measurement<NoOptions> kRecordMeasurements[] = {
    {"maximum",
     [](const double* d, std::int32_t n, const NoOptions&) { return waveMeasure.Maximum(d, n); },
     "Largest sample, NaN samples skipped; NaN when every sample is NaN or data is empty."},
    {"minimum",
     [](const double* d, std::int32_t n, const NoOptions&) { return waveMeasure.Minimum(d, n); },
     "Smallest sample, NaN samples skipped; NaN when every sample is NaN or data is empty."},
    {"peak_to_peak",
     [](const double* d, std::int32_t n, const NoOptions&) {
       return waveMeasure.MeasurePeakToPeak(d, n, 0);
     },
     "maximum(data) - minimum(data), in the unit of data (the amplitude too)."},
    {"rms",
     [](const double* d, std::int32_t n, const NoOptions&) {
       // The tiny term in the denominator makes an empty record 0 / 1e-50 = 0 instead of 0 / 0.
       return waveMeasure.MeasureRms(d, n, 0);
     },
     "sqrt(sum(data**2) / (len(data) + 1e-50)) in the unit of data; 0.0 when empty."},
    {"mean",
     [](const double* d, std::int32_t n, const NoOptions&) {
       // The window makes the result depend slightly on the length: a constant 1.0 reads 0.75 over
       // 4 samples and 0.999 over 1000.
       return waveMeasure.MeasureMean(d, n);
     },
     "Mean of a copy weighted by the COSIN window (peak 2): v * (n - 1) / n for a constant\n"
     "record v of n samples."},
    {"overshoot",
     [](const double* d, std::int32_t n, const NoOptions&) {
       // With a maximum of 1.1, a top of 1.0 and a base of 0.0 the result is 0.1 / 1.0 * 100, so
       // 10 percent.
       return waveMeasure.MeasureOvershoot(d, n, 0);
     },
     "(max - top) / (top - base) * 100 in percent, top and base the most frequent levels of\n"
     "the upper and lower half of a 1001-bin histogram (each at the lower edge of its bin);\n"
     "0.0 for a record without a finite range. Non-finite samples are left out."},
    {"preshoot",
     [](const double* d, std::int32_t n, const NoOptions&) {
       // Negating swaps the two ends, so a dip below the base becomes a peak above the top and the
       // overshoot formula applies to it.
       return waveMeasure.MeasurePreshoot(d, n, 0);
     },
     "overshoot() of the record multiplied by -1.0, in percent."},
    {"harmonic_distortion",
     [](const double* d, std::int32_t n, const NoOptions&) {
       // The sample count comes last in this call, unlike in the others. For 1024 samples the
       // limit in the text allows round(8 f) up to 128, so f up to about 16.
       return waveMeasure.MeasureHarmonicDistortion(d, 0.0, 0.0, n);
     },
     "Sum of the band levels of harmonics 2 to 8 against the fundamental's, in percent, from\n"
     "the GAUSS-windowed spectrum; 0.0 when the fundamental is below 1e-50, not a number or\n"
     "too high (8 * round(8 f) > len(data))."},
};

// The periods' measurements: data, sample_rate, *, periods=1, level=500.0.
struct PeriodOptions {
  // In hertz; turns distances in samples into seconds.
  double sampleRate;
  // N periods need N + 1 rising edges, so 2 periods need 3.
  std::int32_t periods;
  double level;
};
constexpr Measurement<PeriodOptions> kPeriodMeasurements[] = {
    {"period",
     [](const double* d, std::int32_t n, const PeriodOptions& o) {
       // With rising edges at samples 10, 110 and 210, a rate of 1000 Hz and 2 periods, the result
       // is (210 - 10) / 2 / 1000 = 0.1 s. If a 500-sample record has too few edges, its whole
       // length of 0.5 s is returned.
       return waveMeasure.MeasurePeriod(d, n, o.sampleRate, o.periods, o.level);
     },
     "Mean period in seconds of `periods` consecutive periods: the spacing of the rising\n"
     "edges through level (permille, hysteresis of 0.05 signal units), in whole samples.\n"
     "len(data) / sample_rate when fewer than periods + 1 edges are found; 0.0 when periods\n"
     "is below 1."},
    {"frequency",
     [](const double* d, std::int32_t n, const PeriodOptions& o) {
       // Inherits the fallback of the period: too few edges give sample_rate / len(data).
       return waveMeasure.MeasureFrequency(d, n, o.sampleRate, o.periods, o.level);
     },
     "1 / period(...) in hertz with the same arguments (inf where period gives 0.0)."},
};

// The edges' measurements: data, sample_rate, *, low=100.0, high=900.0.
struct EdgeOptions {
  double sampleRate;
  // In permille of the record's range, like high. The defaults 100 and 900 are the usual 10 and 90
  // percent points: 0.5 and 4.5 for a record from 0 to 5.
  double low;
  double high;
};
constexpr Measurement<EdgeOptions> kEdgeMeasurements[] = {
    {"rise_time",
     [](const double* d, std::int32_t n, const EdgeOptions& o) {
       // A ramp 0, 1, ... 10 has its levels at 1 and 9, reached at samples 1 and 9, so at 1000 Hz
       // the result is 8 ms. A negative result means the high level was not reached.
       return waveMeasure.MeasureRiseTime(d, n, o.sampleRate, o.low, o.high);
     },
     "Rise time in seconds: searching on from the first sample at or below level(low), the\n"
     "time from the first sample at or above level(low) to the first at or above level(high)\n"
     "(levels in permille). -start / sample_rate when the high level is not reached (start\n"
     "counted from where the search began), 0.0 when the low level is not reached."},
    {"fall_time",
     [](const double* d, std::int32_t n, const EdgeOptions& o) {
       // Not a mirror image of the rise time, because the low level has to be undercut: a ramp 10,
       // 9, ... 0 starts at sample 1 and ends at sample 10, where the value is 0, which gives 9 ms
       // at 1000 Hz.
       return waveMeasure.MeasureFallTime(d, n, o.sampleRate, o.low, o.high);
     },
     "Fall time in seconds: searching on from the first sample at or above level(high), the\n"
     "time from the first sample at or below level(high) to the first strictly below\n"
     "level(low) (levels in permille); a missing end counts as position len(data)."},
};

// The widths: data, sample_rate, *, level=500.0.
struct WidthOptions {
  double sampleRate;
  // In permille of the extreme value itself, not of the range as for the edges: for a record from
  // 2 to 4, 500 means 2.0 for the positive width, where level(500) would be 3.0.
  double level;
};
constexpr Measurement<WidthOptions> kWidthMeasurements[] = {
    {"positive_width",
     [](const double* d, std::int32_t n, const WidthOptions& o) {
       return waveMeasure.MeasurePositiveWidth(d, n, o.sampleRate, o.level);
     },
     "Duration in seconds of the first excursion above maximum(data) * level / 1000; 0.0 when\n"
     "there is none."},
    {"negative_width",
     [](const double* d, std::int32_t n, const WidthOptions& o) {
       // The threshold scales the minimum, so a minimum of -2 gives -1 at level 500. A record
       // whose minimum is 2 gets a threshold of 1, has nothing below it and returns 0.0.
       return waveMeasure.MeasureNegativeWidth(d, n, o.sampleRate, o.level);
     },
     "Duration in seconds of the first excursion below minimum(data) * level / 1000; 0.0 when\n"
     "there is none."},
};

// The measurements over the first full cycle: data, *, level=500.0.
struct CycleOptions {
  // In permille of the range. No sample rate is needed, since the results are percentages or in
  // the unit of data.
  double level;
};
constexpr Measurement<CycleOptions> kCycleMeasurements[] = {
    {"positive_duty",
     [](const double* d, std::int32_t n, const CycleOptions& o) {
       // A cycle of 10 samples with 3 of them high gives 30 percent.
       return waveMeasure.MeasurePositiveDuty(d, n, o.level);
     },
     "High part in percent of the first full cycle after the first crossing of level(level);\n"
     "0.0 when nothing lies above the level after the crossing. A cycle cut off by the end of\n"
     "the record runs to that end."},
    {"negative_duty",
     [](const double* d, std::int32_t n, const CycleOptions& o) {
       // This cycle starts on the low side, so it can cover another stretch than positive_duty
       // does, and the two need not add up to 100 when the duty varies.
       return waveMeasure.MeasureNegativeDuty(d, n, o.level);
     },
     "Low part in percent of the first full cycle (starting below level(level)); 0.0 when\n"
     "nothing lies below the level after the first crossing."},
    {"cycle_rms",
     [](const double* d, std::int32_t n, const CycleOptions& o) {
       return waveMeasure.MeasureCycleRms(d, n, o.level);
     },
     "RMS over the first full cycle after the first crossing of level(level), in the unit of\n"
     "data; 0.0 for an empty cycle."},
    {"cycle_mean",
     [](const double* d, std::int32_t n, const CycleOptions& o) {
       // Because the cycle is shared, the two results can be combined: an RMS of 5 and a mean of 4
       // leave an AC part of 3.
       return waveMeasure.MeasureCycleMean(d, n, o.level);
     },
     "Mean over the cycle that cycle_rms measures, in the unit of data; 0.0 for an empty "
     "cycle."},
};

// Each family's keywords, written once for all its rows.
void bindMeasurementFamilies(py::module_& m) {
  // The lambdas capture row by value because the registered function outlives the loop.
  for (const auto& row : kRecordMeasurements) {
    m.def(
        row.name, [row](const RealArray& data) { return measured(data, row, NoOptions{}); },
        "data"_a, row.doc);
  }
  for (const auto& row : kPeriodMeasurements) {
    m.def(
        row.name,
        [row](const RealArray& data, double sampleRate, std::int32_t periods, double level) {
          // The braces fill the fields in the order they are declared, so the struct and this list
          // have to change together.
          return measured(data, row, PeriodOptions{sampleRate, periods, level});
        },
        "data"_a, "sample_rate"_a, py::kw_only(), "periods"_a = 1, "level"_a = 500.0, row.doc);
  }
  for (const auto& row : kEdgeMeasurements) {
    m.def(
        row.name,
        [row](const RealArray& data, double sampleRate, double low, double high) {
          // Both levels are doubles, so swapping them here or in the struct would still compile
          // and exchange the two thresholds.
          return measured(data, row, EdgeOptions{sampleRate, low, high});
        },
        "data"_a, "sample_rate"_a, py::kw_only(), "low"_a = 100.0, "high"_a = 900.0, row.doc);
  }
  for (const auto& row : kWidthMeasurements) {
    m.def(
        row.name,
        [row](const RealArray& data, double sampleRate, double level) {
          return measured(data, row, WidthOptions{sampleRate, level});
        },
        "data"_a, "sample_rate"_a, py::kw_only(), "level"_a = 500.0, row.doc);
  }
  for (const auto& row : kCycleMeasurements) {
    m.def(
        row.name,
        [row](const RealArray& data, double level) {
          return measured(data, row, CycleOptions{level});
        },
        "data"_a, py::kw_only(), "level"_a = 500.0, row.doc);
  }
}

// Works in place on a copy, so the caller's array is untouched. The pointer is fetched before the
// GIL is released, because asking the array for it touches a Python object.
py::array_t<double> negate(const RealArray& data) {
  py::array_t<double> out = copyOf(data);
  double* o = out.mutable_data();
  py::gil_scoped_release release;
  waveMeasure.Negate(o, data.size);
  return out;
}

py::array_t<double> weightRecord(const RealArray& data, const RealArray& window) {
  // Comes before the work because the routine gets one count for both arrays; a shorter window
  // would be read past its end.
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
  // The fill has to precede the call: if no scratch memory is obtained, the NaNs remain as the
  // visible sign. Otherwise they are overwritten, with 5 for the inputs 3 and 4.
  std::fill(o, o + a.size, kNaN);
  waveMeasure.VectorMagnitude(o, a.data, b.data, a.size);
  return out;
}

// k is a divisor, not a weight: for samples 1 and 3, k = 2 gives their mean 2, and k = 1 gives
// their sum 4.
py::array_t<double> averageRecords(const RealArray& a, const RealArray& b, double k) {
  requireSameLength(a, b, "a", "b");
  py::array_t<double> out = newArray(a.size);
  double* o = out.mutable_data();
  py::gil_scoped_release release;
  waveMeasure.AverageRecords(o, a.data, b.data, k, a.size);
  return out;
}

// The order of the records matters: a supplies both the threshold and the cycle. If that cycle is
// 100 samples long, a rise of b 25 samples into it gives 90 degrees, and one 125 samples in gives
// 450.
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

  bindMeasurementFamilies(m);
  m.def("phase", &phase, "a"_a, "b"_a, py::kw_only(), "level"_a = 500.0,
        "Position of b's first rise above maximum(a) * level / 1000 against a's first cycle, in\n"
        "degrees, not reduced to a range; inf or NaN when a has no full cycle. ValueError for\n"
        "records of different lengths.");
  // For a record from 1 to 5, type 0 gives 3.0, type 4 gives 1.0 and type 17 gives 0.0. The
  // unsigned parameter makes a negative type fail in the argument conversion.
  m.def(
      "reference_level",
      [](const RealArray& data, std::uint32_t type) {
        py::gil_scoped_release release;
        return waveMeasure.ReferenceLevel(data.data, data.size, type);
      },
      "data"_a, "type"_a,
      "Reference level in the unit of data: (max + min) / 2 for type 0-3 and 9-16, min for\n"
      "4-8, 0.0 above 16.");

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
