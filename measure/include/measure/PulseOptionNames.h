// The names of the pulse analysis's choices (state-level methods, polarities): one table each,
// read by the front panel and the Python module alike. Each choice has one name; other
// spellings are accepted as aliases and always read as that name.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "measure/Transitions.h"

namespace scopedsp {

// A choice's name, its value and one line saying what it does.
template <class E>
struct Named {
  std::string_view name;
  E value;
  std::string_view doc;
};

// Another spelling of a name, and the name it stands for.
struct NameAlias {
  std::string_view alias;
  std::string_view name;
};

inline constexpr Named<StateLevelMethod> kStateLevelMethods[] = {
    {"histogram_mode", StateLevelMethod::histogramMode,
     "tallest bin of each half of a 100-bin histogram, falling back to min and max without a "
     "clear mode"},
    {"histogram_mean", StateLevelMethod::histogramMean, "mean of each half of the histogram"},
    {"min_max", StateLevelMethod::minMax, "the minimum and the maximum"},
};

inline constexpr NameAlias kStateLevelAliases[] = {
    {"histogram", "histogram_mode"},
    {"histogram-mode", "histogram_mode"},
    {"histogram-mean", "histogram_mean"},
    {"minmax", "min_max"},
    {"min-max", "min_max"},
};

inline constexpr Named<Polarity> kPolarities[] = {
    {"rising", Polarity::rising, "low to high"},
    {"falling", Polarity::falling, "high to low"},
};

// The value of name or of an alias of it in table; nothing for any other text.
template <class E>
std::optional<E> namedValue(std::span<const Named<E>> table, std::span<const NameAlias> aliases,
                            std::string_view name) noexcept {
  for (const NameAlias& alias : aliases) {
    if (alias.alias == name) {
      name = alias.name;
      break;
    }
  }
  for (const Named<E>& entry : table) {
    if (entry.name == name) {
      return entry.value;
    }
  }
  return std::nullopt;
}

// The name of value in table; empty when the table has no such value.
template <class E>
std::string_view nameOf(std::span<const Named<E>> table, E value) noexcept {
  for (const Named<E>& entry : table) {
    if (entry.value == value) {
      return entry.name;
    }
  }
  return {};
}

// The names of table, quoted, for a message: "'a', 'b' or 'c'" ("'a' or 'b'", "'a'").
template <class E>
std::string quotedNames(std::span<const Named<E>> table) {
  std::string text;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i > 0) {
      text += i + 1 == table.size() ? " or " : ", ";
    }
    text.append("'").append(table[i].name).append("'");
  }
  return text;
}

inline std::optional<StateLevelMethod> stateLevelMethodNamed(std::string_view name) noexcept {
  return namedValue<StateLevelMethod>(kStateLevelMethods, kStateLevelAliases, name);
}
inline std::string_view stateLevelMethodName(StateLevelMethod method) noexcept {
  return nameOf<StateLevelMethod>(kStateLevelMethods, method);
}
inline std::optional<Polarity> polarityNamed(std::string_view name) noexcept {
  return namedValue<Polarity>(kPolarities, {}, name);
}
inline std::string_view polarityName(Polarity polarity) noexcept {
  return nameOf<Polarity>(kPolarities, polarity);
}

}  // namespace scopedsp
