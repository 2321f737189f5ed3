// The measurement registry: one row per name with the compute of its family, the lookup of
// families of names, each family's figures against the analysis they come from, and the JSON
// Schema in docs/ written from it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "JitterSignals.h"
#include "PulseRecords.h"
#include "RegistrySchema.h"
#include "measure/MeasurementRegistry.h"
#include "measure/PulseOptionNames.h"

namespace {

using scopedsp::Family;
using scopedsp::MeasurementEntry;

// The index of the alternative each family's compute must hold.
std::size_t computeIndexOf(Family family) {
  // The numbers are the positions of the alternatives in the row's compute variant. Record and
  // pulse rows share the first one, so the compute alone does not tell these two families apart.
  switch (family) {
    case Family::record:
    case Family::pulse:
      return 0;
    case Family::pair:
      return 1;
    case Family::converter:
      return 2;
    case Family::jitter:
      return 3;
    case Family::eye:
      return 4;
  }
  // 99 lies beyond the indices 0 to 4 above, so a row whose family has no case here fails the
  // comparison instead of passing as another family.
  return 99;
}

// One walk over the registry checks the rules each row must keep by itself; a new row is covered
// without a change here.
TEST(MeasurementRegistry, EveryRowHasOneNameItsFamilysComputeAndASentence) {
  std::set<std::string_view> names;
  for (const MeasurementEntry& entry : scopedsp::measurements()) {
    // insert() reports false in second when the name is already in the set, so the later of two
    // rows with one name is the one reported.
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    EXPECT_EQ(entry.compute.index(), computeIndexOf(entry.family)) << entry.name;
    // This has to stop the test, since back() on an empty description is undefined.
    ASSERT_FALSE(entry.description.empty()) << entry.name;
    EXPECT_EQ(entry.description.back(), '.') << entry.name;
    // The capital N is in the set for the placeholder of a pattern row such as hN; other capitals,
    // spaces and hyphens fail.
    EXPECT_EQ(entry.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_N"),
              std::string_view::npos)
        << entry.name;
    if (entry.isPattern()) {
      EXPECT_EQ(entry.name.back(), 'N');
      // A lastNumber of 0 passes with any firstNumber; otherwise the range must hold at least one
      // number.
      EXPECT_TRUE(entry.lastNumber == 0 || entry.lastNumber >= entry.firstNumber);
    } else {
      // A plain name is found as itself and no family claims it.
      EXPECT_EQ(scopedsp::findMeasurement(entry.name), &entry) << entry.name;
    }
    EXPECT_FALSE(scopedsp::familyName(entry.family).empty());
  }
}

// Both rows are fetched through one member of their family, then every accepted name below must
// lead back to the same address.
TEST(MeasurementRegistry, FamiliesOfNamesMatchWholeNumbersWithinTheirLimits) {
  const MeasurementEntry* harmonics = scopedsp::findMeasurement("h2");
  const MeasurementEntry* periods = scopedsp::findMeasurement("n_period_error_1");
  ASSERT_NE(harmonics, nullptr);
  ASSERT_NE(periods, nullptr);
  EXPECT_EQ(harmonics->name, "hN");
  EXPECT_EQ(periods->name, "n_period_error_N");
  // Each case is a name, the row it must find and the number read from it. The accepted ranges end
  // at 50 for hN and at 1000000 for n_period_error_N, with the first refused number next to each
  // limit. The 23-digit case exceeds 64 bits and must be refused, not wrapped into the range. A
  // refused name has a null row, and its 0 is not compared.
  const std::vector<std::tuple<std::string_view, const MeasurementEntry*, std::size_t>> cases{
      {"h3", harmonics, 3},
      {"h50", harmonics, 50},
      {"h51", nullptr, 0},
      {"h1", nullptr, 0},
      {"h0", nullptr, 0},
      {"h03", nullptr, 0},
      {"h", nullptr, 0},
      {"hN", nullptr, 0},
      {"h+3", nullptr, 0},
      {"h3x", nullptr, 0},
      {"h99999999999999999999999", nullptr, 0},
      {"n_period_error_10", periods, 10},
      {"n_period_error_1000000", periods, 1000000},
      {"n_period_error_1000001", nullptr, 0},
      {"n_period_error_0", nullptr, 0},
      {"n_period_error_x", nullptr, 0},
      {"n_period_error_", nullptr, 0},
      {"", nullptr, 0},
      {"frequency2", nullptr, 0},
  };
  for (const auto& [name, entry, number] : cases) {
    EXPECT_EQ(scopedsp::findMeasurement(name), entry) << name;
    // patternNumber and patternName take the row by reference, so refused names stop at the
    // lookup. For the others the number must rebuild the very same name; h03 could not, as its
    // number 3 gives h3.
    if (entry != nullptr) {
      EXPECT_EQ(scopedsp::patternNumber(*entry, name), number) << name;
      EXPECT_EQ(scopedsp::patternName(*entry, number), name);
    }
  }
  // 0 is the answer both for a plain row and for a name of another family. It cannot be mistaken
  // for a real number, because h0 and n_period_error_0 are refused above.
  EXPECT_EQ(scopedsp::patternNumber(*scopedsp::findMeasurement("rise_time"), "rise_time"), 0u);
  EXPECT_EQ(scopedsp::patternNumber(*harmonics, "n_period_error_3"), 0u);
}

TEST(MeasurementRegistry, TheNameListIsEveryRowInOrder) {
  std::vector<std::string> listed;
  std::stringstream text(scopedsp::measurementNameList());
  // Splits at the commas and drops one space in front of a name, so "a, b" gives "a" and "b".
  for (std::string name; std::getline(text, name, ',');) {
    listed.push_back(name.substr(name.front() == ' ' ? 1 : 0));
  }
  std::vector<std::string> rows;
  for (const MeasurementEntry& entry : scopedsp::measurements()) {
    rows.emplace_back(entry.name);
  }
  EXPECT_EQ(listed, rows);
}

// The two lists are compared as whole vectors, so a missing row, an extra one or a different order
// fails as well as a wrong unit.
TEST(MeasurementRegistry, ThePulseTableIsTheRegistrysPulseAnalysisRows) {
  std::vector<std::tuple<std::string_view, scopedsp::MeasurementUnit, bool>> rows;
  for (const MeasurementEntry& entry : scopedsp::measurements()) {
    if (entry.family == Family::record || entry.family == Family::pulse ||
        entry.family == Family::pair) {
      // The third element stands for betweenTwoRecords, which must be true for pair rows and false
      // for record and pulse rows.
      rows.emplace_back(entry.name, entry.unit, entry.family == Family::pair);
    }
  }
  std::vector<std::tuple<std::string_view, scopedsp::MeasurementUnit, bool>> table;
  for (const scopedsp::MeasurementInfo& info : scopedsp::measurementTable()) {
    table.emplace_back(info.name, info.unit, info.betweenTwoRecords);
  }
  EXPECT_EQ(table, rows);
}

// A pulse train's figures by name are those of the row's accessor, bit for bit.
TEST(MeasurementRegistry, PulseRowsComputeWhatTheAnalysisMeasuresByName) {
  // Nine pulses 400 samples apart, starting at 100, put the last rise near 3300, so its 120 high
  // samples still end inside the 4000.
  const std::vector<double> samples =
      pulse_test::pulseTrain(4000, pulse_test::periodicPulses(100.0, 400.0, 0.3, 9), 12.0);
  const auto analysis = scopedsp::PulseAnalysis::analyze({samples, 1e-6, 0.0});
  ASSERT_TRUE(analysis) << analysis.reason();
  for (const MeasurementEntry& entry : scopedsp::measurements()) {
    // get_if gives null when the variant holds another alternative. Converter, jitter and eye rows
    // give null twice and are skipped, as a pulse analysis cannot feed them.
    const auto* accessor = std::get_if<scopedsp::PulseAccessor>(&entry.compute);
    const auto* between = std::get_if<scopedsp::PairFunction>(&entry.compute);
    if (accessor == nullptr && between == nullptr) {
      continue;
    }
    // The accessor is a pointer to a member function and is called on the analysis; a pair
    // function gets the same analysis as both of its records.
    const auto direct =
        accessor != nullptr ? ((*analysis).*(*accessor))() : (*between)(*analysis, *analysis);
    const auto byName = accessor != nullptr
                            ? analysis->measure(entry.name)
                            : scopedsp::measureBetween(entry.name, *analysis, *analysis);
    // A figure may have no value for this record, but then it must have none by either route.
    // Stopping here also keeps the occurrences of a failed result from being read below.
    ASSERT_EQ(direct.ok(), byName.ok()) << entry.name;
    if (direct) {
      EXPECT_EQ(direct->occurrences, byName->occurrences) << entry.name;
    }
  }
  // The loop would also pass if every figure failed both ways; this shows that the record really
  // yields a period.
  EXPECT_TRUE(analysis->measure("period").ok());
}

TEST(MeasurementRegistry, ConverterRowsAreTheMetricsFields) {
  // The record holds 101.3 cycles, not a whole number, so the tone falls between two bins of a
  // 4096-point spectrum.
  const std::vector<double> tone = pulse_test::sine(4096, 4096.0 / 101.3, 0.2, 0.0);
  const auto metrics = scopedsp::measureConverter(tone, 1e-6);
  ASSERT_TRUE(metrics) << metrics.reason();
  scopedsp::ConverterTestSettings plain;
  scopedsp::ConverterTestSettings fullScale;
  // The metrics are measured once, without these settings. They reach only the row's value
  // function, where a full-scale range makes enob read fullScaleEnob instead of enob.
  fullScale.fullScaleRange = 2.5;
  // Looks a figure up as a caller with only a name would. The name must exist and belong to a
  // converter row, since the entry is used unchecked; plain names pass 0 as their number.
  const auto value = [&](std::string_view name, const scopedsp::ConverterTestSettings& settings) {
    const MeasurementEntry* entry = scopedsp::findMeasurement(name);
    const auto& figure = std::get<scopedsp::ConverterFigure>(entry->compute);
    return figure.value(*metrics, settings, scopedsp::patternNumber(*entry, name));
  };
  const scopedsp::ConverterMetrics& m = *metrics;
  // The harmonics start at the second, so hN reads index N - 2: h2 is at 0 and h6 at 4.
  const std::vector<std::tuple<std::string_view, double, double>> cases{
      {"fundamental_frequency", value("fundamental_frequency", plain), m.fundamental.frequency},
      {"fundamental_amplitude", value("fundamental_amplitude", plain), m.fundamental.amplitude},
      {"thd", value("thd", plain), m.thdDb},
      {"thd_percent", value("thd_percent", plain), m.thdPercent},
      {"h2", value("h2", plain), m.harmonics[0].levelDbc},
      {"h6", value("h6", plain), m.harmonics[4].levelDbc},
      {"snr", value("snr", plain), m.snrDb},
      {"sinad", value("sinad", plain), m.sinadDb},
      {"sfdr", value("sfdr", plain), m.sfdrDbc},
      {"enob", value("enob", plain), m.enob},
      {"enob full scale", value("enob", fullScale), m.fullScaleEnob},
  };
  for (const auto& [name, got, expected] : cases) {
    // NaN is not equal to itself, so a figure that was not measured needs its own check.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got)) << name;
    } else {
      EXPECT_EQ(got, expected) << name;
    }
  }
  // Beyond the harmonics measured (6 by default): no number, and a reason.
  EXPECT_TRUE(std::isnan(value("h7", plain)));
  // h7 finds the shared hN row, so the number 7 has to be passed again for the reason.
  const auto& harmonic =
      std::get<scopedsp::ConverterFigure>(scopedsp::findMeasurement("h7")->compute);
  EXPECT_EQ(harmonic.whyNone(m, 7), "beyond the highest harmonic measured");
  EXPECT_NEAR(m.fundamental.frequency, 101.3 / 4096.0 / 1e-6, 1e-3);
}

// Each jitter row summarises the occurrences it comes from as the analysis's own figure does.
TEST(MeasurementRegistry, JitterRowsAreTheAnalysisFigures) {
  const auto edges = scopedsp::test::risingEdges(3000, 1e-6, 2e-11, 7, [](double) { return 0.0; });
  scopedsp::JitterOptions options;
  // The order matters below: index 1 of nPeriodErrors is the 20-period error. 7 is left out so
  // that asking for it must fail.
  options.nPeriods = {3, 20};
  const auto analysis = scopedsp::analyzeEdges(edges, options);
  ASSERT_TRUE(analysis) << analysis.reason();
  const scopedsp::JitterAnalysis& a = *analysis;
  const auto figure = [&](std::string_view name) {
    const MeasurementEntry* entry = scopedsp::findMeasurement(name);
    return std::get<scopedsp::JitterFigure>(entry->compute)(a,
                                                            scopedsp::patternNumber(*entry, name));
  };
  // The last element points to the statistics whose count the row must report; null marks a figure
  // that is a single value, with a count of 1.
  const std::vector<std::tuple<std::string_view, scopedsp::Result<double>,
                               const scopedsp::Result<scopedsp::Statistics>*>>
      cases{
          {"tie_rms", a.tieRms, &a.tie},
          {"tie_pp", a.tiePp, &a.tie},
          {"period_jitter_rms", a.periodJitterRms, &a.periodJitter},
          {"period_jitter_pp", a.periodJitterPp, &a.periodJitter},
          {"cycle_to_cycle_rms", a.cycleToCycleRms, &a.cycleToCycle},
          {"cycle_to_cycle_max", a.cycleToCycleMax, &a.cycleToCycle},
          {"duty_cycle_distortion", a.dutyCycleDistortion, nullptr},
          {"n_period_error_20", a.nPeriodErrors[1].error->stddev, &a.nPeriodErrors[1].error},
          {"rj_rms", a.dualDirac->rj, nullptr},
          {"tj", a.dualDirac->tj, nullptr},
      };
  for (const auto& [name, expected, over] : cases) {
    const auto got = figure(name);
    ASSERT_EQ(got.ok(), expected.ok()) << name;
    // Without a value only the reasons can be compared, and the checks below would dereference a
    // failed result.
    if (!got) {
      EXPECT_EQ(got.reason(), expected.reason()) << name;
      continue;
    }
    EXPECT_EQ(got->value, *expected) << name;
    EXPECT_EQ(got->count, over != nullptr ? (*over)->count : 1u) << name;
    EXPECT_TRUE(got->occurrences.empty()) << name;
  }
  // Confirms that the entry compared above as n_period_error_20 is the one for 20 periods.
  EXPECT_EQ(a.nPeriodErrors[1].n, 20u);
  // The name is valid and finds its row; it is the compute that fails, because this analysis has
  // no entry for 7.
  const auto missing = figure("n_period_error_7");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.reason(), "the 7-period error was not asked for");
}

TEST(PulseOptionNames, EachChoiceHasOneNameAndItsAliasesReadAsIt) {
  using scopedsp::Polarity;
  using scopedsp::StateLevelMethod;
  for (const auto& entry : scopedsp::kStateLevelMethods) {
    EXPECT_EQ(scopedsp::stateLevelMethodNamed(entry.name), entry.value);
    EXPECT_EQ(scopedsp::stateLevelMethodName(entry.value), entry.name);
  }
  for (const auto& alias : scopedsp::kStateLevelAliases) {
    // The next check dereferences this lookup, so an alias that is not found must end the test
    // first.
    ASSERT_TRUE(scopedsp::stateLevelMethodNamed(alias.alias)) << alias.alias;
    EXPECT_EQ(scopedsp::stateLevelMethodName(*scopedsp::stateLevelMethodNamed(alias.alias)),
              alias.name);
  }
  EXPECT_EQ(scopedsp::stateLevelMethodNamed("minmax"), StateLevelMethod::minMax);
  EXPECT_EQ(scopedsp::stateLevelMethodNamed("histogram"), StateLevelMethod::histogramMode);
  // Only whole names count: "mode" is merely a part of histogram_mode.
  EXPECT_FALSE(scopedsp::stateLevelMethodNamed("mode"));
  EXPECT_EQ(scopedsp::polarityNamed("falling"), Polarity::falling);
  EXPECT_EQ(scopedsp::polarityName(Polarity::rising), "rising");
  EXPECT_FALSE(scopedsp::polarityNamed("up"));
  EXPECT_EQ(scopedsp::quotedNames<StateLevelMethod>(scopedsp::kStateLevelMethods),
            "'histogram_mode', 'histogram_mean' or 'min_max'");
  EXPECT_EQ(scopedsp::quotedNames<Polarity>(scopedsp::kPolarities), "'rising' or 'falling'");
}

TEST(MeasurementRegistry, TheSchemaInDocsIsWrittenFromTheRegistry) {
  const std::string path = std::string(SCOPEDSP_SOURCE_DIR) + "/docs/measure-report.schema.json";
  // Binary mode keeps the line ends as they are stored, so the comparison is byte for byte.
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << path;
  std::stringstream text;
  text << file.rdbuf();
  const std::string expected = registry_test::measurementsSchema();
  // On a difference the expected text is left in the working directory, ready to copy. The file in
  // docs/ is not touched, and the test still fails below.
  if (text.str() != expected) {
    std::ofstream("measure-report.schema.json", std::ios::binary) << expected;
  }
  EXPECT_EQ(text.str(), expected)
      << "the registry changed: copy measure-report.schema.json from the test's working "
         "directory into docs/";
}

// docs/measurements.md holds the registry's table between its two marker lines.
TEST(MeasurementRegistry, TheDocsTableIsWrittenFromTheRegistry) {
  const std::string path = std::string(SCOPEDSP_SOURCE_DIR) + "/docs/measurements.md";
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << path;
  std::stringstream text;
  text << file.rdbuf();
  const std::string page = text.str();
  const std::string begin = "<!-- the registry's table: begin -->\n";
  const std::string end = "<!-- the registry's table: end -->\n";
  // Both markers include their line end, so the table starts on the line after the first one and
  // its own last line end belongs to it.
  const std::size_t from = page.find(begin);
  const std::size_t to = page.find(end);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  // The length below is unsigned and would wrap if the end marker came first.
  ASSERT_LT(from, to);
  const std::string table = page.substr(from + begin.size(), to - from - begin.size());
  const std::string expected = registry_test::measurementsTable();
  if (table != expected) {
    std::ofstream("measurements-table.md", std::ios::binary) << expected;
  }
  EXPECT_EQ(table, expected) << "the registry changed: put measurements-table.md from the "
                                "test's working directory between the markers";
}

}  // namespace
