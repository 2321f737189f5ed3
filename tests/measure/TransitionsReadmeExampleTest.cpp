// The pulse-measurement example of docs/cpp-api.md, compiled as it is written there and run on a
// synthetic record in place of a capture's channel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "PulseRecords.h"
#include "measure/Transitions.h"

namespace {

// ---- As in docs/cpp-api.md.
void printRiseAndFrequency(const scopedsp::Record& record, std::ostream& out) {
  const scopedsp::Result<scopedsp::PulseAnalysis> analysis =
      scopedsp::PulseAnalysis::analyze(record);
  if (!analysis) {
    out << "cannot measure: " << analysis.reason() << '\n';
    return;
  }
  for (const char* name : {"rise_time", "frequency"}) {
    const scopedsp::Result<scopedsp::Statistics> m = analysis->measure(name);
    if (!m) {
      out << name << ": n/a (" << m.reason() << ")\n";
      continue;
    }
    out << name << ": " << m->value << " (mean " << m->mean << ", min " << m->min << ", max "
        << m->max << ", std dev " << m->stddev << ", " << m->count << " occurrences)\n";
  }
}
// ---- End of the document's example.

// One printed line: name, value, mean, min, max, std dev, count.
struct PrintedLine {
  std::string name;
  double value, mean, min, max, stddev;
  int count;
};

std::vector<PrintedLine> parse(const std::string& text) {
  std::vector<PrintedLine> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    PrintedLine p{};
    char name[32] = {};
    const int fields = std::sscanf(line.c_str(),
                                   "%31[a-z_]: %lf (mean %lf, min %lf, max %lf, std dev %lf, %d "
                                   "occurrences)",
                                   name, &p.value, &p.mean, &p.min, &p.max, &p.stddev, &p.count);
    EXPECT_EQ(fields, 7) << line;
    p.name = name;
    lines.push_back(p);
  }
  return lines;
}

TEST(ReadmeExample, PrintsRiseTimeAndFrequencyStatistics) {
  // 30 % duty pulses with straight 10 us edges, sampled at 1 MHz from -0.5 ms, their periods
  // 990, 1000, 1010 and 1000 us.
  std::vector<pulse_test::Pulse> pulses;
  double rise = 200.0;
  for (const double period : {990.0, 1000.0, 1010.0, 1000.0, 0.0}) {
    pulses.push_back({rise, rise + 300.0});
    rise += period;
  }
  const std::vector<double> samples = pulse_test::pulseTrain(4800, pulses, 10.0);
  std::ostringstream out;
  printRiseAndFrequency(scopedsp::Record{samples, 1e-6, -0.5e-3}, out);
  const std::vector<PrintedLine> lines = parse(out.str());
  ASSERT_EQ(lines.size(), 2u) << out.str();

  // The levels are the flat parts' own values, 0 and 1 (the few edge samples within the
  // extreme bins are far fewer than the flat samples: the document's figure prints to six digits),
  // so the 10-90 % span is 0.8 of each 10 us edge.
  EXPECT_EQ(lines[0].name, "rise_time");
  EXPECT_EQ(lines[0].count, 5);
  for (const double v : {lines[0].value, lines[0].mean, lines[0].min, lines[0].max}) {
    EXPECT_NEAR(v, 8.0e-6, 8e-9);
  }
  EXPECT_LT(lines[0].stddev, 1e-15);

  // Frequency: 1 / mean period, and the statistics of the four cycles' 1 / period (printed to
  // six significant digits).
  const std::vector<double> frequencies{1e6 / 990, 1e6 / 1000, 1e6 / 1010, 1e6 / 1000};
  double mean = 0.0;
  for (const double f : frequencies) {
    mean += f / 4;
  }
  double squares = 0.0;
  for (const double f : frequencies) {
    squares += (f - mean) * (f - mean);
  }
  EXPECT_EQ(lines[1].name, "frequency");
  EXPECT_EQ(lines[1].count, 4);
  EXPECT_NEAR(lines[1].value, 1000.0, 5e-3);
  EXPECT_NEAR(lines[1].mean, mean, 5e-3);
  EXPECT_NEAR(lines[1].min, 1e6 / 1010, 5e-3);
  EXPECT_NEAR(lines[1].max, 1e6 / 990, 5e-3);
  EXPECT_NEAR(lines[1].stddev, std::sqrt(squares / 3), 5e-5);
}

TEST(ReadmeExample, SaysWhyWhenThereIsNothingToMeasure) {
  const std::vector<double> flat(100, 0.25);
  std::ostringstream out;
  printRiseAndFrequency(scopedsp::Record{flat, 1e-6, 0.0}, out);
  EXPECT_EQ(out.str(),
            "rise_time: n/a (constant record: no transitions)\n"
            "frequency: n/a (constant record: no transitions)\n");
  std::ostringstream none;
  printRiseAndFrequency(scopedsp::Record{{}, 1e-6, 0.0}, none);
  EXPECT_EQ(none.str(), "cannot measure: the record is empty\n");
}

}  // namespace
