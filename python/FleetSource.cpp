/*
 * Turns the Python argument `source` into a FleetSource: either a path to open later, or content
 * already in memory with a name for reports. A str or path object is taken as a path, an object
 * with read() is read to its end, and the rest must be bytes or a buffer. The content is a view,
 * backed either by a held reference to the bytes object or by a private copy. The Python part of
 * the module is also run from here.
 */
#include "detail/FleetSource.h"

#include <pybind11/eval.h>

#include <string>

#include "FleetPython.h"

namespace py = pybind11;

namespace scopedsp::python {

namespace {

std::string nameOr(const py::object& name, const char* fallback) {
  if (name.is_none()) {
    return fallback;
  }
  if (!py::isinstance<py::str>(name)) {
    throw py::type_error("name must be a str");
  }
  return name.cast<std::string>();
}

// The content of a bytes object in place, or of any other buffer copied.
void takeContent(FleetSource& source, const py::object& data) {
  if (py::isinstance<py::bytes>(data)) {
    char* bytes = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(data.ptr(), &bytes, &size) != 0) {
      throw py::error_already_set();
    }
    // The view points into the bytes object, so this reference must last as long as the view;
    // measureSource reads it with the GIL released.
    source.owner = data;
    source.content = std::string_view(bytes, static_cast<std::size_t>(size));
    return;
  }
  if (py::isinstance<py::str>(data)) {
    throw py::type_error(
        "the content of a capture is bytes, not str (open the file in binary "
        "mode, or give its path)");
  }
  if (!PyObject_CheckBuffer(data.ptr())) {
    throw py::type_error("a source is a path, bytes, a buffer or a binary file object, not " +
                         py::str(py::type::of(data).attr("__name__")).cast<std::string>());
  }
  const py::buffer buffer = py::reinterpret_borrow<py::buffer>(data);
  const py::buffer_info info = buffer.request();
  if (!info.strides.empty() && info.ndim > 1) {
    throw py::type_error("a buffer source must be one-dimensional bytes");
  }
  // Sizes are in elements: 100 items of 2 bytes copy 200 bytes. The copy also shields the content
  // from later writes to a mutable buffer.
  source.copy.assign(static_cast<const char*>(info.ptr),
                     static_cast<std::size_t>(info.size * info.itemsize));
  source.content = source.copy;
}

}  // namespace

FleetSource fleetSource(const py::object& source, const py::object& name) {
  FleetSource result;
  const py::module_ os = py::module_::import("os");
  if (py::isinstance<py::str>(source) || py::hasattr(source, "__fspath__")) {
    if (!name.is_none()) {
      throw py::type_error("name is for a source given as content; a path names itself");
    }
    const py::object path = os.attr("fspath")(source);
    // os.fspath may also return bytes.
    if (!py::isinstance<py::str>(path)) {
      throw py::type_error("a path source must be text, not bytes");
    }
    result.path = path.cast<std::string>();
    result.name = *result.path;
    return result;
  }
  // An mmap has both read() and a buffer; it goes the buffer way below.
  if (py::hasattr(source, "read") && !PyObject_CheckBuffer(source.ptr())) {
    const py::object own = py::getattr(source, "name", py::none());
    // A file opened from a descriptor has an int as its name, hence the str test.
    result.name = nameOr(name.is_none() && py::isinstance<py::str>(own) ? own : name, "<stream>");
    takeContent(result, source.attr("read")());
    return result;
  }
  result.name = nameOr(name, "<bytes>");
  takeContent(result, source);
  return result;
}

// Run in the module's own dict, so what the text defines becomes an attribute of the module.
void runFleetPython(py::module_& module) {
  py::exec(kFleetPython, module.attr("__dict__"));
}

}  // namespace scopedsp::python
