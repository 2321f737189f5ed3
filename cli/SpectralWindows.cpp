/*
 * Translates window names into window choices. Lookup and name list both read the one table, so a
 * row added there is accepted and listed at once.
 */
#include "SpectralMeasure.h"

namespace scopedsp::cli {

namespace {

struct WindowEntry {
  std::string_view name;
  WindowShape shape;
};

// The windows a user can choose for the spectral metrics, by the names the help shows.
constexpr WindowEntry kWindows[] = {
    {"rectangular", WindowShape::rectangular},
    {"hann", WindowShape::hann},
    {"hamming", WindowShape::hamming},
    {"blackman-harris", WindowShape::blackmanHarris4},
    {"blackman-harris-7", WindowShape::blackmanHarris7},
    {"nuttall", WindowShape::nuttall},
    {"blackman-nuttall", WindowShape::blackmanNuttall},
    {"flat-top", WindowShape::flatTop},
};

}  // namespace

std::optional<WindowChoice> spectralWindow(std::string_view name) {
  for (const WindowEntry& entry : kWindows) {
    // The match is exact, including case: "Hann" finds nothing.
    if (entry.name == name) {
      WindowChoice choice;
      choice.shape = entry.shape;
      // The symmetry is set here for every shape, so the table holds shapes only.
      choice.symmetry = WindowSymmetry::periodic;
      return choice;
    }
  }
  return std::nullopt;
}

std::string spectralWindowNames() {
  std::string names;
  for (const WindowEntry& entry : kWindows) {
    names += names.empty() ? "" : ", ";
    names += entry.name;
  }
  return names;
}

}  // namespace scopedsp::cli
