// scopedsp.read_capture, read_text_capture, Capture and Channel: captures read from files, their
// channels as numpy arrays over the capture's own samples, and the capture written back.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "detail/Bindings.h"
#include "detail/FleetSource.h"
#include "detail/Results.h"
#include "io/Capture.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace scopedsp::python {

namespace {

// Turns files, text, bytes and Python objects into Capture objects and shows their contents to
// Python. A reader's keywords are first checked and packed into ReadOptions, the reading itself
// runs without the interpreter lock, and the Result then becomes a Capture or a Python exception.
// Channels, segments and sample arrays are views into the capture's memory: a sample array holds
// its channel, and a channel holds the capture or segment it came from, so the memory lives as
// long as a view does. Codes, scale, metadata and time are built anew at each access.
ReadOptions readOptions(double sampleInterval, const std::string& timeColumn,
                        std::uint64_t memoryLimit) {
  // 0 stands for "not given"; anything else that is not a positive finite interval would be
  // dropped or replaced by the reader, and the capture would carry an interval not asked for.
  if (sampleInterval != 0.0 && !(sampleInterval > 0.0 && std::isfinite(sampleInterval))) {
    // NaN ends up here too, since it differs from 0 and fails the > 0 test; infinity passes that
    // test and is caught by isfinite. -0.0 compares equal to 0 and so counts as not given.
    throw py::value_error("sample_interval must be positive and finite (0: not given), got " +
                          py::repr(py::float_(sampleInterval)).cast<std::string>());
  }
  ReadOptions options;
  options.sampleInterval = sampleInterval;
  options.memoryLimit = memoryLimit;
  // The match is exact and case-sensitive, so "Auto" or an empty string reaches the error below.
  if (timeColumn == "auto") {
    options.timeColumn = TimeColumn::automatic;
  } else if (timeColumn == "first") {
    options.timeColumn = TimeColumn::first;
  } else if (timeColumn == "none") {
    options.timeColumn = TimeColumn::none;
  } else {
    throw py::value_error("unknown time_column '" + timeColumn +
                          "'; expected 'auto', 'first' or 'none'");
  }
  return options;
}

// Asked only after a read has failed, to tell a file that cannot be opened from one whose content
// is at fault.
bool readable(const std::filesystem::path& path) {
  std::error_code error;
  // With an error_code the test answers false for a missing path or a denied lookup instead of
  // throwing. It also turns away directories, which a stream can open on some platforms.
  if (!std::filesystem::is_regular_file(path, error)) {
    return false;
  }
  // Opening is the whole test: no byte is read, and the stream closes on return.
  const std::ifstream file(path, std::ios::binary);
  return file.good();
}

// The value of a result about the file at path: a failure raises OSError when the file cannot
// be opened or read as a file, ValueError (the file, line and column) for its content.
template <typename T>
T fileResult(Result<T>&& result, const std::filesystem::path& path, bool reading) {
  // The order matters: a success never touches the file system, and a writer (reading false) gets
  // OSError for every failure without a probe. A reader's failure on a file that opens goes on to
  // valueOf as a fault of the content.
  if (!result && (!reading || !readable(path))) {
    // Setting the error and throwing error_already_set hands this very exception to Python. Both
    // need the interpreter lock, so callers must have left their release scope first.
    PyErr_SetString(PyExc_OSError, result.reason().c_str());
    throw py::error_already_set();
  }
  return valueOf(std::move(result));
}

// The path is a C++ object by the time this runs, so the read needs nothing from Python. Failures
// are sorted by fileResult, as there is a real file to ask about.
Capture readFile(const ReadOptions& options, const std::filesystem::path& path) {
  // The placeholder gives result a value outside the inner scope, so that it outlives the scope;
  // the reader's own result replaces it.
  Result<Capture> result = Result<Capture>::failure("not read");
  {
    // Other Python threads can run during the read. Nothing in this scope may touch a Python
    // object or raise a Python exception; the lock is taken back at the closing brace.
    py::gil_scoped_release release;
    result = readCapture(path, options);
  }
  return fileResult(std::move(result), path, true);
}

// Here name only labels messages and need not be a file, so failures go straight to valueOf and
// never become the OSError of fileResult.
Capture readText(const ReadOptions& options, const std::string& text, const std::string& name) {
  Result<Capture> result = Result<Capture>::failure("not read");
  {
    py::gil_scoped_release release;
    result = readTextCapture(text, name, options);
  }
  return valueOf(std::move(result));
}

// The channel of a capture by position (negative from the end) or by name.
const Channel& channelOf(const Capture& capture, const py::object& key) {
  // Strings are tested first and never read as numbers: the key "0" looks for a channel named 0,
  // not for the first channel.
  if (py::isinstance<py::str>(key)) {
    const std::string name = key.cast<std::string>();
    // With repeated names the first channel in file order wins; the later ones can still be
    // reached by position.
    for (const Channel& channel : capture.channels) {
      if (channel.name == name) {
        return channel;
      }
    }
    throw py::key_error("no channel named '" + name + "'");
  }
  auto index = key.cast<py::ssize_t>();
  const auto count = static_cast<py::ssize_t>(capture.channels.size());
  // With 3 channels, -1 becomes 2 and -3 becomes 0, while -4 becomes -1 and fails the range test
  // below.
  if (index < 0) {
    index += count;
  }
  if (index < 0 || index >= count) {
    // The message quotes key as the caller gave it, not index, which may have had count added.
    throw py::index_error("channel index " + py::str(key).cast<std::string>() +
                          " out of range for " + std::to_string(count) + " channels");
  }
  return capture.channels[static_cast<std::size_t>(index)];
}

Capture readBytes(const ReadOptions& options, const py::bytes& data, const std::string& name) {
  // A view of the bytes object's own buffer, made while the lock is still held. Bytes objects are
  // immutable and the caller holds this one for the whole call, so the buffer stays put while the
  // lock is released.
  const std::string_view bytes = data;
  Result<Capture> result = Result<Capture>::failure("not read");
  {
    py::gil_scoped_release release;
    result = readCaptureBytes(bytes, name, options);
  }
  return valueOf(std::move(result));
}

// A capture from a binary file object (read to its end) or a buffer (bytearray, memoryview),
// through the sources measure_file takes; name defaults to the file object's own name.
Capture readSource(const ReadOptions& options, const py::object& source, const py::object& name) {
  // Works on Python objects, so it must come before the release below.
  const FleetSource taken = fleetSource(source, name);
  // A source that turns out to be a path takes the file route, and so gets the same split into
  // OSError and ValueError as a path given directly.
  if (taken.path) {
    return readFile(options, *taken.path);
  }
  Result<Capture> result = Result<Capture>::failure("not read");
  {
    // taken is a local of the whole function, so its content and name outlive the read that uses
    // them.
    py::gil_scoped_release release;
    result = readCaptureBytes(taken.content, taken.name, options);
  }
  return valueOf(std::move(result));
}

// The stored codes as a new numpy array: int16 where every code fits (8-bit and signed 16-bit
// codes), int32 otherwise; None when the file stores values.
py::object codesOf(const Channel& channel) {
  // Empty codes are the only sign that there are none, so a channel without samples gives None as
  // well.
  if (channel.codes.empty()) {
    return py::none();
  }
  const auto count = static_cast<py::ssize_t>(channel.codes.size());
  // Codes of 8 bits lie in -128 .. 127, of -8 in 0 .. 255 and of 16 in -32768 .. 32767, all within
  // int16. Width -16 reaches 65535 and must take the int32 path: 40000 narrowed to int16 would
  // read as -25536.
  if (channel.codeBits == 8 || channel.codeBits == -8 || channel.codeBits == 16) {
    py::array_t<std::int16_t> codes(count);
    std::int16_t* out = codes.mutable_data();
    for (py::ssize_t i = 0; i < count; ++i) {
      out[i] = static_cast<std::int16_t>(channel.codes[static_cast<std::size_t>(i)]);
    }
    py::object result = std::move(codes);
    return result;
  }
  // No owner is passed, so numpy copies the data and the array does not depend on the channel. The
  // samples property passes one and gets a view instead.
  return py::array_t<std::int32_t>(count, channel.codes.data());
}

// Both dicts are new at each call, so changing them in Python leaves the channel's scale as it
// was.
py::dict scaleOf(const Channel& channel) {
  py::dict fields;
  for (const auto& [key, value] : channel.scale.fields) {
    fields[py::str(key)] = value;
  }
  py::dict scale;
  scale["gain"] = channel.scale.gain;
  scale["centre"] = channel.scale.centre;
  scale["offset"] = channel.scale.offset;
  scale["fields"] = fields;
  return scale;
}

// The channels or segments of a list held by self, as views kept alive by it.
template <typename T>
py::list viewList(std::vector<T>& items, const py::object& self) {
  // The list is new, but its entries point at the vector's own elements. The vector must therefore
  // not be resized while a view exists, as its elements could move.
  py::list list;
  for (T& item : items) {
    // Casting the address with reference_internal wraps the element without a copy and makes the
    // wrapper hold self, which owns the vector.
    list.append(py::cast(&item, py::return_value_policy::reference_internal, self));
  }
  return list;
}

// Shared ending of the docstrings for the path and text readers, so a change to a keyword of
// defReader has to be told here.
const char* kReadOptions =
    "sample_interval: seconds between samples for a file that states none and has no time\n"
    "column (0: not given, then 1); a positive value also replaces the interval a file states.\n"
    "time_column: 'auto' (from the header), 'first' (the first numeric column is the time in\n"
    "seconds) or 'none' (every numeric column is a channel). memory_limit: bytes the samples\n"
    "may take at most (8 per sample per channel), 0 for no limit. ValueError for a\n"
    "sample_interval that is negative or not finite.";

// Registers read(options, leading...) as the function `name` of its leading arguments (leading,
// which places the "*" among them) followed by the keywords every reader takes:
// sample_interval=0.0, time_column='auto', memory_limit=0, converted into ReadOptions.
template <typename... Leading, typename... LeadingArgs>
void defReader(py::module_& m, const char* name, Capture (*read)(const ReadOptions&, Leading...),
               const std::string& doc, const LeadingArgs&... leading) {
  // Registering a name again adds an overload rather than replacing the earlier one. The lambda's
  // parameters must stay in the order of the argument list below: the leading ones, then the three
  // keywords. The docstring is copied by pybind11, so doc may be a temporary.
  m.def(
      name,
      [read](Leading... arguments, double sampleInterval, const std::string& timeColumn,
             std::uint64_t memoryLimit) {
        // The options are converted before read is entered, so a wrong keyword raises before any
        // file is opened.
        return read(readOptions(sampleInterval, timeColumn, memoryLimit), arguments...);
      },
      leading..., "sample_interval"_a = 0.0, "time_column"_a = "auto", "memory_limit"_a = 0,
      doc.c_str());
}

// scopedsp.Channel: one trace, its samples viewed in place.
void bindChannel(py::module_& m) {
  // There is no constructor here, so Python gets a Channel only from a capture or a segment.
  py::class_<Channel>(m, "Channel", "One recorded trace of a capture.")
      .def_readonly("name", &Channel::name,
                    "The column or track name as the file gives it ('CH1', ... when it names "
                    "none).")
      .def_readonly("unit", &Channel::unit,
                    "Unit symbol ('V', 'A', or the file's text); empty when the file states none.")
      .def_property_readonly(
          "samples",
          [](py::object self) {
            const auto& channel = self.cast<const Channel&>();
            // Passing self as the array's base makes this a view and keeps the channel alive.
            // Without it numpy would copy the samples at every access.
            return py::array_t<double>(static_cast<py::ssize_t>(channel.samples.size()),
                                       channel.samples.data(), self);
          },
          "The values in file order, a float64 view of the capture's own memory (no copy).")
      .def_property_readonly("codes", &codesOf,
                             "The integers the file stores, one per sample, as a new numpy "
                             "array: int16 for 8-bit\nand signed 16-bit codes, int32 for "
                             "unsigned 16-bit and 32-bit ones; None when the\nfile stores "
                             "values (text, float payloads).")
      .def_readonly("code_bits", &Channel::codeBits,
                    "The stored code width: 8 or 16 (signed), -8 or -16 (unsigned), 32; 0 "
                    "without codes.")
      .def_property_readonly("scale", &scaleOf,
                             "The map from codes to values, value = gain * (code - centre) + "
                             "offset, as a dict\n{'gain', 'centre', 'offset', 'fields'}: "
                             "fields are the header's fields it came from, as\ntext. Identity "
                             "(1, 0, 0, {}) when the file stores values.")
      .def_readonly("digital", &Channel::digital,
                    "True for a logic record: samples are 0 or 1 and have no unit.")
      .def("__len__", [](const Channel& c) { return c.samples.size(); })
      .def("__repr__", [](const Channel& c) {
        // Python's own repr quotes and escapes the texts, giving for example Channel(name='CH1',
        // unit='V', samples=1000).
        return "Channel(name=" + py::repr(py::str(c.name)).cast<std::string>() +
               ", unit=" + py::repr(py::str(c.unit)).cast<std::string>() +
               ", samples=" + std::to_string(c.samples.size()) + ")";
      });
}

// scopedsp.Segment: one frame of a segmented capture.
void bindSegment(py::module_& m) {
  py::class_<Segment>(m, "Segment", "One segment (frame) of a segmented capture.")
      .def_readonly("start_time", &Segment::startTime,
                    "Seconds: the time of the segment's first sample relative to its trigger.")
      .def_property_readonly(
          "trigger_time",
          [](const Segment& s) {
            // The flag decides, not the value, since 0 is a valid trigger time. The explicit
            // py::object gives both branches of the conditional a common type.
            return s.hasTriggerTime ? py::object(py::float_(s.triggerTime)) : py::none();
          },
          "Seconds: the trigger's time from the first segment's trigger (sequence files) or\n"
          "since 1970 UTC (frame records); None when the file stores none.")
      .def_property_readonly(
          "channels",
          [](py::object self) { return viewList(self.cast<Segment&>().channels, self); },
          "The segment's channels (views kept alive by the segment).")
      .def("__len__", [](const Segment& s) { return s.channels.size(); });
}

// scopedsp.Capture's data: channels, time base, segments, metadata and warnings.
void addCaptureFields(py::class_<Capture>& capture) {
  // The lists of channels and segments are rebuilt at each access: appending to one in Python does
  // not add to the capture, though the entries are the capture's own.
  capture
      .def_property_readonly(
          "channels",
          [](py::object self) { return viewList(self.cast<Capture&>().channels, self); },
          "The channels, in file order (views kept alive by the capture).")
      .def_readonly("sample_interval", &Capture::sampleInterval, "Seconds between samples.")
      .def_readonly("start_time", &Capture::startTime, "Seconds: the time of the first sample.")
      .def_readonly("uniform", &Capture::uniform,
                    "False when the file's time stamps are not evenly spaced (warnings say so).")
      .def_readonly("layout", &Capture::layout, "The detected file layout, e.g. 'generic-csv'.")
      .def_readonly("x_unit", &Capture::xUnit,
                    "The x axis unit: 's', or 'Hz' for a frequency-domain trace (then "
                    "sample_interval\nand start_time are in hertz).")
      .def_property_readonly(
          "segments",
          [](py::object self) { return viewList(self.cast<Capture&>().segments, self); },
          "Every segment of a segmented capture (two or more, in file order); empty for an\n"
          "ordinary capture. channels always holds the first segment.")
      .def_property_readonly(
          "metadata",
          [](const Capture& c) {
            py::dict metadata;
            // Assigning in file order lets a repeated key overwrite its earlier value.
            for (const auto& [key, value] : c.metadata) {
              metadata[py::str(key)] = value;
            }
            return metadata;
          },
          "The preamble's key/value pairs as text (later repeats of a key win).")
      .def_readonly("warnings", &Capture::warnings, "What the reader noticed; empty when nothing.")
      .def_property_readonly("sample_count", &Capture::sampleCount,
                             "The common length of the channels.")
      .def_property_readonly(
          "time",
          [](const Capture& c) {
            py::array_t<double> time(static_cast<py::ssize_t>(c.sampleCount()));
            double* t = time.mutable_data();
            for (std::size_t i = 0; i < c.sampleCount(); ++i) {
              // Multiplying by i instead of adding the interval repeatedly keeps rounding errors
              // from piling up. From a start of -0.001 with an interval of 0.000001, sample 1000
              // comes out at about 0. A capture with uniform false gets this even grid as well,
              // not the file's time stamps.
              t[i] = c.startTime + static_cast<double>(i) * c.sampleInterval;
            }
            return time;
          },
          "Seconds: start_time + i * sample_interval for each sample, a new array.");
}

// scopedsp.Capture's lookups and writers.
void addCaptureMethods(py::class_<Capture>& capture) {
  capture
      .def(
          "__getitem__",
          [](py::object self, const py::object& key) {
            // channelOf returns a reference into the capture; its address is wrapped as a view
            // that holds self, so the channel remains usable after the caller drops the capture.
            return py::cast(&channelOf(self.cast<const Capture&>(), key),
                            py::return_value_policy::reference_internal, self);
          },
          "key"_a, "The channel at a position or with a name (KeyError, IndexError).")
      .def("__len__", [](const Capture& c) { return c.channels.size(); })
      .def("__repr__",
           [](const Capture& c) {
             std::string names;
             for (const Channel& channel : c.channels) {
               // An unnamed channel still adds two quote characters, so names is empty only before
               // the first channel and the separators come out right.
               names += (names.empty() ? "" : ", ") +
                        py::repr(py::str(channel.name)).cast<std::string>();
             }
             std::string text =
                 "Capture(channels=[" + names + "], samples=" + std::to_string(c.sampleCount()) +
                 ", sample_interval=" + py::repr(py::float_(c.sampleInterval)).cast<std::string>() +
                 ", start_time=" + py::repr(py::float_(c.startTime)).cast<std::string>() +
                 ", layout=" + py::repr(py::str(c.layout)).cast<std::string>();
             // Warnings appear only when there are some; the closing bracket is added afterwards
             // in either case.
             if (!c.warnings.empty()) {
               text += ", warnings=" + py::repr(py::cast(c.warnings)).cast<std::string>();
             }
             return text + ")";
           })
      .def(
          "to_csv", [](const Capture& c) { return valueOf(formatCsv(c)); },
          "The capture as generic CSV text (#Sample interval and #Start time comments, a\n"
          "'Time (s),name (unit),...' header, the shortest text that reads back to each double);\n"
          "read_text_capture of it gives the same capture.")
      .def(
          "write_csv",
          [](const Capture& c, const std::filesystem::path& path) {
            // The false marks a write, so any failure becomes OSError and the path is not probed.
            return fileResult(writeCsv(c, path), path, false);
          },
          "path"_a, "Writes to_csv() to path; returns the rows written. OSError when it cannot.")
      .def(
          "write_graph_file",
          [](const Capture& c, std::size_t channel, const std::filesystem::path& path) {
            // channel is unsigned, so a negative number is refused when the arguments are
            // converted and only the upper bound is left to test. With 2 channels, 0 and 1 pass
            // and 2 raises; names are not taken here, unlike in [].
            if (channel >= c.channels.size()) {
              throw py::index_error("channel " + std::to_string(channel) + " out of range for " +
                                    std::to_string(c.channels.size()) + " channels");
            }
            return fileResult(writeGraphFile(c, channel, path), path, false);
          },
          "channel"_a, "path"_a,
          "Writes one channel as a graph data file (title, axis titles, 'index<TAB>value' rows\n"
          "with six decimals); returns the rows written. OSError when it cannot.");
}

// read_capture (of bytes, of a path, and of a file object or buffer) and read_text_capture,
// with the readers' keywords.
void bindReaders(py::module_& m) {
  // Overloads are tried in the order registered. This one must come before the path overload,
  // because the path conversion also accepts bytes and would take the file's content for a file
  // name.
  defReader(m, "read_capture", &readBytes,
            "Reads a capture from a file's bytes (binary layouts, text), as read_capture reads "
            "the file;\nname stands for the file in the messages. ValueError when it cannot.",
            "data"_a, py::kw_only(), "name"_a = "<bytes>");
  defReader(m, "read_capture", &readFile,
            std::string("Reads the capture in the file at path: oscilloscope text exports, "
                        "the binary files\nscopes save, delimited text, graph data files and "
                        "(when built with them) audio files, the format found from the content. "
                        "Returns a\nCapture. OSError when the file cannot be opened; ValueError "
                        "naming the file, line and\ncolumn for content it cannot read.\n\n") +
                kReadOptions,
            "path"_a, py::kw_only());
  // Must stay last: source is a plain py::object, which matches anything, so an overload
  // registered after it would not be reached by a positional argument.
  defReader(m, "read_capture", &readSource,
            "Reads a capture from a binary file object (read to its end) or a buffer "
            "(bytearray,\nmemoryview), as read_capture reads the file; name stands for the file "
            "in the messages\n(default: the file object's own name). TypeError for a text-mode "
            "file or anything else.",
            "source"_a, py::kw_only(), "name"_a = py::none());
  // name stands before the keyword-only marker, so it may be given by position here, unlike in
  // read_capture.
  defReader(m, "read_text_capture", &readText,
            std::string("Reads a capture from text, as read_capture reads a text file; name "
                        "stands for the file name\nin the messages.\n\n") +
                kReadOptions,
            "text"_a, "name"_a = "<text>", py::kw_only());
  m.def("audio_supported", &audioSupported, "True when this build reads and writes audio files.");
}

}  // namespace

void bindCapture(py::module_& m) {
  bindChannel(m);
  bindSegment(m);
  // Kept in a variable because two functions add to the same class. Registering it before the
  // readers lets their generated signatures show the Python name of the type they return.
  py::class_<Capture> capture(m, "Capture",
                              "Channels of one common length sampled at one interval from one "
                              "start time.");
  addCaptureFields(capture);
  addCaptureMethods(capture);
  bindReaders(m);
}

}  // namespace scopedsp::python
