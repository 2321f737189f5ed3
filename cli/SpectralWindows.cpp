#include "SpectralMeasure.h"

namespace scopedsp::cli {

namespace {

struct WindowEntry {
  std::string_view name;
  WindowShape shape;
};

// The windows a user can choose for the spectral metrics, by the names the help shows: those
// the Python module gives them.
constexpr WindowEntry kWindows[] = {
    {"rectangular", WindowShape::rectangular},
    {"hann", WindowShape::hann},
    {"hamming", WindowShape::hamming},
    {"blackman_harris", WindowShape::blackmanHarris4},
    {"blackman_harris7", WindowShape::blackmanHarris7},
    {"nuttall", WindowShape::nuttall},
    {"blackman_nuttall", WindowShape::blackmanNuttall},
    {"flat_top", WindowShape::flatTop},
};

// Other spellings accepted for them.
struct WindowAlias {
  std::string_view alias;
  std::string_view name;
};

constexpr WindowAlias kAliases[] = {
    {"blackman-harris", "blackman_harris"},
    {"blackman-harris-4", "blackman_harris"},
    {"blackman_harris4", "blackman_harris"},
    {"blackman-harris-7", "blackman_harris7"},
    {"blackman_harris_7", "blackman_harris7"},
    {"blackman-harris7", "blackman_harris7"},
    {"blackman-nuttall", "blackman_nuttall"},
    {"flat-top", "flat_top"},
    {"flattop", "flat_top"},
};

}  // namespace

std::string_view windowAlias(std::string_view name) {
  for (const WindowAlias& entry : kAliases) {
    if (entry.alias == name) {
      return entry.name;
    }
  }
  return name;
}

std::optional<std::string_view> canonicalWindowName(std::string_view name) {
  name = windowAlias(name);
  for (const WindowEntry& entry : kWindows) {
    if (entry.name == name) {
      return entry.name;
    }
  }
  return std::nullopt;
}

std::optional<WindowChoice> spectralWindow(std::string_view name) {
  const std::optional<std::string_view> canonical = canonicalWindowName(name);
  for (const WindowEntry& entry : kWindows) {
    if (canonical && entry.name == *canonical) {
      WindowChoice choice;
      choice.shape = entry.shape;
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
