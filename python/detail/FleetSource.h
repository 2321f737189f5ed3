// What measure_file and read_capture take as a source: a path, the content of a file (bytes,
// bytearray, memoryview or any buffer), or a binary file object, with the name it is known by.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <string_view>

namespace scopedsp::python {

// The columns of measure_file's rows, in the order of the tables built from them.
inline constexpr const char* kRowColumns[] = {
    "path",       "layout",  "channel",     "channel_unit", "samples", "sample_interval",
    "start_time", "segment", "measurement", "value",        "unit",    "count",
    "mean",       "min",     "max",         "stddev",       "reason",  "method",
    "window",     "cycles",  "warnings",    "error"};

struct FleetSource {
  std::optional<std::string> path;  // set for a path: the file is read from there
  std::string name;                 // the name in rows and messages (the path for a path)
  std::string_view content;         // the file's content otherwise, kept alive by owner
  pybind11::object owner;           // the bytes object content points into, when not copied
  std::string copy;                 // the content, when it had to be copied
};

// The source of a Python object: str or os.PathLike is a path (name must then be None); bytes
// are used in place; bytearray, memoryview and other buffers are copied once; an object with a
// read() method is read to its end (it must give bytes). name defaults to "<bytes>", or to a
// file object's own name. Raises TypeError for anything else.
FleetSource fleetSource(const pybind11::object& source, const pybind11::object& name);

// Runs the module's Python part (measure_file, measure_files, write_table) in its namespace.
void runFleetPython(pybind11::module_& module);

}  // namespace scopedsp::python
