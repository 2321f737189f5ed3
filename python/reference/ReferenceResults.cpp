// scopedsp-python-reference OPERATION [NUMBER...] < records > results
//
// Computes one operation of the array API or of WaveMeasure with the C++ libraries, for the
// Python module's tests to compare with bit for bit. Standard input holds the operation's records
// as raw native float64 values, two records of equal length one after the other for the
// operations on two; the numbers on the command line are its further arguments in the order of
// the Python function's. Standard output receives the results as raw float64 values: arrays
// first, then numbers (indices as doubles). Exit status 2 for unknown operations or bad input,
// 3 for an operation that gives no result, whose reason goes to standard error.
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dsp/FftPlan.h"
#include "dsp/SignalDsp.h"
#include "dsp/Spectra.h"
#include "measure/ConverterMetrics.h"
#include "measure/Eye.h"
#include "measure/Jitter.h"
#include "measure/SineFit.h"
#include "measure/Transitions.h"
#include "measure/WaveMeasure.h"

namespace {

using Values = std::vector<double>;

// Raised out of an operation whose result is a failure; main reports its reason.
struct NoResult {
  std::string reason;
};

// A failure leaves the operation at once as a NoResult. Output gathered so far stays in Call::out
// and is dropped, because main writes it after run has returned normally.
template <typename T>
T valueOf(scopedsp::Result<T>&& result) {
  if (!result) {
    throw NoResult{result.reason()};
  }
  // The parameter has a name and so counts as an lvalue here; std::move makes value() act on an
  // rvalue, which lets a plan or an analysis be moved out of the result.
  return std::move(result).value();
}

// The working state of one run: main fills the arguments and records, the operation appends to
// out, and main writes out. The records are not read again after the operation, so operations may
// overwrite a and b in place and put them out as results.
struct Call {
  std::vector<double> arguments;  // the numbers of the command line
  Values a;                       // the first (or only) record
  Values b;                       // the second record of operations on two
  Values out;                     // what is written to standard output
  // The record length as the 32-bit count the libraries take. For operations on two records it
  // stands for both, since main splits the input into equal halves.
  std::int32_t n() const { return static_cast<std::int32_t>(a.size()); }
  // Command-line numbers are all parsed as doubles; the cast drops any fraction, so 3.9 gives 3
  // and -3.9 gives -3.
  std::int32_t integer(std::size_t index) const {
    return static_cast<std::int32_t>(arguments.at(index));
  }
  // The window is given by the numeric value of its WindowKind enumerator, not by its name.
  WindowKind window(std::size_t index) const { return static_cast<WindowKind>(integer(index)); }
  // Integer results such as indices and counts convert to double on the way in; a 32-bit integer
  // is exact in a double, so nothing is lost for the comparison.
  void put(double value) { out.push_back(value); }
  // Appends the elements without a length or separator, so the reader must know the layout of each
  // operation's output to take it apart.
  void put(const Values& values) { out.insert(out.end(), values.begin(), values.end()); }
};

struct Operation {
  // With 2, main halves the input into a and b. With 0 or 1 the whole input goes to a, and
  // operations marked 0 do not look at it.
  int records;  // 0, 1 or 2
  std::function<void(Call&)> run;
};

using Table = std::map<std::string, Operation>;

// Each entry adapts one SignalDsp call to the Call form. In-place calls put the changed record
// out, while the others write to a fresh array of the record's length or put the returned number.
// Most lengths come from n(), but some calls take their extent from the command line, and the
// window operation has no record at all.
Table signalDspOperations() {
  return {
      {"signaldsp.window",
       {0,
        [](Call& c) {
          // A record of ones turns into the window's own coefficients when the window is applied,
          // since 1.0 times a coefficient is that coefficient. The numbers are the window kind,
          // then the length.
          Values w(static_cast<std::size_t>(c.integer(1)), 1.0);
          signalDsp.applyWindow(w.data(), c.window(0), c.integer(1));
          c.put(w);
        }}},
      {"signaldsp.apply_window",
       {1,
        [](Call& c) {
          signalDsp.applyWindow(c.a.data(), c.window(0), c.n());
          c.put(c.a);
        }}},
      {"signaldsp.fft",
       {2,
        [](Call& c) {
          // fft takes the base-2 logarithm of the length. The loop finds the smallest m with 2^m
          // at least n: 1024 points stop at m = 10, and one point at m = 0. The records need a
          // power-of-two length for 2^m to equal n.
          std::int32_t m = 0;
          while ((std::int32_t{1} << m) < c.n()) {
            ++m;
          }
          signalDsp.fft(c.a.data(), c.b.data(), m, c.integer(0));
          // Both records were transformed in place, so they are now the result: the whole of the
          // first array, then the whole of the second.
          c.put(c.a);
          c.put(c.b);
        }}},
      {"signaldsp.do_fft",
       {1,
        [](Call& c) {
          Values out(c.a.size());
          // doFFT gives two results, the array it fills and the number it returns; the number goes
          // out last, after the array.
          const double bin = signalDsp.doFFT(out.data(), c.a.data(), c.window(0), c.n());
          c.put(out);
          c.put(bin);
        }}},
      {"signaldsp.phase",
       {2,
        [](Call& c) {
          Values out(c.a.size());
          signalDsp.computePhase(out.data(), c.a.data(), c.b.data(), c.n());
          c.put(out);
        }}},
      {"signaldsp.magnitude",
       {2,
        [](Call& c) {
          Values out(c.a.size());
          signalDsp.computeMagnitude(out.data(), c.a.data(), c.b.data(), c.n());
          c.put(out);
        }}},
      {"signaldsp.db_ratio",
       {0, [](Call& c) { c.put(signalDsp.computeDbRatio(c.arguments.at(0), c.arguments.at(1))); }}},
      {"signaldsp.moving_average",
       {1,
        [](Call& c) {
          signalDsp.movingAverage(c.a.data(), c.integer(0), c.n());
          c.put(c.a);
        }}},
      {"signaldsp.find_peak",
       {1, [](Call& c) { c.put(signalDsp.findPeak(c.a.data(), c.integer(0))); }}},
      {"signaldsp.find_near_extreme",
       {1,
        [](Call& c) { c.put(signalDsp.findNearExtreme(c.a.data(), c.arguments.at(0), c.n())); }}},
      {"signaldsp.find_largest_step",
       {1, [](Call& c) { c.put(signalDsp.findLargestStep(c.a.data(), c.n())); }}},
      {"signaldsp.mean", {1, [](Call& c) { c.put(signalDsp.computeMean(c.a.data(), c.n())); }}},
      {"signaldsp.rms", {1, [](Call& c) { c.put(signalDsp.computeRms(c.a.data(), c.n())); }}},
      {"signaldsp.variance",
       {1, [](Call& c) { c.put(signalDsp.computeVariance(c.a.data(), c.n())); }}},
      {"signaldsp.std_dev",
       {1, [](Call& c) { c.put(signalDsp.computeStdDev(c.a.data(), c.n())); }}},
      {"signaldsp.band_level",
       {1,
        [](Call& c) {
          // No record length is passed here: the two integers from the command line are all the
          // call knows of the extent.
          c.put(signalDsp.computeBandLevel(c.a.data(), c.integer(0), c.integer(1)));
        }}},
      {"signaldsp.find_first_at_or_above",
       {1,
        [](Call& c) {
          c.put(signalDsp.findFirstAtOrAbove(c.a.data(), c.arguments.at(0), c.n()));
        }}},
      {"signaldsp.find_first_at_or_below",
       {1,
        [](Call& c) {
          c.put(signalDsp.findFirstAtOrBelow(c.a.data(), c.arguments.at(0), c.n()));
        }}},
      {"signaldsp.find_first_crossing",
       {1,
        [](Call& c) { c.put(signalDsp.findFirstCrossing(c.a.data(), c.arguments.at(0), c.n())); }}},
      {"signaldsp.count_crossings",
       {1, [](Call& c) { c.put(signalDsp.countCrossings(c.a.data(), c.arguments.at(0), c.n())); }}},
      {"signaldsp.find_first_between",
       {1,
        [](Call& c) {
          // The command line keeps the order of the Python function's arguments, and the library
          // takes these two the other way round. Numbers 0.2 0.8 therefore become the call
          // arguments 0.8, 0.2; swapping the indices back would exchange the two limits.
          c.put(
              signalDsp.findFirstBetween(c.a.data(), c.arguments.at(1), c.arguments.at(0), c.n()));
        }}},
  };
}

// Many WaveMeasure methods share a signature, so one small factory per signature turns a member
// pointer into an Operation. A method whose signature fits none of them has its own lambda in the
// table. A new method with a known signature needs one table line.
Table waveMeasureOperations() {
  const auto single = [](double (WaveMeasure::*measure)(const double*, std::int32_t, std::int32_t)
                             const) {
    // The last integer parameter of these methods is fixed at 0, so the operations built here take
    // no numbers. The member pointer is captured by value because the stored function outlives
    // this factory's call.
    return Operation{1,
                     [measure](Call& c) { c.put((waveMeasure.*measure)(c.a.data(), c.n(), 0)); }};
  };
  const auto atLevel = [](double (WaveMeasure::*measure)(const double*, std::int32_t, double)
                              const) {
    return Operation{1, [measure](Call& c) {
                       // One number follows the record length: argument 0.
                       c.put((waveMeasure.*measure)(c.a.data(), c.n(), c.arguments.at(0)));
                     }};
  };
  const auto timed = [](double (WaveMeasure::*measure)(const double*, std::int32_t, double, double)
                            const) {
    return Operation{
        1, [measure](Call& c) {
          // Two numbers follow the record length, in command-line order.
          c.put((waveMeasure.*measure)(c.a.data(), c.n(), c.arguments.at(0), c.arguments.at(1)));
        }};
  };
  const auto edges = [](double (WaveMeasure::*measure)(const double*, std::int32_t, double, double,
                                                       double) const) {
    return Operation{1, [measure](Call& c) {
                       // Three numbers follow the record length, in command-line order, all passed
                       // as doubles.
                       c.put((waveMeasure.*measure)(c.a.data(), c.n(), c.arguments.at(0),
                                                    c.arguments.at(1), c.arguments.at(2)));
                     }};
  };
  const auto periodic = [](double (WaveMeasure::*measure)(const double*, std::int32_t, double,
                                                          std::int32_t, double) const) {
    return Operation{1, [measure](Call& c) {
                       // The middle number is an integer parameter and goes through integer(),
                       // while its neighbours stay doubles: 0.001 2 0.5 is passed as 0.001, 2,
                       // 0.5.
                       c.put((waveMeasure.*measure)(c.a.data(), c.n(), c.arguments.at(0),
                                                    c.integer(1), c.arguments.at(2)));
                     }};
  };
  return {
      {"wavemeasure.maximum", {1, [](Call& c) { c.put(waveMeasure.Maximum(c.a.data(), c.n())); }}},
      {"wavemeasure.minimum", {1, [](Call& c) { c.put(waveMeasure.Minimum(c.a.data(), c.n())); }}},
      {"wavemeasure.peak_to_peak", single(&WaveMeasure::MeasurePeakToPeak)},
      {"wavemeasure.rms", single(&WaveMeasure::MeasureRms)},
      {"wavemeasure.overshoot", single(&WaveMeasure::MeasureOvershoot)},
      {"wavemeasure.preshoot", single(&WaveMeasure::MeasurePreshoot)},
      {"wavemeasure.mean", {1, [](Call& c) { c.put(waveMeasure.MeasureMean(c.a.data(), c.n())); }}},
      {"wavemeasure.period", periodic(&WaveMeasure::MeasurePeriod)},
      {"wavemeasure.frequency", periodic(&WaveMeasure::MeasureFrequency)},
      {"wavemeasure.rise_time", edges(&WaveMeasure::MeasureRiseTime)},
      {"wavemeasure.fall_time", edges(&WaveMeasure::MeasureFallTime)},
      {"wavemeasure.positive_width", timed(&WaveMeasure::MeasurePositiveWidth)},
      {"wavemeasure.negative_width", timed(&WaveMeasure::MeasureNegativeWidth)},
      {"wavemeasure.positive_duty", atLevel(&WaveMeasure::MeasurePositiveDuty)},
      {"wavemeasure.negative_duty", atLevel(&WaveMeasure::MeasureNegativeDuty)},
      {"wavemeasure.cycle_rms", atLevel(&WaveMeasure::MeasureCycleRms)},
      {"wavemeasure.cycle_mean", atLevel(&WaveMeasure::MeasureCycleMean)},
      {"wavemeasure.phase",
       {2,
        [](Call& c) {
          c.put(waveMeasure.MeasurePhase(c.a.data(), c.b.data(), c.n(), c.arguments.at(0)));
        }}},
      {"wavemeasure.reference_level",
       {1,
        [](Call& c) {
          // The selector passes through a signed 32-bit integer before it becomes unsigned, so
          // values from 0 to 2147483647 arrive unchanged.
          c.put(waveMeasure.ReferenceLevel(c.a.data(), c.n(),
                                           static_cast<std::uint32_t>(c.integer(0))));
        }}},
      {"wavemeasure.harmonic_distortion",
       {1,
        [](Call& c) {
          // The two numbers between the record and its length are fixed at 0.0, so this operation
          // takes nothing from the command line.
          c.put(waveMeasure.MeasureHarmonicDistortion(c.a.data(), 0.0, 0.0, c.n()));
        }}},
      {"wavemeasure.negate",
       {1,
        [](Call& c) {
          waveMeasure.Negate(c.a.data(), c.n());
          c.put(c.a);
        }}},
      {"wavemeasure.weight_record",
       {2,
        [](Call& c) {
          // The first record is changed in place and put out; the second is an input alone and
          // does not appear in the output.
          waveMeasure.WeightRecord(c.a.data(), c.b.data(), c.n());
          c.put(c.a);
        }}},
      {"wavemeasure.vector_magnitude",
       {2,
        [](Call& c) {
          Values out(c.a.size());
          waveMeasure.VectorMagnitude(out.data(), c.a.data(), c.b.data(), c.n());
          c.put(out);
        }}},
      {"wavemeasure.average_records",
       {2,
        [](Call& c) {
          Values out(c.a.size());
          waveMeasure.AverageRecords(out.data(), c.a.data(), c.b.data(), c.arguments.at(0), c.n());
          c.put(out);
        }}},
  };
}

// Writes the occurrences first, then five figures and the count. Three occurrences give 3 + 5 + 1
// = 9 values, so a reader finds the number of occurrences as the total less six.
void putStatistics(Call& c, const scopedsp::Statistics& s) {
  c.put(s.occurrences);
  for (const double v : {s.value, s.mean, s.min, s.max, s.stddev}) {
    c.put(v);
  }
  c.put(static_cast<double>(s.count));
}

// Writes five values for a tone, with its integer order as a double, so a run of tones can be read
// as rows of five.
void putTone(Call& c, const scopedsp::ToneLevel& t) {
  for (const double v : {static_cast<double>(t.order), t.bin, t.frequency, t.power, t.amplitude}) {
    c.put(v);
  }
}

// Fills the place of a figure that has no value. Leaving the figure out instead would shift all
// those after it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The modern API's operations: the pulse measurements by name ("pulse.rise_time", numbers:
// sample interval), the converter figures and sine fits (numbers: sample interval, then the
// fit's frequency and whether it is fitted), the real FFT and the default-window spectra.
Table modernOperations() {
  Table table;
  // The operations are made from the library's own measurement table, so a measurement added there
  // gets its pulse operation here without a change.
  for (const scopedsp::MeasurementInfo& info : scopedsp::measurementTable()) {
    // An owned copy of the name, captured by value below, because the operation runs long after
    // this loop has ended.
    const std::string name(info.name);
    table.emplace("pulse." + name, Operation{info.betweenTwoRecords ? 2 : 1, [name](Call& c) {
                                               const scopedsp::Record a{c.a, c.arguments.at(0)};
                                               const scopedsp::PulseAnalysis first =
                                                   valueOf(scopedsp::PulseAnalysis::analyze(a));
                                               // main fills b for operations on two records and
                                               // leaves it empty otherwise, so this test tells a
                                               // measurement on one record from one between two.
                                               if (c.b.empty()) {
                                                 putStatistics(c, valueOf(first.measure(name)));
                                                 return;
                                               }
                                               // One sample interval, argument 0, serves both
                                               // records.
                                               const scopedsp::Record b{c.b, c.arguments.at(0)};
                                               const scopedsp::PulseAnalysis second =
                                                   valueOf(scopedsp::PulseAnalysis::analyze(b));
                                               putStatistics(c, valueOf(scopedsp::measureBetween(
                                                                    name, first, second)));
                                             }});
  }
  table.emplace("converter_metrics",
                Operation{1, [](Call& c) {
                            // The output is the fundamental, one row per harmonic and ten figures.
                            // With five harmonics that is 5 + 25 + 10 = 40 values, and a reader
                            // gets the harmonic count back as (total - 15) / 5.
                            const scopedsp::ConverterMetrics m =
                                valueOf(scopedsp::measureConverter(c.a, c.arguments.at(0)));
                            putTone(c, m.fundamental);
                            // harmonicCount, not the size of harmonics, says how many tones to
                            // write, so the length of the output varies with the record.
                            for (int h = 0; h < m.harmonicCount; ++h) {
                              putTone(c, m.harmonics[static_cast<std::size_t>(h)]);
                            }
                            for (const double v :
                                 {m.noisePower, m.distortionPower, m.thdDb, m.thdPercent, m.snrDb,
                                  m.sinadDb, m.sfdrDbc, m.spurFrequency, m.enob, m.fullScaleEnob}) {
                              c.put(v);
                            }
                          }});
  table.emplace(
      "fit_sine",
      Operation{
          1, [](Call& c) {
            // One number alone lets the fit find the frequency itself. Otherwise three are needed:
            // with 1e-6 1000 1 the fit is given 1000 as its frequency and may move it, and with
            // 1e-6 1000 0 the frequency is held at 1000.
            const double dt = c.arguments.at(0);
            const scopedsp::SineFit f =
                c.arguments.size() == 1
                    ? valueOf(scopedsp::fitSine(c.a, dt))
                    : (c.arguments.at(2) != 0.0
                           ? valueOf(scopedsp::fitSine(c.a, dt, c.arguments.at(1)))
                           : valueOf(scopedsp::fitSineAtFrequency(c.a, dt, c.arguments.at(1))));
            for (const double v : {f.frequency, f.amplitude, f.offset, f.phase, f.residualRms,
                                   f.sinadDb, f.enob, static_cast<double>(f.iterations)}) {
              c.put(v);
            }
          }});
  // The jitter and eye figures (numbers: sample interval, then a bit rate for data, 0 for
  // 'auto'): the TIE, then each figure (NaN without a value) in the order of the Python tests.
  table.emplace(
      "jitter",
      Operation{
          1, [](Call& c) {
            scopedsp::JitterOptions options;
            // Without a second number bitRate keeps the default that JitterOptions gives it.
            if (c.arguments.size() > 1) {
              options.bitRate = c.arguments.at(1);
            }
            const auto j =
                valueOf(scopedsp::analyzeJitter(scopedsp::Record{c.a, c.arguments.at(0)}, options));
            c.put(j.tie->occurrences);
            // Reads one field of the dual-Dirac result through a member pointer, or gives NaN when
            // there is no such result, so its three places are written in both cases.
            const auto dd = [&](double scopedsp::DualDirac::*m) {
              return j.dualDirac ? (*j.dualDirac).*m : kNaN;
            };
            for (const auto& r : {j.tieRms, j.tiePp, j.periodJitterRms, j.periodJitterPp,
                                  j.cycleToCycleRms, j.cycleToCycleMax, j.dutyCycleDistortion}) {
              c.put(r ? *r : kNaN);
            }
            // One value per entry, the standard deviation of its error, with NaN for an entry that
            // has none; the entries keep their places.
            for (const auto& n : j.nPeriodErrors) {
              c.put(n.error ? n.error->stddev : kNaN);
            }
            for (const double v : {dd(&scopedsp::DualDirac::rj), dd(&scopedsp::DualDirac::dj),
                                   dd(&scopedsp::DualDirac::tj)}) {
              c.put(v);
            }
          }});
  table.emplace("eye",
                Operation{1, [](Call& c) {
                            scopedsp::EyeOptions options;
                            // Unlike the jitter operation, this one needs the second number on
                            // every call.
                            options.bitRate = c.arguments.at(1);
                            const auto e = valueOf(scopedsp::analyzeEye(
                                scopedsp::Record{c.a, c.arguments.at(0)}, options));
                            // Six figures that may be missing come first, then two mask numbers,
                            // so the histogram counts start at the ninth value and run to the end.
                            for (const auto& r : {e.height, e.timing.width, e.timing.widthAtBer,
                                                  e.amplitude, e.crossingPercent, e.maskMargin}) {
                              c.put(r ? *r : kNaN);
                            }
                            c.put(static_cast<double>(e.maskHits));
                            c.put(e.maskHitRatio);
                            for (const std::uint32_t count : e.histogram.counts) {
                              c.put(static_cast<double>(count));
                            }
                          }});
  table.emplace("rfft", Operation{1, [](Call& c) {
                                    const scopedsp::RealFftPlan plan =
                                        valueOf(scopedsp::RealFftPlan::create(c.a.size()));
                                    // A real transform of n points has n / 2 + 1 distinct bins,
                                    // with the division rounding down: 8 points give 5 bins and 7
                                    // points give 4.
                                    std::vector<std::complex<double>> bins(c.a.size() / 2 + 1);
                                    // forward reports failure as a plain false without a reason,
                                    // so the NoResult is raised here by hand rather than through
                                    // valueOf.
                                    if (!plan.forward(c.a, bins)) {
                                      throw NoResult{"rfft failed"};
                                    }
                                    // Real and imaginary parts alternate, which is the memory
                                    // layout of a complex128 array; 5 bins become 10 values.
                                    for (const std::complex<double>& bin : bins) {
                                      c.put(bin.real());
                                      c.put(bin.imag());
                                    }
                                  }});
  table.emplace("psd", Operation{1, [](Call& c) {
                                   const scopedsp::SpectrumPlan plan =
                                       valueOf(scopedsp::SpectrumPlan::create(c.a.size()));
                                   Values out(plan.binCount());
                                   // density writes into out, and valueOf is there for its failure
                                   // check. Without it a failed call would put out the zeros that
                                   // out was created with.
                                   valueOf(plan.density(c.a, c.arguments.at(0), out));
                                   c.put(out);
                                 }});
  table.emplace(
      "welch",
      Operation{1, [](Call& c) {
                  // Arguments: interval, segment, overlap and, optionally, the
                  // detrend (0 none, 1 constant, 2 linear; default constant).
                  const auto detrend = c.arguments.size() > 3
                                           ? static_cast<scopedsp::Detrend>(c.integer(3))
                                           : scopedsp::Detrend::constant;
                  // The empty braces keep the library's defaults for the two parameters between
                  // the overlap and the detrend. The plan is built for the segment length, not for
                  // the length of the record.
                  const scopedsp::WelchPlan plan = valueOf(scopedsp::WelchPlan::create(
                      static_cast<std::size_t>(c.integer(1)), c.arguments.at(2), {}, {}, detrend));
                  Values out(plan.binCount());
                  valueOf(plan.density(c.a, c.arguments.at(0), out));
                  c.put(out);
                }});
  return table;
}

// Reads until fread gives no more whole values, so the record length need not be announced. Empty
// input gives an empty vector, and fread counts complete doubles: 20 bytes yield two values.
Values readAll(std::FILE* stream) {
  Values values;
  double buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, sizeof(double), 4096, stream)) > 0) {
    values.insert(values.end(), buffer, buffer + got);
  }
  return values;
}

}  // namespace

// Looks up the operation, parses its numbers, reads and splits the records, runs it and writes the
// result. Nothing reaches standard output before the operation has succeeded, so a caller that
// sees status 2 or 3 has no partial result to discard.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: scopedsp-python-reference OPERATION [NUMBER...] < records\n");
    return 2;
  }
  Table table = signalDspOperations();
  // merge moves over entries whose names are not yet in the table; an entry with a name already
  // there stays behind, so operation names must be unique across the three tables.
  table.merge(waveMeasureOperations());
  table.merge(modernOperations());
  // The name is checked before standard input is read, so an unknown operation ends without
  // waiting for records.
  const auto found = table.find(argv[1]);
  if (found == table.end()) {
    std::fprintf(stderr, "scopedsp-python-reference: unknown operation %s\n", argv[1]);
    return 2;
  }
  Call call;
  for (int i = 2; i < argc; ++i) {
    // strtod also reads hexadecimal floating-point text, inf and nan, so a caller can pass a
    // number bit for bit.
    call.arguments.push_back(std::strtod(argv[i], nullptr));
  }
  Values input = readAll(stdin);
  const Operation& operation = found->second;
  // Two records arrive back to back without a marker between them, so the middle of the input is
  // the border: of 8 values, the first 4 become a and the last 4 become b. An odd count cannot be
  // two equal records.
  if (operation.records == 2) {
    if (input.size() % 2 != 0) {
      std::fprintf(stderr, "scopedsp-python-reference: two records need an even count\n");
      return 2;
    }
    const auto half = static_cast<std::ptrdiff_t>(input.size() / 2);
    call.a.assign(input.begin(), input.begin() + half);
    call.b.assign(input.begin() + half, input.end());
  } else {
    call.a = std::move(input);
  }
  try {
    operation.run(call);
  } catch (const NoResult& failure) {
    std::fprintf(stderr, "%s\n", failure.reason.c_str());
    return 3;
  }
  std::fwrite(call.out.data(), sizeof(double), call.out.size(), stdout);
  // The flush sends out what stdio still holds while the exit status can still report a failure,
  // as 1, apart from the 2 and 3 used above.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
