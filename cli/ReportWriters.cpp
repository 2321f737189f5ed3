/*
 * Supplies the do-nothing opening and closing and the pass-through file step that writers inherit,
 * and finds an output form by exact name.
 */
#include "ReportWriters.h"

#include <ostream>

namespace scopedsp::cli {

void ReportWriter::begin(std::ostream&) {}

void ReportWriter::file(std::ostream& out, std::string_view formatted) {
  out << formatted;
}

void ReportWriter::end(std::ostream&) {}

const OutputFormat* findOutputFormat(std::string_view name) {
  for (const OutputFormat& format : kOutputFormats) {
    if (format.name == name) {
      return &format;
    }
  }
  return nullptr;
}

}  // namespace scopedsp::cli
