// Pickling of the module's result objects, so that they travel between processes (Dask
// workers, multiprocessing) and to disk: each class gets a __reduce__ that gives its whole state
// as plain Python values, and a module function that builds the object again from it.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "detail/Bindings.h"
#include "detail/KeptPulseAnalysis.h"
#include "detail/Results.h"
#include "io/Capture.h"
#include "measure/ConverterMetrics.h"

namespace py = pybind11;

namespace scopedsp::python {

namespace {

// The version of the state layout below; a state of another version is refused.
constexpr int kCaptureStateVersion = 1;

// The elements go out as their raw memory, so doubles survive bit for bit and in the byte order of
// the machine. Three doubles give 24 bytes; an empty vector gives empty bytes.
template <typename T>
py::bytes bytesOf(const std::vector<T>& values) {
  return py::bytes(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// The inverse of bytesOf for the same T: 24 bytes read as double give 24 / 8 = 3 values. The
// element type is not stored in the bytes, so the caller must name the one that was written; two
// doubles (16 bytes) would pass the check below as four int32 values.
template <typename T>
std::vector<T> valuesOf(const py::bytes& bytes) {
  const std::string text = bytes;
  // Without this check the division below would round down while the copy still took the whole
  // text: 20 bytes read as double would allocate 2 values, 16 bytes, and write 4 bytes past them.
  if (text.size() % sizeof(T) != 0) {
    throw py::value_error("a pickled capture's array has a partial element");
  }
  std::vector<T> values(text.size() / sizeof(T));
  std::memcpy(values.data(), text.data(), text.size());
  return values;
}

// A value is known only by its position, so this order and the indices in channelFrom must change
// together. Packing samples and codes as bytes avoids making one Python object per sample.
py::tuple channelState(const Channel& c) {
  return py::make_tuple(
      c.name, c.unit, bytesOf(c.samples), bytesOf(c.codes), c.codeBits,
      py::make_tuple(c.scale.gain, c.scale.centre, c.scale.offset, c.scale.fields), c.digital);
}

Channel channelFrom(const py::tuple& state) {
  Channel c;
  c.name = state[0].cast<std::string>();
  c.unit = state[1].cast<std::string>();
  // The element types named here must be those of the vectors that channelState packed.
  c.samples = valuesOf<double>(state[2].cast<py::bytes>());
  c.codes = valuesOf<std::int32_t>(state[3].cast<py::bytes>());
  c.codeBits = state[4].cast<int>();
  // The scale is a tuple of its own inside the state, so its indices start again at 0.
  const auto scale = state[5].cast<py::tuple>();
  c.scale.gain = scale[0].cast<double>();
  c.scale.centre = scale[1].cast<double>();
  c.scale.offset = scale[2].cast<double>();
  c.scale.fields = scale[3].cast<std::vector<std::pair<std::string, std::string>>>();
  c.digital = state[6].cast<bool>();
  return c;
}

py::list channelStates(const std::vector<Channel>& channels) {
  py::list states;
  for (const Channel& c : channels) {
    states.append(channelState(c));
  }
  return states;
}

std::vector<Channel> channelsFrom(const py::list& states) {
  std::vector<Channel> channels;
  for (const py::handle state : states) {
    channels.push_back(channelFrom(state.cast<py::tuple>()));
  }
  return channels;
}

// The version comes first, so that captureFrom can check it before it reads the rest. A segment is
// a tuple of four whose last item holds its channels in the same form as the capture's own.
py::tuple captureState(const Capture& c) {
  py::list segments;
  for (const Segment& s : c.segments) {
    segments.append(
        py::make_tuple(s.startTime, s.triggerTime, s.hasTriggerTime, channelStates(s.channels)));
  }
  // A change inside channelState or the segment tuples leaves this tuple at ten items, so the size
  // check cannot notice it; raising kCaptureStateVersion is what makes captureFrom refuse the
  // older layout.
  return py::make_tuple(kCaptureStateVersion, channelStates(c.channels), c.sampleInterval,
                        c.startTime, c.uniform, c.layout, c.xUnit, segments, c.metadata,
                        c.warnings);
}

Capture captureFrom(const py::tuple& state) {
  // The size is tested first, so an empty tuple is refused before state[0] is read.
  if (state.size() != 10 || state[0].cast<int>() != kCaptureStateVersion) {
    throw py::value_error("not a pickled capture of this version of scopedsp");
  }
  Capture c;
  c.channels = channelsFrom(state[1].cast<py::list>());
  c.sampleInterval = state[2].cast<double>();
  c.startTime = state[3].cast<double>();
  c.uniform = state[4].cast<bool>();
  c.layout = state[5].cast<std::string>();
  c.xUnit = state[6].cast<std::string>();
  for (const py::handle segment : state[7].cast<py::list>()) {
    const auto s = segment.cast<py::tuple>();
    Segment made;
    made.startTime = s[0].cast<double>();
    made.triggerTime = s[1].cast<double>();
    made.hasTriggerTime = s[2].cast<bool>();
    made.channels = channelsFrom(s[3].cast<py::list>());
    // Moved, so that the sample arrays of the segment's channels are not copied again.
    c.segments.push_back(std::move(made));
  }
  c.metadata = state[8].cast<std::vector<std::pair<std::string, std::string>>>();
  c.warnings = state[9].cast<std::vector<std::string>>();
  return c;
}

// The figures are stored beside the occurrences and not worked out again on loading, so value,
// which need not equal mean, comes back as it was.
py::tuple statisticsState(const Statistics& s) {
  return py::make_tuple(bytesOf(s.occurrences), s.count, s.value, s.mean, s.min, s.max, s.stddev,
                        s.warnings);
}

Statistics statisticsFrom(const py::tuple& state) {
  Statistics s;
  s.occurrences = valuesOf<double>(state[0].cast<py::bytes>());
  s.count = state[1].cast<std::size_t>();
  s.value = state[2].cast<double>();
  s.mean = state[3].cast<double>();
  s.min = state[4].cast<double>();
  s.max = state[5].cast<double>();
  s.stddev = state[6].cast<double>();
  s.warnings = state[7].cast<std::vector<std::string>>();
  return s;
}

// A PulseAnalysis is its record and options: loading analyses the record again, which gives the
// same analysis bit for bit.
py::tuple pulseState(const KeptPulseAnalysis& a) {
  const PulseOptions& o = a.options();
  // An unset gate is stored as None, which pulseFrom tests before it reads the two bounds. Both
  // arms are wrapped in py::object because the conditional needs one common type.
  const py::object gate =
      o.gate ? py::object(py::make_tuple(o.gate->start, o.gate->stop)) : py::object(py::none());
  // The two enums travel as their integer values, so renumbering their enumerators would change
  // the meaning of states already written.
  return py::make_tuple(bytesOf(a.record), a.sampleInterval(), a.startTime(),
                        static_cast<int>(o.stateLevels),
                        py::make_tuple(o.levels.proximal, o.levels.mesial, o.levels.distal),
                        o.settlingBand, gate, static_cast<int>(o.periodPolarity));
}

// Rebuilds the record and the options, then runs the analysis anew, so loading costs as much as
// the first analysis did. The levels, transitions and measurements themselves are not in the
// state.
KeptPulseAnalysis pulseFrom(const py::tuple& state) {
  std::vector<double> samples = valuesOf<double>(state[0].cast<py::bytes>());
  PulseOptions o;
  o.stateLevels = static_cast<StateLevelMethod>(state[3].cast<int>());
  const auto levels = state[4].cast<py::tuple>();
  o.levels = {levels[0].cast<double>(), levels[1].cast<double>(), levels[2].cast<double>()};
  o.settlingBand = state[5].cast<double>();
  if (!state[6].is_none()) {
    const auto gate = state[6].cast<py::tuple>();
    o.gate = Gate{gate[0].cast<double>(), gate[1].cast<double>()};
  }
  o.periodPolarity = static_cast<Polarity>(state[7].cast<int>());
  const Record record{samples, state[1].cast<double>(), state[2].cast<double>()};
  Result<PulseAnalysis> analysis = PulseAnalysis::analyze(record, o);
  // The samples are given up only here, after analyze has read them through record.
  return KeptPulseAnalysis(valueOf(std::move(analysis)), std::move(samples));
}

py::tuple toneState(const ToneLevel& t) {
  return py::make_tuple(t.order, t.bin, t.frequency, t.power, t.amplitude, t.levelDbc, t.aboveFloor,
                        t.shared);
}

ToneLevel toneFrom(const py::tuple& state) {
  // This state carries no version number; its length is what tells another layout apart. The check
  // also covers the tones nested in a ConverterMetrics state, since converterFrom reads them
  // through this function.
  if (state.size() != 8) {
    throw py::value_error("not a pickled tone level of this version of scopedsp");
  }
  ToneLevel t;
  t.order = state[0].cast<int>();
  t.bin = state[1].cast<double>();
  t.frequency = state[2].cast<double>();
  t.power = state[3].cast<double>();
  t.amplitude = state[4].cast<double>();
  t.levelDbc = state[5].cast<double>();
  t.aboveFloor = state[6].cast<bool>();
  t.shared = state[7].cast<bool>();
  return t;
}

// Every field of the figures, the harmonics that were counted among them.
py::tuple converterState(const ConverterMetrics& c) {
  // Only the first harmonicCount entries of the array are written, and the count itself is not
  // stored: the length of the list gives it back on loading.
  py::list harmonics;
  for (int i = 0; i < c.harmonicCount; ++i) {
    harmonics.append(toneState(c.harmonics[static_cast<std::size_t>(i)]));
  }
  return py::make_tuple(static_cast<int>(c.method), c.cycles, toneState(c.fundamental), harmonics,
                        c.noisePower, c.distortionPower, c.thdDb, c.thdPercent, c.snrDb, c.sinadDb,
                        c.sfdrDbc, c.spurFrequency, c.enob, c.fullScaleEnob, c.warnings);
}

ConverterMetrics converterFrom(const py::tuple& state) {
  if (state.size() != 15) {
    throw py::value_error("not a pickled ConverterMetrics of this version of scopedsp");
  }
  ConverterMetrics c;
  // The integer is compared with the known enumerators before it becomes a ConverterMethod, so
  // another number is refused. A new method has to be added to this condition, or its pickles will
  // not load.
  const int method = state[0].cast<int>();
  if (method != static_cast<int>(ConverterMethod::spectrum) &&
      method != static_cast<int>(ConverterMethod::sineFit)) {
    throw py::value_error("not a pickled ConverterMetrics of this version of scopedsp");
  }
  c.method = static_cast<ConverterMethod>(method);
  c.cycles = state[1].cast<double>();
  c.fundamental = toneFrom(state[2].cast<py::tuple>());
  const auto harmonics = state[3].cast<py::list>();
  // The harmonics go into an array of fixed size, so a longer list must be refused before the loop
  // writes past its end.
  if (harmonics.size() > c.harmonics.size()) {
    throw py::value_error("a pickled ConverterMetrics holds more harmonics than scopedsp counts");
  }
  for (const py::handle h : harmonics) {
    // The increment both picks the slot and keeps the count: after three tones, slots 0 to 2 are
    // filled and harmonicCount is 3. This relies on a new ConverterMetrics starting at 0.
    c.harmonics[static_cast<std::size_t>(c.harmonicCount++)] = toneFrom(h.cast<py::tuple>());
  }
  c.noisePower = state[4].cast<double>();
  c.distortionPower = state[5].cast<double>();
  c.thdDb = state[6].cast<double>();
  c.thdPercent = state[7].cast<double>();
  c.snrDb = state[8].cast<double>();
  c.sinadDb = state[9].cast<double>();
  c.sfdrDbc = state[10].cast<double>();
  c.spurFrequency = state[11].cast<double>();
  c.enob = state[12].cast<double>();
  c.fullScaleEnob = state[13].cast<double>();
  c.warnings = state[14].cast<std::vector<std::string>>();
  return c;
}

// Gives cls a __reduce__ that pickles an object as scopedsp._from_state(kind, state(object)):
// a Python function of the module, which pickle finds by name (a compiled function it cannot),
// calls _<kind>_from_state.
template <typename T, typename State>
void reduceWith(py::module_& module, const char* kind, State state) {
  // Both lookups fail if they come too early: T must already be bound to a Python class, and the
  // module must already have its _from_state attribute.
  const py::object cls = py::type::of<T>();
  const py::object builder = module.attr("_from_state");
  const std::string name = kind;
  // The lambda owns the name as a std::string and holds a reference to the builder, so both last
  // as long as the method. is_method makes Python pass the pickled object as the first argument.
  cls.attr("__reduce__") = py::cpp_function(
      [builder, name, state](const T& object) {
        return py::make_tuple(builder, py::make_tuple(name, state(object)));
      },
      py::is_method(cls));
}

}  // namespace

// Must run after the result classes are bound, because reduceWith looks them up. The kind given to
// reduceWith and the name of the function defined here have to agree: "tone" is loaded by
// _tone_from_state.
void bindPickling(py::module_& module) {
  module.def("_capture_from_state", &captureFrom, "The Capture a pickled state describes.");
  module.def(
      "_channel_from_state", [](const py::tuple& state) { return channelFrom(state); },
      "The Channel a pickled state describes.");
  module.def(
      "_statistics_from_state", [](const py::tuple& state) { return statisticsFrom(state); },
      "The Statistics a pickled state describes.");
  module.def(
      "_pulse_from_state", [](const py::tuple& state) { return pulseFrom(state); },
      "The PulseAnalysis a pickled state describes (its record analysed again).");
  module.def(
      "_tone_from_state", [](const py::tuple& state) { return toneFrom(state); },
      "The ToneLevel a pickled state describes.");
  module.def(
      "_converter_from_state", [](const py::tuple& state) { return converterFrom(state); },
      "The ConverterMetrics a pickled state describes.");
  reduceWith<Capture>(module, "capture", &captureState);
  reduceWith<ToneLevel>(module, "tone", &toneState);
  reduceWith<ConverterMetrics>(module, "converter", &converterState);
  reduceWith<Statistics>(module, "statistics", &statisticsState);
  reduceWith<KeptPulseAnalysis>(module, "pulse", &pulseState);
  reduceWith<Channel>(module, "channel", &channelState);
}

}  // namespace scopedsp::python
