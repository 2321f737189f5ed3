#include "SpectralMeasure.h"
#include "dsp/WindowNames.h"

namespace scopedsp::cli {

// The windows a user can choose for the converter figures are those of the window table
// (dsp/WindowNames.h) marked for them, by its names and aliases.

std::optional<std::string_view> canonicalWindowName(std::string_view name) {
  const WindowName* entry = findWindowName(name);
  if (entry == nullptr || !entry->forConverterFigures) {
    return std::nullopt;
  }
  return entry->name;
}

std::optional<WindowChoice> spectralWindow(std::string_view name) {
  if (!canonicalWindowName(name)) {
    return std::nullopt;
  }
  WindowChoice choice;
  choice.shape = findWindowName(name)->shape;
  choice.symmetry = WindowSymmetry::periodic;
  return choice;
}

std::string spectralWindowNames() {
  std::string names;
  for (const WindowName& entry : kMeasurementWindowNames) {
    if (entry.forConverterFigures) {
      names += names.empty() ? "" : ", ";
      names += entry.name;
    }
  }
  return names;
}

}  // namespace scopedsp::cli
