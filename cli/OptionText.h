// Reading option values: a number that is all of its text, a list split at a separator, and an
// option converted into its setting while the command line is parsed.
#pragma once

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "result/Result.h"

namespace scopedsp::cli {

// A decimal number that is all of text, or nothing (also for an infinite or NaN value).
inline std::optional<double> parseNumber(const std::string& text) {
  if (text.empty()) {
    return std::nullopt;
  }
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The parts of text between separators; a trailing separator gives an empty last part.
inline std::vector<std::string> splitList(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) {
    parts.push_back(part);
  }
  if (!text.empty() && text.back() == separator) {
    parts.emplace_back();
  }
  return parts;
}

// An option whose text convert turns into the value it stores in target, while the command
// line is parsed; a text it refuses is the parse error "NAME: why" (convert's reason).
template <class T>
CLI::Option* addConverted(CLI::App& app, const std::string& name, T& target,
                          std::function<Result<T>(const std::string&)> convert,
                          const std::string& help) {
  return app.add_option_function<std::string>(
      name,
      [name, &target, convert = std::move(convert)](const std::string& text) {
        Result<T> value = convert(text);
        if (!value) {
          throw CLI::ValidationError(name, value.reason());
        }
        target = std::move(*value);
      },
      help);
}

}  // namespace scopedsp::cli
