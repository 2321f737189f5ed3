// The names of the measurement windows (dsp/MeasurementWindows.h): one table, read by the front
// panel's --window and the Python module's window arguments alike. Each window has one name
// ("blackman_harris7"); other spellings ("blackman-harris-7") are accepted as aliases and read
// as that name. The array API's window names (scopedsp.signaldsp) are its own and not here.
#pragma once

#include <optional>
#include <string_view>

#include "dsp/MeasurementWindows.h"

namespace scopedsp {

struct WindowName {
  std::string_view name;
  WindowShape shape;
  // Offered for the converter figures (scopedsp-measure --window, converter_metrics): the
  // windows whose main lobe and sidelobes the tone and harmonic bands are sized for.
  bool forConverterFigures;
};

inline constexpr WindowName kMeasurementWindowNames[] = {
    {"cosine", WindowShape::cosine, false},
    {"hamming", WindowShape::hamming, true},
    {"hann", WindowShape::hann, true},
    {"rectangular", WindowShape::rectangular, true},
    {"kbd", WindowShape::kbd, false},
    {"kbd_hann", WindowShape::kbdHann, false},
    {"gauss", WindowShape::gauss, false},
    {"blackman_harris", WindowShape::blackmanHarris4, true},
    {"blackman", WindowShape::blackmanVariant, false},
    {"nuttall", WindowShape::nuttall, true},
    {"blackman_nuttall", WindowShape::blackmanNuttall, true},
    {"lanczos", WindowShape::lanczos, false},
    {"none", WindowShape::none, false},
    {"flat_top", WindowShape::flatTop, true},
    {"kaiser", WindowShape::kaiser, false},
    {"blackman_harris7", WindowShape::blackmanHarris7, true},
};

// Another spelling of a window's name, and the name it stands for.
struct WindowAlias {
  std::string_view alias;
  std::string_view name;
};

inline constexpr WindowAlias kWindowAliases[] = {
    {"blackman-harris", "blackman_harris"},
    {"blackman-harris-4", "blackman_harris"},
    {"blackman_harris4", "blackman_harris"},
    {"blackman-harris-7", "blackman_harris7"},
    {"blackman_harris_7", "blackman_harris7"},
    {"blackman-harris7", "blackman_harris7"},
    {"blackman-nuttall", "blackman_nuttall"},
    {"flat-top", "flat_top"},
    {"flattop", "flat_top"},
    {"kbd-hann", "kbd_hann"},
};

// The name text stands for: the name of which it is an alias, or text itself.
inline std::string_view windowAlias(std::string_view text) noexcept {
  for (const WindowAlias& entry : kWindowAliases) {
    if (entry.alias == text) {
      return entry.name;
    }
  }
  return text;
}

// The row of a window's name or alias; null for any other text.
inline const WindowName* findWindowName(std::string_view text) noexcept {
  text = windowAlias(text);
  for (const WindowName& entry : kMeasurementWindowNames) {
    if (entry.name == text) {
      return &entry;
    }
  }
  return nullptr;
}

// The name of shape ("hann").
inline std::string_view windowShapeName(WindowShape shape) noexcept {
  for (const WindowName& entry : kMeasurementWindowNames) {
    if (entry.shape == shape) {
      return entry.name;
    }
  }
  return {};
}

}  // namespace scopedsp
