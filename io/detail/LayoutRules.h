// Naming a text capture's layout: the facts a layout is told by, gathered once from the planned
// head, and the rules tried in order, the first that matches naming the layout.
#pragma once

#include <span>
#include <string_view>

#include "detail/HeadFacts.h"
#include "detail/TextLayout.h"

namespace scopedsp::io_detail {

// What the rules look at, each a yes or no about the planned head.
struct LayoutFacts {
  bool startIncrement = false;      // an index with "Start" and "Increment" beside the units
  bool besideData = false;          // header cells in the first columns of the data rows
  bool semicolonDelimiter = false;  // cells are delimited by ';'
  bool unitsLine = false;           // a units line above the data
  bool semicolonComments = false;   // ";key,value" lines in the preamble
  bool hashComments = false;        // "#key: value" or "#text" lines in the preamble
  bool marker = false;              // a marker line ("Waveform Data") ends the preamble
  bool packed = false;              // a preamble value packs a channel: "CH1:..."
  bool sourceNames = false;         // the names line starts with "Source"
  bool numberedChannels = false;    // every channel is named by a number ("1", "2", "4")
  bool preamble = false;            // a key/value preamble above the header
  bool statedInterval = false;      // the metadata states a sample interval or rate
  bool namesLine = false;           // a names line above the data
  bool bracketUnits = false;        // a names-line cell ends with ']' ("Time [s]")
};

// The facts of a plan made from facts (its channels, metadata and stated interval filled).
LayoutFacts layoutFacts(const HeadFacts& facts, const TextPlan& plan, bool startIncrement);

// One rule: the layout's name (as Capture::layout gives it), whether the facts show it, and
// what it looks like.
struct LayoutRule {
  std::string_view name;
  bool (*matches)(const LayoutFacts&);
  std::string_view description;
};

// The rules in the order they are tried: an earlier rule wins over a later one that matches
// too. The last, "generic-csv", matches every head.
std::span<const LayoutRule> layoutRules();

// The name of the first rule that matches.
std::string_view nameLayout(const LayoutFacts& facts);

}  // namespace scopedsp::io_detail
