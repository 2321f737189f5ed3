// scopedsp.write_report: the interactive report of one capture, as scopedsp-measure --html
// writes it, to a path of the caller's choosing.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "FileMeasure.h"
#include "HtmlReport.h"
#include "Options.h"
#include "SpectralPlans.h"
#include "detail/Bindings.h"
#include "detail/FleetSource.h"
#include "io/Capture.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace scopedsp::python {

namespace {

constexpr const char* kDoc =
    "write_report(capture, path, *, name=None, **options)\n\n"
    "Writes the interactive report of one capture to path: the self-contained HTML document\n"
    "scopedsp-measure --html writes (byte for byte the same for the same file and options),\n"
    "with a zoomable plot per channel, the cursors, the spectra and the measurement table;\n"
    "with jitter=True, and bit_rate='auto' (or bit/s) with eye=True, the jitter and eye panes.\n"
    "capture and name are as measure_file takes them (a path, the file's content or a binary\n"
    "file object); options are measure_file's keyword arguments. Returns None. Raises OSError\n"
    "when the report cannot be written, RuntimeError when the capture cannot be read or\n"
    "measured (with the program's message), TypeError and ValueError for options as\n"
    "measure_file does.";

// Goes through the command line's own parser and measuring code, so that options mean the same
// here as there, then turns its outcome into Python exceptions.
void writeReport(const FleetSource& source, const std::vector<std::string>& words,
                 const std::string& path) {
  if (!cli::htmlReportBuilt()) {
    throw std::runtime_error(
        "this build of scopedsp has no report (the charting library was missing when it was "
        "built: run ./setup and build again)");
  }
  // argv holds bare pointers into words and folder, so both must stay alive and unchanged until
  // the parser returns.
  std::vector<const char*> argv{"scopedsp-measure"};
  for (const std::string& word : words) {
    argv.push_back(word.c_str());
  }
  // "out/run.html" gives the folder "out"; a bare "run.html" gives an empty one, passed as ".".
  // The file name itself travels in context.reportPath.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // The "--" ends the options, so "source" is read as the file operand; the capture that is
  // measured comes from the source argument.
  argv.insert(argv.end(), {"--html", folder.empty() ? "." : folder.c_str(), "--", "source"});
  const cli::ParsedCommandLine parsed =
      cli::parseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (!parsed.options) {
    throw py::value_error(parsed.text);
  }
  cli::SpectralPlans plans;
  cli::MeasureContext context;
  context.plans = &plans;
  context.reportPath = &path;
  cli::FileOutcome outcome;
  {
    // Reading and measuring run without the GIL, so this block may use only C++ values, no Python
    // objects.
    py::gil_scoped_release release;
    if (source.path) {
      outcome = cli::measureFile(*source.path, *parsed.options, context);
    } else {
      // A view of the content, not a copy; source outlives it.
      const std::span<const std::byte> bytes(
          reinterpret_cast<const std::byte*>(source.content.data()), source.content.size());
      outcome = cli::measureCapture(
          source.name, readCaptureBytes(bytes, source.name, cli::readOptionsOf(*parsed.options)),
          *parsed.options, context);
    }
  }
  // A failed measurement is reported before a failed write, so when both are set the caller sees
  // RuntimeError.
  if (outcome.report.error) {
    throw std::runtime_error(*outcome.report.error);
  }
  if (!outcome.pictureError.empty()) {
    // The Python error is set first and then carried out by the C++ exception; both steps need the
    // GIL, which is held again here.
    PyErr_SetString(PyExc_OSError, outcome.pictureError.c_str());
    throw py::error_already_set();
  }
}

}  // namespace

void bindReport(py::module_& module) {
  module.def(
      "write_report",
      [module](const py::object& capture, const py::object& path, const py::object& name,
               const py::kwargs& options) {
        // Options are checked before the capture is opened, so a wrong keyword fails early.
        const py::object words = module.attr("_checked_words")(options, "write_report");
        // os.fspath takes a str or a path object such as pathlib.Path and raises TypeError for a
        // number.
        const std::string target = py::str(py::module_::import("os").attr("fspath")(path));
        const FleetSource source = fleetSource(capture, name);
        writeReport(source, words.cast<std::vector<std::string>>(), target);
      },
      "capture"_a, "path"_a, py::kw_only(), "name"_a = py::none(), kDoc);
}

}  // namespace scopedsp::python
