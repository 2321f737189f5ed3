// The table of layout rules: every rule with a fixture that a text reader names by it, files
// that match two rules named by the earlier one, and the order of the rules on their facts.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "detail/LayoutRules.h"
#include "io/Capture.h"

namespace {

using scopedsp::io_detail::LayoutFacts;
using scopedsp::io_detail::LayoutRule;
using scopedsp::io_detail::layoutRules;
using scopedsp::io_detail::nameLayout;

// One row of the fixture table: a small capture as text and the layout name the reader must report
// for it. The members are plain pointers to string literals, which live as long as the program, so
// views made from them stay valid after the loop that reads the table.
struct FixtureCase {
  // Shown through SCOPED_TRACE when a check fails, so it should tell this row from its neighbours;
  // it plays no part in the matching.
  const char* label;
  const char* text;
  const char* layout;
};

// One fixture for each rule (the label says what shows it), then files that two rules match.
const std::vector<FixtureCase>& fixtures() {
  // Built on the first call and shared afterwards. Each row is read on its own, so row order does
  // not matter to the test. A layout may appear more than once, as time-units-line does, but a new
  // rule needs at least one row here or the coverage test fails.
  static const std::vector<FixtureCase> cases = {
      {"start and increment beside the units",
       "X,CH1,Start,Increment,\nSequence,Volt,0,1e-3\n0,1,\n1,2,\n2,3,\n", "index-start-increment"},
      {"header cells left of the data",
       "Sample Interval,1e-3,,0,1,\nSource,CH1,,1e-3,2,\n,,,2e-3,3,\n", "header-beside-data"},
      {"semicolons and a units line", "Time;Volt\n(s);(V)\n0;1\n1;2\n2;3\n",
       "semicolon-units-line"},
      {"';' comment lines", ";Sample rate,1000\nTime,CH1\n0,1\n0.001,2\n0.002,3\n",
       "semicolon-comment-preamble"},
      {"'#' comment lines", "#Sample rate: 1000Hz\n\nTime (s),CH1 (V)\n0,1\n0.001,2\n0.002,3\n",
       "hash-comment-preamble"},
      {"a marker line", "Sampling Period,1e-3,\nWaveform Data,\n0,1,\n0.001,2,\n0.002,3,\n",
       "preamble-data-marker"},
      {"a value packed by channel",
       "Sample Interval,CH1:0.001\nSource,CH1\nSecond,Volt\n0,1\n0.001,2\n0.002,3\n",
       "packed-preamble"},
      {"Source names over units", "Source,CH1\nSecond,Volt\n0,1\n1e-3,2\n2e-3,3\n",
       "source-units-line"},
      {"numbers name the channels", "x-axis,1,2\nsecond,Volt,Volt\n0,1,4\n1e-3,2,5\n2e-3,3,6\n",
       "numbered-channels-units-line"},
      {"names over units", ",CH1\nSecond,Volt\n0,1\n1e-3,2\n2e-3,3\n", "time-units-line"},
      {"names over a time unit and units the reader does not know",
       "time,CH1,CH2\nms,furlong,\n0,1,4\n1,2,5\n2,3,6\n", "time-units-line"},
      {"preamble with an interval", "Sample Interval,1e-3\nTIME,CH1\n0,1\n1e-3,2\n2e-3,3\n",
       "preamble-time-column"},
      {"preamble without an interval", "MODEL,123,Waveform\nTime,Ampl\n0,1\n1e-3,2\n2e-3,3\n",
       "instrument-preamble"},
      {"numbers only", "0,1\n1,2\n2,3\n", "headerless"},
      {"a unit in brackets", "Time [s],CH1\n0,1\n1,2\n2,3\n", "bracket-units-header"},
      {"plain names", "time,v\n0,1\n1,2\n2,3\n", "generic-csv"},
      // Two rules match; the earlier names the file.
      {"no Start and Increment: the units line names it", "X,CH1\nSequence,Volt\n0,1\n1,2\n2,3\n",
       "time-units-line"},
      {"'#' comments before a marker line",
       "#Sample rate: 1000Hz\nWaveform Data\n0,1\n0.001,2\n0.002,3\n", "hash-comment-preamble"},
      {"a packed value before an interval",
       "Sample Interval,CH1:0.001\nTIME,CH1\n0,1\n0.001,2\n0.002,3\n", "packed-preamble"},
      {"a preamble above Source names and units",
       "Sample Interval,1e-3\nSource,CH1\nSecond,Volt\n0,1\n1e-3,2\n2e-3,3\n", "source-units-line"},
      {"a bracketed unit under a preamble", "Model,XY\nTime [s],CH1\n0,1\n1,2\n2,3\n",
       "instrument-preamble"},
  };
  return cases;
}

// Works in two passes: the first reads each fixture and collects the layout names the table
// expects, the second walks the rules and compares their names with that set. This ties the table
// and the rules together in both directions.
TEST(LayoutRules, EveryRuleHasAFixtureTheReaderNamesByIt) {
  std::set<std::string_view> named;
  for (const FixtureCase& c : fixtures()) {
    SCOPED_TRACE(c.label);
    const auto capture = scopedsp::readTextCapture(c.text, "rule.csv");
    // An assertion, because the capture is dereferenced next; a refused fixture ends the whole
    // test, so the coverage checks below do not run either.
    ASSERT_TRUE(capture) << capture.reason();
    EXPECT_EQ(capture->layout, c.layout);
    // Collects the name from the table, not the one the reader gave, so a wrongly named fixture
    // fails once above and does not also show up as a missing rule.
    named.insert(c.layout);
  }
  std::set<std::string_view> names;
  for (const LayoutRule& rule : layoutRules()) {
    // insert gives false in second when the name is already in the set, which is how a duplicate
    // rule name shows.
    EXPECT_TRUE(names.insert(rule.name).second) << "two rules named " << rule.name;
    EXPECT_FALSE(rule.description.empty()) << rule.name;
    EXPECT_EQ(named.count(rule.name), 1u) << "no fixture for " << rule.name;
  }
  // The loop above finds rules without a fixture; comparing the sets also finds the reverse, such
  // as a misspelt layout in the table.
  EXPECT_EQ(named, names) << "a fixture names a layout no rule gives";
}

// A units line of units the reader does not know keeps the names above it: the channels are
// named by that line, carry the units given, and the time column is read in its unit.
TEST(LayoutRules, UnknownUnitsUnderTimeNamesAreUnits) {
  // The second line has three cells, "ms", "furlong" and an empty one after the last comma, so CH2
  // has a place in the units line but no unit.
  const auto capture =
      scopedsp::readTextCapture("time,CH1,CH2\nms,furlong,\n0,1,4\n1,2,5\n2,3,6\n", "u.csv");
  ASSERT_TRUE(capture) << capture.reason();
  ASSERT_EQ(capture->channels.size(), 2u);
  EXPECT_EQ(capture->channels[0].name, "CH1");
  EXPECT_EQ(capture->channels[0].unit, "furlong");
  EXPECT_EQ(capture->channels[1].name, "CH2");
  EXPECT_EQ(capture->channels[1].unit, "");
  // The time column counts 0, 1, 2 in milliseconds, so one step is 1 ms, or 1e-3 seconds.
  EXPECT_DOUBLE_EQ(capture->sampleInterval, 1e-3);
  EXPECT_EQ(capture->channels[0].samples, (std::vector<double>{1, 2, 3}));
  // Without a unit of time first, such a line is no units line: "a,b" names the columns.
  const auto names = scopedsp::readTextCapture("time,CH1\na,b\n0,1\n1,2\n2,3\n", "n.csv");
  ASSERT_TRUE(names) << names.reason();
  // Here "a" is no unit of time, so the second line replaces "time,CH1" as the names and the last
  // channel is "b", not "CH1".
  EXPECT_EQ(names->channels.back().name, "b");
}

// Calls nameLayout on facts set by hand, with no text to parse, so a failure here points at the
// rules and not at how the reader gathers facts.
TEST(LayoutRules, TheEarlierRuleWinsOnItsFacts) {
  struct FactsCase {
    LayoutFacts facts;
    std::string_view layout;
  };
  // Facts a row leaves out keep their defaults, and designated initializers must follow the order
  // in which LayoutFacts declares its members. Rows differing by one fact show what it decides:
  // with unitsLine, numberedChannels and namesLine set, adding sourceNames turns
  // numbered-channels-units-line into source-units-line, while dropping unitsLine leaves
  // generic-csv.
  const FactsCase cases[] = {
      {{}, "headerless"},
      {{.namesLine = true}, "generic-csv"},
      {{.namesLine = true, .bracketUnits = true}, "bracket-units-header"},
      {{.preamble = true, .namesLine = true, .bracketUnits = true}, "instrument-preamble"},
      {{.preamble = true, .statedInterval = true, .namesLine = true}, "preamble-time-column"},
      {{.unitsLine = true, .preamble = true, .statedInterval = true, .namesLine = true},
       "time-units-line"},
      {{.unitsLine = true, .sourceNames = true, .numberedChannels = true, .namesLine = true},
       "source-units-line"},
      {{.unitsLine = true, .numberedChannels = true, .namesLine = true},
       "numbered-channels-units-line"},
      {{.numberedChannels = true, .namesLine = true}, "generic-csv"},
      {{.unitsLine = true, .packed = true, .sourceNames = true, .namesLine = true},
       "packed-preamble"},
      {{.marker = true, .packed = true, .preamble = true}, "preamble-data-marker"},
      {{.hashComments = true, .marker = true}, "hash-comment-preamble"},
      {{.semicolonComments = true, .hashComments = true}, "semicolon-comment-preamble"},
      {{.semicolonDelimiter = true, .namesLine = true}, "generic-csv"},
      {{.semicolonDelimiter = true, .unitsLine = true, .hashComments = true},
       "semicolon-units-line"},
      {{.besideData = true, .semicolonDelimiter = true, .unitsLine = true}, "header-beside-data"},
      {{.startIncrement = true, .besideData = true, .unitsLine = true, .namesLine = true},
       "index-start-increment"},
  };
  for (const FactsCase& c : cases) {
    EXPECT_EQ(nameLayout(c.facts), c.layout);
  }
}

}  // namespace
