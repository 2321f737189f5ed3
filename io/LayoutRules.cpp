/*
 * Gives the layout of a parsed head a name by testing a fixed table of rules in order. layoutFacts
 * first reduces the head and the finished plan to yes/no facts, then nameLayout returns the name
 * of the first rule that holds for them. layoutRules hands out the same table in the same order.
 * The table is constant, so nothing is shared that changes.
 */
#include "detail/LayoutRules.h"

#include <algorithm>
#include <array>

#include "detail/TextFields.h"

namespace scopedsp::io_detail {

namespace {

// Order decides, since several rules can hold at once: a narrow rule must stand above the broader
// one that would swallow it. A units line under "Source,CH1" with commas passes the semicolon rule
// by, matches "source-units-line", and would be "time-units-line" if that rule came earlier. The
// last rule holds for everything and must stay last.
constexpr std::array kRules = {
    LayoutRule{"index-start-increment", [](const LayoutFacts& f) { return f.startIncrement; },
               "index column, Start and Increment stated beside the units"},
    LayoutRule{"header-beside-data", [](const LayoutFacts& f) { return f.besideData; },
               "key/value cells in the first columns of the data rows"},
    LayoutRule{"semicolon-units-line",
               [](const LayoutFacts& f) { return f.semicolonDelimiter && f.unitsLine; },
               "semicolon delimiter and a units line (\"(ms);(V)\")"},
    LayoutRule{"semicolon-comment-preamble",
               [](const LayoutFacts& f) { return f.semicolonComments; },
               "\";key,value\" lines, then index, time and \"CH1(V)\" columns"},
    LayoutRule{"hash-comment-preamble", [](const LayoutFacts& f) { return f.hashComments; },
               "\"#key: value\" lines, a blank line, then \"Name (unit)\" columns"},
    LayoutRule{"preamble-data-marker", [](const LayoutFacts& f) { return f.marker; },
               "key/value preamble, a marker line (\"Waveform Data\"), no names"},
    LayoutRule{"packed-preamble", [](const LayoutFacts& f) { return f.packed; },
               "key/value preamble with \"CHn:value\" cells, then names and units"},
    LayoutRule{"source-units-line",
               [](const LayoutFacts& f) { return f.unitsLine && f.sourceNames; },
               "\"Source,CHn\" then a units line, no stated interval"},
    LayoutRule{"numbered-channels-units-line",
               [](const LayoutFacts& f) { return f.unitsLine && f.numberedChannels; },
               "channel numbers as names (\"x-axis,1,2,4\") and a units line"},
    LayoutRule{"time-units-line", [](const LayoutFacts& f) { return f.unitsLine; },
               "time column, names on one line and units on the next"},
    LayoutRule{"preamble-time-column",
               [](const LayoutFacts& f) { return f.preamble && f.statedInterval; },
               "key/value preamble with an interval, then a \"TIME,CH1,...\" line"},
    LayoutRule{"instrument-preamble", [](const LayoutFacts& f) { return f.preamble; },
               "a few instrument lines, then a \"Time,Ampl\" line"},
    LayoutRule{"headerless", [](const LayoutFacts& f) { return !f.namesLine; }, "numbers only"},
    LayoutRule{"bracket-units-header", [](const LayoutFacts& f) { return f.bracketUnits; },
               "one header line with units in brackets (\"Time [s]\")"},
    LayoutRule{"generic-csv", [](const LayoutFacts& /*facts*/) { return true; },
               "any other header of names (units in () or []) over numbers"},
};

}  // namespace

// The plan must already have its delimiter, metadata, channels and interval, because the facts are
// read from them.
LayoutFacts layoutFacts(const HeadFacts& facts, const TextPlan& plan, bool startIncrement) {
  LayoutFacts f;
  f.startIncrement = startIncrement;
  f.besideData = facts.besideData;
  f.semicolonDelimiter = plan.delimiter == ';';
  f.unitsLine = facts.unitsLine != nullptr;
  f.semicolonComments = facts.semicolonComments;
  f.hashComments = facts.hashComments;
  f.marker = facts.marker;
  // Looks at metadata values, not keys, in any letter case: "CH1:50" counts, while "CH1" has no
  // colon and does not.
  f.packed = std::any_of(plan.metadata.begin(), plan.metadata.end(), [](const auto& kv) {
    const std::string lower = lowerAscii(kv.second);
    return lower.size() > 3 && lower.compare(0, 2, "ch") == 0 &&
           lower.find(':') != std::string::npos;
  });
  const HeadLine* names = facts.namesLine;
  // names is null for a head without a names line, so it is tested before each use.
  f.sourceNames = names != nullptr && lowerAscii(names->cell(0)) == "source";
  // One channel name that is no number makes this false; with no channels it is true.
  f.numberedChannels = std::all_of(plan.channels.begin(), plan.channels.end(),
                                   [](const Channel& ch) { return cellIsNumber(ch.name); });
  f.preamble = facts.preamble;
  // An interval of zero or less counts as not stated.
  f.statedInterval = plan.statedInterval > 0.0;
  f.namesLine = names != nullptr;
  f.bracketUnits = names != nullptr &&
                   std::any_of(names->cells.begin(), names->cells.end(), [](std::string_view cell) {
                     // back() needs a cell that is not empty, hence the order of the tests.
                     return !cell.empty() && cell.back() == ']';
                   });
  return f;
}

// The span views a table of static lifetime, so callers may keep it.
std::span<const LayoutRule> layoutRules() {
  return kRules;
}

std::string_view nameLayout(const LayoutFacts& facts) {
  for (const LayoutRule& rule : kRules) {
    if (rule.matches(facts)) {
      return rule.name;
    }
  }
  // The catch-all rule returns inside the loop; this gives the same name.
  return kRules.back().name;
}

}  // namespace scopedsp::io_detail
